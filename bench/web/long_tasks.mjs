// The page's main-thread tasks while the packs after the home menu arrive,
// from a performance trace (unthrottled, served compressed with validators, as
// Lighthouse's run sees it): the long ones with what they spent their time on,
// and, on the home menu once every file is in, the frames drawn per second and
// the main thread's busy share.
//
//   node bench/web/long_tasks.mjs [RUNS] [LONGEST_MS]   (after bash scripts/web.sh)
//   LIGHTHOUSE_GPU=1 composites on SwiftShader's GL, as lighthouse.mjs does.
//   NETWORK="Fast 4G" (a puppeteer profile) makes the packs arrive after the
//   home menu, as in Lighthouse's simulated load; the window then ends 20 s
//   after the home menu if not every file is in by then.
//
// A task counts as long from LONGEST_MS (default 12.5: Lighthouse's simulated
// 4x slower phone makes that about its 50 ms).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PredefinedNetworkConditions, launch, serve, until } from '../../web/test/browser.mjs';
import { compositorFlags, median } from './common.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const runs = Number(process.argv[2] || 3);
const longest = Number(process.argv[3] || 12.5);
const flags = compositorFlags();
const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', 'v8.execute',
                    'disabled-by-default-devtools.timeline.frame'];

// What a task spent its time on: its longest inner events by name (and script function).
function children(events, task) {
    const end = task.ts + task.dur;
    const inner = events.filter((e) => e.tid === task.tid && e.ph === 'X' && e !== task && e.ts >= task.ts && e.ts + (e.dur || 0) <= end &&
                                       e.name !== 'RunTask' && e.name !== 'ThreadControllerImpl::RunTask');
    const named = new Map();
    for (const e of inner) {
        const data = e.args?.data || {};
        const label = e.name + (data.functionName ? ' ' + data.functionName : '') + (data.type ? ' ' + data.type : '');
        named.set(label, Math.max(named.get(label) || 0, (e.dur || 0) / 1000));
    }
    return [...named].sort((a, b) => b[1] - a[1]).slice(0, 4).map(([k, v]) => `${k} ${v.toFixed(1)}`).join('; ');
}

const server = await serve(site, {}, { compressed: true, validators: true });
const summary = { long: [], longSum: [], span: [], fps: [], busy: [] };
for (let run = 0; run < runs; run++) {
    const browser = await launch(flags);
    const file = path.join(os.tmpdir(), `tumbletot-trace-${process.pid}-${run}.json`);
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true });
        const trace = [];
        page.on('console', (m) => { const t = m.text(); if (t.startsWith('{"t":')) try { trace.push(JSON.parse(t)); } catch { /* not a trace line */ } });
        if (process.env.NETWORK) await page.emulateNetworkConditions(PredefinedNetworkConditions[process.env.NETWORK]);
        await page.tracing.start({ path: file, categories });
        await page.goto(server.url + 'index.html?trace=console' + (process.env.NETWORK ? '&sw=off' : ''));  // the worker's fetches are not throttled
        await until(() => trace.some((e) => e.ev === 'scene' && e.name === 'HomeLayer'), 'the home menu', 60);
        await page.evaluate(() => performance.mark('tt-home'));
        await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every file', process.env.NETWORK ? 20 : 120)
            .catch((e) => { if (!process.env.NETWORK) throw e; });
        await page.evaluate(() => performance.mark('tt-all'));
        if (process.env.NETWORK) await page.emulateNetworkConditions(null);
        await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every file', 120);
        // The home menu at rest, every file in.
        await new Promise((r) => setTimeout(r, 1000));
        const drawnBefore = await page.evaluate(() => { performance.mark('tt-rest'); return window.tumbletot.module.tumbletotFrames.drawn; });
        await new Promise((r) => setTimeout(r, 5000));
        const drawnAfter = await page.evaluate(() => { performance.mark('tt-rest-end'); return window.tumbletot.module.tumbletotFrames.drawn; });
        await page.tracing.stop();
        const events = JSON.parse(fs.readFileSync(file, 'utf8')).traceEvents;
        const mark = (name) => events.find((e) => e.name === name && e.cat.includes('blink.user_timing'))?.ts;
        const home = mark('tt-home'), all = mark('tt-all'), rest = mark('tt-rest'), restEnd = mark('tt-rest-end');
        const main = events.find((e) => e.name === 'TracingStartedInBrowser')?.args?.data?.frames?.[0];
        const renderer = events.find((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain' &&
                                             (!main || e.pid === main.processId));
        const tasks = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.pid === renderer.pid && e.tid === renderer.tid);
        const long = tasks.filter((t) => t.ts >= home && t.ts <= all && t.dur / 1000 >= longest);
        const start = events.find((e) => e.name === 'navigationStart' || e.name === 'markAsMainFrame')?.ts ?? tasks[0].ts;
        const earlier = tasks.filter((t) => t.ts >= start && t.ts < home && t.dur / 1000 >= longest);
        console.log(`run ${run + 1}: before the home menu (${((home - start) / 1e6).toFixed(2)} s), ${earlier.length} tasks >= ${longest} ms:`);
        const kinds = new Map();
        for (const t of earlier) {
            const top = children(events, t).split(' ')[0];
            const k = kinds.get(top) || [0, 0];
            kinds.set(top, [k[0] + 1, k[1] + t.dur / 1000]);
        }
        console.log('  by their longest part: ' + [...kinds].map(([k, [n, ms]]) => `${k} ${n} (${ms.toFixed(0)} ms)`).join(', '));
        for (const t of earlier.sort((a, b) => b.dur - a.dur).slice(0, 6))
            console.log(`  ${(t.dur / 1000).toFixed(1)} ms @${((t.ts - start) / 1000).toFixed(0)} ms: ${children(events, t)}`);
        const busy = tasks.filter((t) => t.ts >= rest && t.ts <= restEnd).reduce((s, t) => s + t.dur, 0) / (restEnd - rest);
        const fps = (drawnAfter - drawnBefore) / ((restEnd - rest) / 1e6);
        console.log(`run ${run + 1}: home menu to every file (or 20 s) ${((all - home) / 1e6).toFixed(2)} s, ${long.length} tasks >= ${longest} ms ` +
                    `(sum ${(long.reduce((s, t) => s + t.dur, 0) / 1000).toFixed(0)} ms, longest ${Math.max(0, ...long.map((t) => t.dur / 1000)).toFixed(1)} ms); ` +
                    `home menu at rest: ${fps.toFixed(1)} frames drawn/s, main thread busy ${(100 * busy).toFixed(1)} %`);
        for (const t of long.sort((a, b) => b.dur - a.dur).slice(0, 8))
            console.log(`  ${(t.dur / 1000).toFixed(1)} ms @${((t.ts - home) / 1000).toFixed(0)} ms: ${children(events, t)}`);
        summary.long.push(long.length);
        summary.longSum.push(long.reduce((s, t) => s + t.dur, 0) / 1000);
        summary.span.push((all - home) / 1e6);
        summary.fps.push(fps);
        summary.busy.push(100 * busy);
    } finally {
        await browser.close();
        if (process.env.KEEP_TRACE) fs.copyFileSync(file, process.env.KEEP_TRACE);
        fs.rmSync(file, { force: true });
    }
}
await server.close();
console.log(`medians over ${runs} runs: ${median(summary.long)} long tasks, ${median(summary.longSum).toFixed(0)} ms in them, ` +
            `home menu to every file ${median(summary.span).toFixed(2)} s; at rest ${median(summary.fps).toFixed(1)} frames/s, ` +
            `main thread busy ${median(summary.busy).toFixed(1)} %`);
