// Page load to the first drawn frame over a throttled connection, and the
// bytes fetched before it: the built site served on 127.0.0.1, Debian's
// chromium with puppeteer's network conditions, a fresh profile per run (no
// cache, no service worker yet).
//
//   node bench/web/page_load.mjs [RUNS]     (after bash scripts/web.sh)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PredefinedNetworkConditions, launch, serve, until } from '../../web/test/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const runs = Number(process.argv[2] || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serve(site);
for (const name of ['Fast 3G', 'Slow 4G', 'Fast 4G']) {
    const conditions = PredefinedNetworkConditions[name];
    const times = [], bytes = [];
    for (let run = 0; run < runs; run++) {
        const browser = await launch();
        const page = await browser.newPage();
        await page.setViewport({ width: 768, height: 1024 });
        await page.emulateNetworkConditions(conditions);
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        let received = 0, counting = true;
        cdp.on('Network.loadingFinished', (e) => { if (counting) received += e.encodedDataLength; });
        const started = Date.now();
        await page.goto(server.url + 'index.html?sw=off');
        await until(() => page.evaluate(() => window.tumbletot.firstFrame), 'the first frame', 120);
        times.push(Date.now() - started);
        counting = false;
        bytes.push(received);
        await browser.close();
    }
    console.log(`${name.padEnd(8)} load to first frame: median ${(median(times) / 1000).toFixed(2)} s ` +
                `(runs ${times.map((t) => (t / 1000).toFixed(2)).join(', ')}); ` +
                `bytes before it: ${(median(bytes) / 1024).toFixed(0)} KiB`);
}
await server.close();
