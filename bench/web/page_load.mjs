// Page load to the first drawn frame over a throttled connection, the bytes
// fetched before it, and the home menu as drawn (its first frame, and its first
// frame with every picture drawn: complete at first sight when these are one):
// the built site served on 127.0.0.1, Debian's chromium with puppeteer's
// network conditions, a fresh profile per run (no cache, no service worker
// yet). Twice: with the site's compressed copies sent as a static host sends
// them (Content-Encoding), and with the files as they are. Then a whole first
// visit, unthrottled, with the service worker: the bytes the server sent
// against the files the visit needs, from a server without and with
// validators (ETag, Last-Modified), and any file sent twice.
//
//   node bench/web/page_load.mjs [RUNS] [PROFILE...]    (after bash scripts/web.sh)
//
// PROFILE is a name of puppeteer's PredefinedNetworkConditions (default
// "Fast 3G", "Slow 4G", "Fast 4G"); one whose figures equal an earlier one's is
// reported as such and not run again.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PredefinedNetworkConditions, launch, serve, until } from '../../web/test/browser.mjs';
import { median } from './common.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const runs = Number(process.argv[2] || 3);
const profiles = process.argv.length > 3 ? process.argv.slice(3) : ['Fast 3G', 'Slow 4G', 'Fast 4G'];
const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;
const manifest = () => JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
const screensFiles = () => manifest().packs[1].files;

async function load(url, conditions) {
    const browser = await launch();
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 768, height: 1024 });
        await page.emulateNetworkConditions(conditions);
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        const urls = new Map();
        const files = new Map();  // path -> bytes on the wire, for what finished before the first frame
        let counting = true;
        cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, new URL(e.request.url).pathname));
        cdp.on('Network.loadingFinished', (e) => {
            if (counting) files.set(urls.get(e.requestId) || '?', e.encodedDataLength);
        });
        let homeShown = 0;
        const started = Date.now();
        page.on('console', (m) => {
            if (!homeShown && m.text().startsWith('{"t":') && m.text().includes('"HomeLayer"')) homeShown = Date.now() - started;
        });
        // The page's clock when the game enters the home menu (its trace line), to
        // find the first frame drawn after it among the program's recent frames.
        await page.evaluateOnNewDocument(() => {
            const log = console.log;
            console.log = (...args) => {
                const line = String(args[0]);
                if (window.homeEntered === undefined && line.startsWith('{"t":') && line.includes('"HomeLayer"'))
                    window.homeEntered = performance.now();
                return log.apply(console, args);
            };
        });
        await page.goto(url + 'index.html?sw=off&trace=console');
        // The page's mark, and the program's own count of frames drawn where it keeps one
        // (a frame may wait for its pictures' decoding).
        await until(() => page.evaluate(() => window.tumbletot.firstFrame &&
            !(window.tumbletot.module?.tumbletotFrames?.drawn === 0)), 'the first frame', 120);
        const time = Date.now() - started;
        counting = false;
        const homeFiles = screensFiles();
        await until(() => page.evaluate((list) => {
            const FS = window.tumbletot.module && window.tumbletot.module.FS;
            return FS && list.every((f) => FS.analyzePath('/content/' + f).exists);
        }, homeFiles), 'the home menu\'s files', 300);
        const filesIn = Date.now() - started;
        await until(() => homeShown, 'the home menu', 60);
        // The home menu as drawn: its first frame, and its first frame with every
        // picture decoded and no asked-for file still on its way.
        const drawn = await until(() => page.evaluate(() => {
            const frames = window.tumbletot.module.tumbletotFrames;
            const after = (frames.recent || []).filter(([t]) => t >= window.homeEntered);
            const complete = after.find(([, whole]) => whole);
            if (!complete) return null;
            const origin = performance.timeOrigin;
            return { first: origin + after[0][0], complete: origin + complete[0], whole: after[0][1] };
        }), 'the home menu drawn complete', 60);
        return { time, files, homeShown, homeComplete: drawn.complete - started, firstHomeFrame: drawn.first - started,
                 completeAtFirstSight: drawn.whole };
    } finally {
        await browser.close();
    }
}

for (const compressed of [true, false]) {
    const server = await serve(site, {}, { compressed });
    const seen = [];
    console.log(compressed ? 'served compressed (br where accepted, as a static host does):' : 'served as the files are:');
    for (const name of profiles) {
        const conditions = PredefinedNetworkConditions[name];
        if (!conditions) throw new Error(`no network profile "${name}"`);
        const same = seen.find((s) => JSON.stringify(PredefinedNetworkConditions[s]) === JSON.stringify(conditions));
        if (same) {
            console.log(`  ${name.padEnd(8)} the same conditions as "${same}" in this puppeteer`);
            continue;
        }
        seen.push(name);
        const times = [], bytes = [], complete = [], shown = [], firstSight = [];
        let files;
        for (let run = 0; run < runs; run++) {
            const result = await load(server.url, conditions);
            times.push(result.time);
            bytes.push([...result.files.values()].reduce((a, b) => a + b, 0));
            complete.push(result.homeComplete);
            shown.push(result.firstHomeFrame);
            firstSight.push(result.completeAtFirstSight);
            files = result.files;
        }
        const seconds = (list) => list.map((t) => (t / 1000).toFixed(2)).join(', ');
        console.log(`  ${name.padEnd(8)} load to first frame: median ${(median(times) / 1000).toFixed(2)} s ` +
                    `(runs ${seconds(times)}); bytes before it: ${kib(median(bytes))}`);
        console.log(`           home menu first drawn: median ${(median(shown) / 1000).toFixed(2)} s (runs ${seconds(shown)})`);
        console.log(`           home menu complete: median ${(median(complete) / 1000).toFixed(2)} s (runs ${seconds(complete)}); ` +
                    `complete when first shown in ${firstSight.filter(Boolean).length} of ${runs} runs`);
        console.log(`           fetched before it: ${[...files].map(([f, n]) => `${f} ${kib(n)}`).join(', ')}`);
    }
    await server.close();
}

// A whole first visit as a phone makes it, unthrottled, service worker on.
async function firstVisit(validators) {
    const files = manifest();
    const server = await serve(site, {}, { validators });
    const browser = await launch();
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 768, height: 1024 });
        await page.goto(server.url + 'index.html');
        await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every pack', 300);
        const language = await page.evaluate(() => window.tumbletot.language);
        const wanted = [...files.page, ...files.program.map(([f]) => f),
                        ...files.packs.filter((p) => !p.language || p.language === language).map((p) => p.file)];
        await until(() => page.evaluate(async (list) => {
            const cache = await caches.open('tumbletot-' + (await (await fetch('files.json')).json()).version);
            const keys = new Set((await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)));
            return list.every((f) => keys.has(f));
        }, wanted), 'the offline copy', 300).catch(() => console.log('  (the offline copy stayed incomplete)'));
        const own = wanted.reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
        const counts = new Map();
        for (const f of server.stats.sent || []) counts.set(f, (counts.get(f) || 0) + 1);
        const twice = [...counts].filter(([, n]) => n > 1).map(([f, n]) => `${f} x${n}`);
        console.log(`  ${validators ? 'with validators   ' : 'without validators'} sent ${kib(server.stats.bytes)} for ` +
                    `${kib(own)} of files (${(server.stats.bytes / own).toFixed(3)} times); ` +
                    `sent twice: ${twice.length ? twice.join(', ') : 'none'}`);
    } finally {
        await browser.close();
        await server.close();
    }
}
console.log('a first visit, unthrottled, with the service worker (English):');
for (const validators of [false, true]) await firstVisit(validators);
