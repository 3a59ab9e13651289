// Lighthouse's mobile audit (its default: a mid-range phone, simulated slow 4G,
// 4x CPU slowdown) of the built site served compressed on 127.0.0.1, in
// Debian's chromium: performance, accessibility and best practices, with the
// audits that cost points. Lighthouse is not a dependency of the tests:
//
//   npm i --prefix /tmp/lh lighthouse@12
//   LIGHTHOUSE=/tmp/lh/node_modules/lighthouse/core/index.js node bench/web/lighthouse.mjs [RUNS]
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, serve } from '../../web/test/browser.mjs';
import { compositorFlags, median } from './common.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const runs = Number(process.argv[2] || 3);
const where = process.env.LIGHTHOUSE;
if (!where) throw new Error('set LIGHTHOUSE to lighthouse@12\'s core/index.js (see the head of this file)');
const { default: lighthouse } = await import(pathToFileURL(where).href);
const flags = compositorFlags();  // LIGHTHOUSE_GPU=1: see common.mjs

const server = await serve(site, {}, { compressed: true, validators: true });
const scores = { performance: [], accessibility: [], 'best-practices': [] };
const metrics = { 'total-blocking-time': [], interactive: [], 'largest-contentful-paint': [], 'first-contentful-paint': [] };
let last;
for (let run = 0; run < runs; run++) {
    const browser = await launch(['--remote-debugging-port=0', ...flags]);
    try {
        const port = Number(new URL(browser.wsEndpoint()).port);
        const result = await lighthouse(server.url + 'index.html', {
            port, output: 'json', logLevel: 'error', onlyCategories: Object.keys(scores),
        });
        last = result.lhr;
        for (const k of Object.keys(scores)) scores[k].push(Math.round(last.categories[k].score * 100));
        for (const k of Object.keys(metrics)) metrics[k].push(last.audits[k].numericValue);
    } finally {
        await browser.close();
    }
}
await server.close();
if (process.env.LIGHTHOUSE_REPORT) (await import('node:fs')).writeFileSync(process.env.LIGHTHOUSE_REPORT, JSON.stringify(last));
for (const [k, list] of Object.entries(scores)) console.log(`${k.padEnd(15)} median ${median(list)} (runs ${list.join(', ')})`);
for (const [k, list] of Object.entries(metrics))
    console.log(`${k.padEnd(25)} median ${Math.round(median(list))} ms (runs ${list.map(Math.round).join(', ')})`);
console.log('audits short of full marks in the last run:');
for (const [k, category] of Object.entries(last.categories)) {
    for (const ref of category.auditRefs) {
        const audit = last.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1)
            console.log(`  ${k}: ${ref.id} score ${audit.score} ${audit.displayValue || ''} (${audit.title})`);
    }
}
