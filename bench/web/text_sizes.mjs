// Label sizes in the browser (the browser's font engine through media.js)
// against the native player's (SDL_ttf with FreeType and HarfBuzz): every
// colour name of the colours scene, in every language of the pack, in design
// units (one CSS pixel each in a 768x1024 page). Prints each language's
// largest and median differences of width and height.
//
//   node bench/web/text_sizes.mjs [LANG...]     (after bash scripts/web.sh)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { launch, openGame, serve, until } from '../../web/test/browser.mjs';
import { colourScript, labels, pageFile } from '../../web/test/labels.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const build = process.env.TUMBLETOT_BUILD || path.join(root, 'build');
const content = path.join(build, 'content');
const manifest = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
const languages = process.argv.length > 2 ? process.argv.slice(2) : ['', ...(manifest.languages || [])];

const count = 16;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbletot-text-sizes-'));
const server = await serve(site, { 'colours.txt': colourScript(count) });
const browser = await launch();
for (const lang of languages) {
    const dir = path.join(work, lang || 'en');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'script.txt'), colourScript(count));
    execFileSync(path.join(build, 'player/tumbletot'), ['--headless', '--content', content, '--data', path.join(dir, 'data'),
        '--script', 'script.txt', ...(lang ? ['--language', lang] : [])], { cwd: dir, stdio: 'ignore' });
    const { page } = await openGame(browser, server.url + `index.html?sw=off&script=colours.txt${lang ? '&lang=' + lang : ''}`);
    await until(() => page.evaluate(() => window.tumbletot.scriptResult != null), 'the script', 120);
    if (await page.evaluate(() => window.tumbletot.scriptResult) !== 0) throw new Error('the script failed in the page');
    const diffs = [];
    for (let i = 0; i < count; ++i) {
        const web = labels(JSON.parse(await pageFile(page, `c${i}.json`)));
        const own = labels(JSON.parse(fs.readFileSync(path.join(dir, `c${i}.json`), 'utf8')));
        for (let k = 0; k < Math.min(web.length, own.length); ++k)
            diffs.push({ text: own[k].text, dw: web[k].w - own[k].w, dh: web[k].h - own[k].h, w: own[k].w });
    }
    await page.close();
    const abs = (key) => diffs.map((d) => Math.abs(d[key])).sort((a, b) => a - b);
    const worst = diffs.reduce((a, d) => (Math.abs(d.dw) > Math.abs(a.dw) ? d : a), diffs[0] || { dw: 0 });
    console.log(`${lang || 'en'}: ${diffs.length} labels; width difference median ${abs('dw')[diffs.length >> 1]} px, ` +
        `largest ${worst.dw} px ("${worst.text}", ${worst.w} px wide); height difference largest ${Math.max(...abs('dh'))} px`);
}
await browser.close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
