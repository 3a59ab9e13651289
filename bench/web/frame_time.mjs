// The game's own work per animation frame on the home menu in headless
// chromium: the time spent in the page's frame callback (input, engine ticks,
// drawing through WebGL calls), read from the page after a few seconds. WebGL
// here is SwiftShader (software): the browser's own compositing and
// rasterising are not in this figure. The page's clock counts in steps of
// 0.1 ms, so the mean says more than the median.
//
//   node bench/web/frame_time.mjs [SECONDS]     (after bash scripts/web.sh)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openGame, serve, until } from '../../web/test/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const seconds = Number(process.argv[2] || 5);

const server = await serve(site);
const browser = await launch();
const { page, trace } = await openGame(browser, server.url + 'index.html?trace=console&sw=off');
await until(() => trace.some((e) => e.ev === 'scene' && e.name === 'HomeLayer'), 'the home menu', 60);
await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every file', 120);
await new Promise((r) => setTimeout(r, 1000));
const before = await page.evaluate(() => window.tumbletot.module._tt_web_frame_time_count());
await new Promise((r) => setTimeout(r, seconds * 1000));
const times = await page.evaluate(() => {
    const m = window.tumbletot.module, n = m._tt_web_frame_time_count();
    return Array.from({ length: n }, (_, i) => m._tt_web_frame_time(i));
});
const sample = times.slice(-Math.min(times.length, Math.max(1, times.length - before)));
const sorted = [...sample].sort((a, b) => a - b);
const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
console.log(`home menu, ${sample.length} frames over ${seconds} s: the game's work per frame ` +
            `median ${at(0.5).toFixed(2)} ms, mean ${(sample.reduce((a, b) => a + b, 0) / sample.length).toFixed(3)} ms, 90th percentile ${at(0.9).toFixed(2)} ms, max ${sorted.at(-1).toFixed(2)} ms`);
await browser.close();
await server.close();
