// Page load to the first drawn frame over a throttled connection, and the
// bytes fetched before it: the built site served on 127.0.0.1, Debian's
// chromium with puppeteer's network conditions, a fresh profile per run (no
// cache, no service worker yet). Twice: with the site's compressed copies sent
// as a static host sends them (Content-Encoding), and with the files as they are.
//
//   node bench/web/page_load.mjs [RUNS] [PROFILE...]    (after bash scripts/web.sh)
//
// PROFILE is a name of puppeteer's PredefinedNetworkConditions (default
// "Fast 3G", "Slow 4G", "Fast 4G"); one whose figures equal an earlier one's is
// reported as such and not run again.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PredefinedNetworkConditions, launch, serve, until } from '../../web/test/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const runs = Number(process.argv[2] || 3);
const profiles = process.argv.length > 3 ? process.argv.slice(3) : ['Fast 3G', 'Slow 4G', 'Fast 4G'];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;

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
        const started = Date.now();
        await page.goto(url + 'index.html?sw=off');
        // The page's mark, and the program's own count of frames drawn where it keeps one
        // (a frame may wait for its pictures' decoding).
        await until(() => page.evaluate(() => window.tumbletot.firstFrame &&
            !(window.tumbletot.module?.tumbletotFrames?.drawn === 0)), 'the first frame', 120);
        const time = Date.now() - started;
        counting = false;
        return { time, files };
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
        const times = [], bytes = [];
        let files;
        for (let run = 0; run < runs; run++) {
            const result = await load(server.url, conditions);
            times.push(result.time);
            bytes.push([...result.files.values()].reduce((a, b) => a + b, 0));
            files = result.files;
        }
        console.log(`  ${name.padEnd(8)} load to first frame: median ${(median(times) / 1000).toFixed(2)} s ` +
                    `(runs ${times.map((t) => (t / 1000).toFixed(2)).join(', ')}); bytes before it: ${kib(median(bytes))}`);
        console.log(`           fetched before it: ${[...files].map(([f, n]) => `${f} ${kib(n)}`).join(', ')}`);
    }
    await server.close();
}
