// The built site in Debian's chromium: the page reaches the home menu, touch
// and Back drive the game, a quiz praises a right tap, the settings survive a
// reload, links wait behind the parental gate, ?lang= picks a language overlay
// and only its packs travel, a second visit plays with the network gone, and
// the home menu looks as the headless player draws it.
//
//   node --test web/test/site.test.mjs     (after bash scripts/web.sh)
//
// Where things are on screen comes from the native headless player's scene
// dumps of the same moment (design units, origin at the lower left); the page
// runs in a 768x1024 viewport, so one design unit is one CSS pixel.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { launch, openGame, serve, until } from './browser.mjs';
import { colourScript, labels, pageFile } from './labels.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const build = process.env.TUMBLETOT_BUILD || path.join(root, 'build');
const player = path.join(build, 'player/tumbletot');
const content = path.join(build, 'content');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbletot-site-test-'));

// Runs the native headless player over `script` in a folder of its own and
// returns that folder (dumps, screenshots, trace.jsonl).
function native(name, script, extra = []) {
    const dir = path.join(work, name);
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'script.txt'), script);
    execFileSync(player, ['--headless', '--content', content, '--data', path.join(dir, 'data'),
                          '--script', 'script.txt', '--trace', 'trace.jsonl', ...extra],
                 { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
    return dir;
}

// Centre of the first node that `match` accepts, in CSS pixels.
function find(dumpFile, match) {
    const visit = (node) => {
        if (match(node)) return node;
        for (const child of node.children || []) {
            const hit = visit(child);
            if (hit) return hit;
        }
        return null;
    };
    const node = visit(JSON.parse(fs.readFileSync(dumpFile, 'utf8')));
    assert.ok(node, `no button like that in ${dumpFile}`);
    const { x, y, w, h } = node.bbox;
    return { x: x + w / 2, y: 1024 - (y + h / 2) };
}

// Share of pixels that differ between two 768x1024 pictures, both seen at a
// quarter of their size: WebGL and the software renderer filter edges
// differently and particles drift, neither of which should count; a missing
// picture, a shifted or wrongly scaled screen does.
function differingShare(a, b) {
    const small = (file) => {
        const out = `${file}.quarter.png`;
        execFileSync('convert', [file, '-resize', '192x256!', out]);
        return out;
    };
    const [qa, qb] = [small(a), small(b)];
    try {
        execFileSync('compare', ['-metric', 'AE', '-fuzz', '10%', qa, qb, 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
        return 0;
    } catch (e) {
        const count = Number(String(e.stderr).trim().split(/\s/)[0]);
        assert.ok(Number.isFinite(count), `compare failed: ${e.stderr}`);
        return count / (192 * 256);
    }
}

// The first label's box in a dump, in screen pixels, grown by 4 px for its
// outline and the engines' differing edges.
function labelBox(dumpFile) {
    let box = null;
    const visit = (n) => {
        if (!box && n.class === 'Label' && n.text) box = n.bbox;
        for (const c of n.children || []) visit(c);
    };
    visit(JSON.parse(fs.readFileSync(dumpFile, 'utf8')));
    assert.ok(box, `no label in ${dumpFile}`);
    const g = 4;
    return { x: Math.floor(box.x) - g, y: Math.floor(1024 - box.y - box.h) - g,
             w: Math.ceil(box.w) + 2 * g, h: Math.ceil(box.h) + 2 * g };
}

// Share of the pixels of `box` in two full-size screenshots that differ by more
// than a tenth of the colour range.
function labelShare(a, b, box) {
    const geometry = `${box.w}x${box.h}+${box.x}+${box.y}`;
    const crop = (file) => {
        const out = `${file}.label.png`;
        execFileSync('convert', [file, '-crop', geometry, '+repage', out]);
        return out;
    };
    try {
        execFileSync('compare', ['-metric', 'AE', '-fuzz', '10%', crop(a), crop(b), 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
        return 0;
    } catch (e) {
        const count = Number(String(e.stderr).trim().split(/\s/)[0]);
        assert.ok(Number.isFinite(count), `compare failed: ${e.stderr}`);
        return count / (box.w * box.h);
    }
}

const scenes = (trace) => trace.filter((e) => e.ev === 'scene').map((e) => e.name);
const sounds = (trace) => trace.filter((e) => e.ev === 'audio' && e.op === 'play').map((e) => e.file);
const lastScene = (trace) => scenes(trace).at(-1);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let server, browser, layout;
const kColours = 16;  // the colours scene's names
// The colours scene on its second colour, yellow.
const yellowScript = 'wait 3.5\ntap 230.4 347.136\nwait 1\ntap 614.4 563.2\nwait 1.5\ndump y.json\n';

before(async () => {
    assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site at ${site}: run bash scripts/web.sh`);
    server = await serve(site, { 'colours.txt': colourScript(kColours), 'yellow.txt': yellowScript });
    browser = await launch();
    const home = native('home', 'wait 3.5\ndump home.json\nscreenshot home.png\n' +
                                'tap 614.4 972.8\nwait 1\ndump popup.json\n');
    const learn = native('learn', 'wait 3.5\ntap 230.4 818.2\nwait 1.5\nscreenshot alphabet.png\n');
    const quiz = native('quiz', 'wait 3.5\ntap 537.6 818.2\nwait 1.2\ndump quiz.json\n');
    layout = {
        homeShot: path.join(home, 'home.png'),
        alphabetShot: path.join(learn, 'alphabet.png'),
        alphabet: find(path.join(home, 'home.json'), (n) => n.image === 'theme_icon_1.png'),
        letterQuiz: find(path.join(home, 'home.json'), (n) => n.image === 'theme_icon_2.png'),
        fourthTheme: find(path.join(home, 'home.json'), (n) => n.image === 'theme_icon_7.png'),
        gear: find(path.join(home, 'home.json'), (n) => n.image === 'setting.png'),
        effects: find(path.join(home, 'popup.json'), (n) => n.image === 'setting Sound on.png'),
        rateUs: find(path.join(home, 'popup.json'), (n) => n.image === 'Rate US.png'),
        close: find(path.join(home, 'popup.json'), (n) => n.image === 'Close Button.png'),
        choices: [1, 2, 3, 4, 5, 6].map((tag) => {
            try {
                let image;
                const at = find(path.join(quiz, 'quiz.json'), (n) => {
                    if (n.class !== 'CustomMenuItemImage' || n.tag !== tag) return false;
                    image = n.image;
                    return true;
                });
                return { ...at, image };
            } catch { return null; }
        }).filter(Boolean),
    };
});

after(async () => {
    await browser?.close();
    await server?.close();
    fs.rmSync(work, { recursive: true, force: true });
});

async function homeMenu(url, options) {
    const game = await openGame(browser, url, options);
    await until(() => lastScene(game.trace) === 'HomeLayer', 'the home menu', 30);
    await sleep(300);  // the menu's first frames
    return game;
}

describe('the built site as a static host serves it', () => {
    test('each compressed copy decodes to the file beside it; what the first frame needs has one', () => {
        const copies = [];
        const visit = (dir) => {
            for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
                const full = path.join(dir, entry.name);
                if (entry.isDirectory()) visit(full);
                else if (/\.(br|gz)$/.test(entry.name)) copies.push(full);
            }
        };
        visit(site);
        for (const copy of copies) {
            const packed = fs.readFileSync(copy);
            const decoded = copy.endsWith('.br') ? zlib.brotliDecompressSync(packed) : zlib.gunzipSync(packed);
            assert.ok(decoded.equals(fs.readFileSync(copy.slice(0, -3))), `${copy} is not its file compressed`);
        }
        for (const f of ['index.html', 'page.js', 'files.json', 'tumbletot.js', 'tumbletot.wasm'])
            for (const suffix of ['.br', '.gz'])
                assert.ok(copies.includes(path.join(site, f + suffix)), `no ${f}${suffix}`);
    });

    test('the server sends the copy the browser accepts, with its encoding, else the file', async () => {
        const wasm = fs.readFileSync(path.join(site, 'tumbletot.wasm'));
        const cases = [
            { accept: 'gzip, deflate, br', encoding: 'br' },
            { accept: 'gzip', encoding: 'gzip' },
            { accept: '', encoding: undefined },
        ];
        for (const c of cases) {
            const { headers, body } = await new Promise((resolve, reject) => {
                http.get(server.url + 'tumbletot.wasm', { headers: { 'Accept-Encoding': c.accept } }, (res) => {
                    const parts = [];
                    res.on('data', (d) => parts.push(d));
                    res.on('end', () => resolve({ headers: res.headers, body: Buffer.concat(parts) }));
                }).on('error', reject);
            });
            assert.equal(headers['content-encoding'], c.encoding, `Accept-Encoding: ${c.accept}`);
            assert.equal(headers['content-type'], 'application/wasm');
            const decoded = c.encoding === 'br' ? zlib.brotliDecompressSync(body)
                : c.encoding === 'gzip' ? zlib.gunzipSync(body) : body;
            assert.ok(decoded.equals(wasm), `Accept-Encoding: ${c.accept}`);
            if (c.encoding) assert.ok(body.length < 0.6 * wasm.length, `${c.encoding} sent ${body.length} bytes`);
        }
    });
});

describe('the page in a browser', () => {
    test('a touch tap on the first icon opens the alphabet; Back and Escape go back', async () => {
        const game = await homeMenu(server.url + 'index.html?trace=console&sw=off', { touch: true });
        const { page, trace } = game;
        assert.deepEqual(scenes(trace).slice(0, 2), ['SplashScene', 'HomeLayer']);
        // Gone from sight and from assistive technology, yet still laid out, so
        // the load keeps its largest contentful paint (the loading title).
        const loading = await page.evaluate(() => {
            const element = document.getElementById('loading');
            return { hidden: element.hidden, visible: element.checkVisibility({ visibilityProperty: true }),
                     laidOut: element.querySelector('.title').getClientRects().length > 0 };
        });
        assert.deepEqual(loading, { hidden: true, visible: false, laidOut: true }, 'the loading indicator went');
        const largest = await page.evaluate(() => new Promise((resolve) => {
            new PerformanceObserver((list) => resolve(list.getEntries().map((e) => e.element?.className)))
                .observe({ type: 'largest-contentful-paint', buffered: true });
            setTimeout(() => resolve([]), 2000);
        }));
        assert.ok(largest.includes('title'), `largest contentful paints: ${JSON.stringify(largest)}`);
        await page.touchscreen.tap(layout.alphabet.x, layout.alphabet.y);
        await until(() => lastScene(trace) === 'GameSceen1', 'the alphabet scene');
        await until(() => sounds(trace).includes('a.mp3'), 'the first letter spoken');
        await page.goBack();  // the browser's Back
        await until(() => lastScene(trace) === 'HomeLayer', 'the home menu again');
        assert.equal(await page.evaluate(() => location.pathname.endsWith('index.html')), true, 'still on the game');
        await page.keyboard.press('Escape');  // Back on the home menu: the welcome scene
        await until(() => lastScene(trace) === 'WelcomeSceen', 'the welcome scene');
        await page.close();
    });

    test('no audio context before the first tap, sounds heard through Web Audio after it, none while hidden', async () => {
        const { page, trace } = await homeMenu(server.url + 'index.html?trace=console&sw=off', { touch: true });
        // The menu's music is asked for at once; the context waits for the tap
        // (a page script does not dispatch the events that make it).
        await until(() => sounds(trace).length > 0, 'the menu\'s music asked for');
        const before = await page.evaluate(() => ({ made: window.tumbletot.audioContexts.length,
                                                    context: window.tumbletot.module.tumbletotAudio.context,
                                                    waiting: window.tumbletot.module.tumbletotAudio.sounds() }));
        assert.deepEqual({ ...before, waiting: before.waiting > 0 }, { made: 0, context: null, waiting: true },
                         'before the first tap: no context, the music waiting for it');
        await page.touchscreen.tap(layout.alphabet.x, layout.alphabet.y);
        await until(() => page.evaluate(() => window.tumbletot.audioContexts.length === 1 &&
                                               window.tumbletot.module.tumbletotAudio.context !== null), 'one audio context');
        // What reaches the speakers, watched through an analyser on the sounds' common output.
        await page.evaluate(() => {
            const { context, output } = window.tumbletot.module.tumbletotAudio;
            const analyser = context.createAnalyser();
            analyser.fftSize = 2048;
            output.connect(analyser);
            const samples = new Float32Array(analyser.fftSize);
            window.loudness = () => {
                analyser.getFloatTimeDomainData(samples);
                return samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
            };
        });
        const heard = () => page.evaluate(() => window.loudness() > 0.01);
        await until(() => sounds(trace).includes('a.mp3'), 'the first letter spoken');
        await until(heard, 'the letter (or the music) heard', 10);
        assert.equal(await page.evaluate(() => window.tumbletot.module.tumbletotAudio.context.state), 'running');

        // The browser says the page is hidden: the context stops, so nothing is
        // rendered (its clock stands still; an analyser would keep its last samples).
        const setHidden = (hidden) => page.evaluate((h) => {
            Object.defineProperty(document, 'hidden', { value: h, configurable: true });
            Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
        await setHidden(true);
        await until(() => page.evaluate(() => window.tumbletot.module.tumbletotAudio.context.state === 'suspended'),
                    'the audio context suspended', 5);
        const clock = () => page.evaluate(() => window.tumbletot.module.tumbletotAudio.context.currentTime);
        const stopped = await clock();
        await sleep(400);
        assert.equal(await clock(), stopped, 'no sound is rendered while hidden');
        await setHidden(false);
        await until(() => page.evaluate(() => window.tumbletot.module.tumbletotAudio.context.state === 'running'),
                    'the audio context running again', 5);
        await until(heard, 'the music again after the page is shown', 10);
        await page.close();
    });

    // The browser draws text with its own font engine from the pack's fonts,
    // shaping each script itself; a label must be as large as the native
    // player's (SDL_ttf with HarfBuzz), or layouts move. SDL_ttf places each
    // glyph on a whole pixel and the browser does not, so a wide name may differ
    // by a few pixels; a wrong font, fallback glyphs, wrong metrics or text left
    // unshaped (Arabic letters apart, a Devanagari virama shown) differ by tens.
    // `px`: the largest width difference measured here per language (en 2,
    // es 2, hi 3, bn 1, ar 1, zh-Hans 0), plus two; en and es keep their
    // earlier 5.
    const sizeCases = [
        { lang: '', px: 5 },
        { lang: 'es', px: 5 },
        { lang: 'hi', px: 5 },
        { lang: 'bn', px: 3 },
        { lang: 'ar', px: 3 },
        { lang: 'zh-Hans', px: 2 },
    ];
    for (const { lang, px } of sizeCases) {
        test(`every colour name${lang ? ' in ' + lang : ''} has the native player's size, within ${px} px`, async () => {
            const dir = native('colours-' + (lang || 'en'), colourScript(kColours), lang ? ['--language', lang] : []);
            const { page } = await openGame(browser, server.url + `index.html?sw=off&script=colours.txt${lang ? '&lang=' + lang : ''}`);
            await until(() => page.evaluate(() => window.tumbletot.scriptResult != null), 'the script', 90);
            assert.equal(await page.evaluate(() => window.tumbletot.scriptResult), 0, 'the script ran in the page');
            const names = new Set();
            let widest = 0;
            for (let i = 0; i < kColours; ++i) {
                const own = labels(JSON.parse(fs.readFileSync(path.join(dir, `c${i}.json`), 'utf8')));
                const web = labels(JSON.parse(await pageFile(page, `c${i}.json`)));
                assert.equal(web.length, own.length, `labels of colour ${i}`);
                for (let k = 0; k < own.length; ++k) {
                    assert.equal(web[k].text, own[k].text);
                    names.add(own[k].text);
                    widest = Math.max(widest, Math.abs(web[k].w - own[k].w));
                    assert.ok(Math.abs(web[k].w - own[k].w) <= px && Math.abs(web[k].h - own[k].h) <= 1,
                              `"${own[k].text}": ${web[k].w}x${web[k].h} in the page, ${own[k].w}x${own[k].h} natively`);
                }
            }
            if (process.env.TUMBLETOT_MEASURE) console.log(`label widths ${lang || 'en'}: ${widest} px at most apart`);
            assert.equal(names.size, kColours, 'each dump showed another colour');
            await page.close();
        });
    }

    // The outlined label itself, light on the sky, drawn by the canvas against
    // SDL_ttf's rendering: the share of the pixels of the label's box (and 4 px
    // around it) that differ by more than a tenth of the colour range. The two
    // engines' anti-aliasing differs along the edges (measured: ar 5.5 %, hi
    // 11.0 %, whose Devanagari has more edge per pixel); a missing outline
    // (ar 12.1 %, hi 23.1 %) or Arabic letters drawn apart (21.9 %) changes
    // far more. Each bound lies between the two, and the controls below break
    // the page's canvas on purpose to show that it does. (Yellow's पीला has no
    // conjunct to break, so Hindi has the outline control only.)
    const labelCases = [
        { lang: 'ar', share: 0.085, controls: ['no outline', 'letters apart'] },
        { lang: 'hi', share: 0.16, controls: ['no outline'] },
    ];
    const breakages = {
        none: null,
        'no outline': () => { CanvasRenderingContext2D.prototype.strokeText = function () {}; },
        'letters apart': () => {
            const fill = CanvasRenderingContext2D.prototype.fillText;
            const stroke = CanvasRenderingContext2D.prototype.strokeText;
            const apart = (t) => [...t].join('\u200c');
            CanvasRenderingContext2D.prototype.fillText = function (t, ...rest) { return fill.call(this, apart(t), ...rest); };
            CanvasRenderingContext2D.prototype.strokeText = function (t, ...rest) { return stroke.call(this, apart(t), ...rest); };
        },
    };
    for (const { lang, share: bound, controls } of labelCases) {
        test(`the outlined yellow label in ${lang} looks as the native player draws it`, async () => {
            const dir = native('yellow-' + lang, yellowScript.replace('dump y.json', 'dump y.json\nscreenshot y.png'),
                               ['--language', lang]);
            const [label] = labels(JSON.parse(fs.readFileSync(path.join(dir, 'y.json'), 'utf8')));
            assert.ok(label, 'a label in the native dump');
            const box = labelBox(path.join(dir, 'y.json'));
            const shares = {};
            for (const name of ['none', ...controls]) {
                const breakage = breakages[name];
                const page = await browser.newPage();
                await page.setViewport({ width: 768, height: 1024 });
                if (breakage) await page.evaluateOnNewDocument(breakage);
                await page.goto(server.url + `index.html?sw=off&script=yellow.txt&lang=${lang}`);
                await until(() => page.evaluate(() => window.tumbletot.scriptResult != null), 'the script', 90);
                assert.equal(await page.evaluate(() => window.tumbletot.scriptResult), 0, 'the script ran in the page');
                const shot = path.join(dir, `page-${name.replace(' ', '-')}.png`);
                await page.screenshot({ path: shot });
                shares[name] = labelShare(shot, path.join(dir, 'y.png'), box);
                await page.close();
            }
            if (process.env.TUMBLETOT_MEASURE) console.log(`yellow label ${lang}: ${JSON.stringify(shares)}`);
            assert.ok(shares.none < bound,
                      `${(shares.none * 100).toFixed(1)} % of "${label.text}" differs from the native rendering`);
            // The bound tells the broken pages apart, or it would prove nothing.
            for (const name of controls)
                assert.ok(shares[name] > bound, `with ${name}, only ${(shares[name] * 100).toFixed(1)} % differs`);
        });
    }

    // Taps the quiz's choices in turn until one is praised; then the next question comes.
    async function answerUntilPraised(page, trace) {
        let praised = false, wrongSeen = false;
        for (const choice of layout.choices) {
            const before = trace.length;
            await page.touchscreen.tap(choice.x, choice.y);
            const answer = await until(() => {
                const heard = sounds(trace.slice(before));
                return heard.includes('good_1.mp3') ? 'right' : heard.includes('bad_1.mp3') ? 'wrong' : null;
            }, 'an answer to the tap', 15);
            if (answer === 'right') { praised = true; break; }
            wrongSeen = true;
            await until(() => sounds(trace.slice(before)).some((f) => f.startsWith('select_')), 'the prompt again', 15);
        }
        assert.ok(praised, 'one of the choices was praised');
        // The praise is followed by the next question.
        const afterPraise = trace.length;
        await until(() => sounds(trace.slice(afterPraise)).some((f) => f.startsWith('select_')), 'the next question', 20);
        if (wrongSeen) assert.ok(sounds(trace).includes('bad_1.mp3'));
    }

    test('a quiz answers a wrong tap with try-again and the right tap with its praise', async () => {
        assert.ok(layout.choices.length >= 5, 'the quiz dump has its choices');
        const { page, trace } = await homeMenu(server.url + 'index.html?trace=console&sw=off&seed=7', { touch: true });
        await page.touchscreen.tap(layout.letterQuiz.x, layout.letterQuiz.y);
        await until(() => lastScene(trace) === 'GameQuiz1', 'the letter quiz');
        await until(() => sounds(trace).some((f) => f.startsWith('select_')), 'the prompt');
        // The seed fixes the questions but the home menu's frames before the tap
        // do not repeat, so the right choice is found by trying them in turn.
        await answerUntilPraised(page, trace);
        await page.close();
    });

    test('a quiz built before its pictures arrived takes taps on them once they have', async () => {
        const manifest = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
        const pictures = new Set(layout.choices.map((c) => c.image));
        const held = new Set(manifest.packs.filter((p) => p.files.some((f) => pictures.has(path.posix.basename(f))))
            .map((p) => p.file));
        assert.ok(held.size > 0, 'the choices\' pictures are in the packs');
        assert.ok(!held.has(manifest.packs[0].file) && !held.has(manifest.packs[1].file),
                  'the choices\' pictures come after the first screens');
        let release;
        const arrival = new Promise((r) => { release = r; });
        const own = await serve(site, {}, { hold: (f) => (held.has(f) ? arrival : null) });
        try {
            const { page, trace } = await homeMenu(own.url + 'index.html?trace=console&sw=off&seed=7', { touch: true });
            await page.touchscreen.tap(layout.letterQuiz.x, layout.letterQuiz.y);
            await until(() => lastScene(trace) === 'GameQuiz1', 'the letter quiz');
            await until(() => sounds(trace).some((f) => f.startsWith('select_')), 'the prompt');
            await sleep(300);  // the scene is laid out without its pictures
            release();
            await until(() => page.evaluate(() => window.tumbletot.allFiles), 'every pack', 120);
            await answerUntilPraised(page, trace);
            await page.close();
        } finally {
            await own.close();
        }
    });

    // The packs after the home menu are unpacked a slice at a time while the
    // game plays: the game still sees each file only once it is whole, and
    // the pack holding what the running scene asked for is fetched next, ahead
    // of the packs ranked before it. The fourth theme's scene is opened while
    // the first three later packs are held on their way.
    test('packs unpacked while the game plays: files appear whole, and the asked-for pack jumps the queue', async () => {
        const manifest = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
        const later = manifest.packs.slice(2).filter((p) => !p.language && !p.beforeStart);
        const rankOf = new Map(later.map((p) => [p.file, p.rank ?? 99]));
        let release;
        const arrival = new Promise((r) => { release = r; });
        const own = await serve(site, {}, { hold: (f) => (rankOf.has(f) ? arrival : null) });
        try {
            const { page, trace } = await homeMenu(own.url + 'index.html?trace=console&sw=off', { touch: true });
            const inFlight = () => own.stats.paths.filter((f) => rankOf.has(f));
            await until(() => inFlight().length === 3, 'three later packs on their way');
            await page.touchscreen.tap(layout.fourthTheme.x, layout.fourthTheme.y);
            await until(() => lastScene(trace) !== 'HomeLayer', 'the fourth theme\'s scene');
            await sleep(300);  // laid out without its pictures, which it asked for
            release();
            // Every file under its own name, with its size, as often as the page lets us look.
            const sizes = () => page.evaluate(() => {
                const FS = window.tumbletot.module.FS, out = {};
                const walk = (dir) => {
                    for (const name of FS.readdir(dir)) {
                        if (name === '.' || name === '..') continue;
                        const full = dir + '/' + name, stat = FS.stat(full);
                        if (FS.isDir(stat.mode)) walk(full);
                        else out[full] = stat.size;
                    }
                };
                walk('/content');
                return { files: out, done: window.tumbletot.allFiles === true };
            });
            const seen = [];
            for (let look = await sizes(); ; look = await sizes()) {
                seen.push(look.files);
                if (look.done) break;
                assert.ok(seen.length < 20000, 'every pack arrives');
            }
            const final = seen.at(-1);
            assert.ok(seen.length > 2, `the load was seen while it went on (${seen.length} looks)`);
            assert.deepEqual(Object.keys(final).filter((f) => f.endsWith('.part')), [], 'no file is left half-written');
            for (const files of seen) {
                for (const [file, size] of Object.entries(files)) {
                    if (file.endsWith('.part')) continue;
                    assert.equal(size, final[file], `${file} was seen with ${size} of its ${final[file]} bytes`);
                }
            }
            // In rank order the fourth would be the lowest-ranked of those still waiting.
            const order = inFlight();
            const next = rankOf.get(order[3]);
            const lowest = Math.min(...order.slice(3).map((f) => rankOf.get(f)));
            assert.ok(next > lowest, `the scene's pack went ahead: ${order.slice(0, 6).map((f) => `${f} (rank ${rankOf.get(f)})`).join(', ')}`);
            await page.close();
        } finally {
            release();
            await own.close();
        }
    });

    test('the settings switches survive a reload; a link waits behind the gate', async () => {
        const { page, trace } = await homeMenu(server.url + 'index.html?trace=console&sw=off', { touch: true });
        await page.touchscreen.tap(layout.gear.x, layout.gear.y);
        await until(() => trace.some((e) => e.ev === 'host' && e.args?.[0] === 'Setting Screen'), 'the popup');
        await sleep(200);
        const saved = page.evaluate(() => new Promise((r) => window.addEventListener('tumbletot-settings-saved', r, { once: true })));
        await page.touchscreen.tap(layout.effects.x, layout.effects.y);
        await until(() => trace.some((e) => e.ev === 'store' && e.key === 'effect_sound_key' && e.value === false),
                    'the effects switch stored');
        await saved;

        // Rate us: the gate, then Cancel; nothing opens.
        const pagesBefore = (await browser.pages()).length;
        await page.touchscreen.tap(layout.rateUs.x, layout.rateUs.y);
        await until(() => trace.some((e) => e.ev === 'host' && e.method === 'openRateUsLink'), 'the rate-us call');
        await page.waitForSelector('#gate:not([hidden])');
        await page.type('#gate-answer', '1');  // a wrong answer: a new sum, still nothing opened
        await page.click('#gate-ok');
        assert.equal(await page.$eval('#gate-wrong', (e) => e.hidden), false);
        await page.click('#gate-cancel');
        assert.equal(await page.$eval('#gate', (e) => e.hidden), true);
        assert.deepEqual(await page.evaluate(() => window.tumbletot.opened), []);
        await sleep(300);
        assert.equal((await browser.pages()).length, pagesBefore, 'no page was opened');

        // A grown-up's answer opens the address the host settings give.
        await page.touchscreen.tap(layout.rateUs.x, layout.rateUs.y);
        await page.waitForSelector('#gate:not([hidden])');
        const sum = await page.$eval('#gate-question', (e) => e.textContent);
        const [, a, b] = sum.match(/(\d+) \+ (\d+)/);
        await page.type('#gate-answer', String(Number(a) + Number(b)));
        await page.click('#gate-ok');
        const opened = await browser.waitForTarget((t) => t.url().includes('about.html'), { timeout: 10000 });
        assert.match(opened.url(), /\/about\.html#rate$/);
        assert.deepEqual(await page.evaluate(() => window.tumbletot.opened), ['about.html#rate']);
        await (await opened.page())?.close();

        // Reload: the stored file still says the effects are off.
        const stored = () => page.evaluate(() => new TextDecoder().decode(window.tumbletot.module.FS.readFile('/data/settings.txt')));
        assert.match(await stored(), /bool effect_sound_key false/);
        await page.reload();
        trace.length = 0;
        await until(() => lastScene(trace) === 'HomeLayer', 'the home menu after the reload');
        assert.match(await stored(), /bool effect_sound_key false/);
        await page.close();
    });

    // The home menu's pack held back until the game has entered the menu: the
    // splash stays on screen until the pack is in and the menu appears whole,
    // or, when the pack is later than the bound, the menu is drawn as it is.
    for (const { late, whole } of [{ late: 1000, whole: true }, { late: 6000, whole: false }]) {
        test(`the home menu's files ${late / 1000} s late: ${whole ? 'it first appears complete' : 'it appears without them after a few seconds'}`, async () => {
            const manifest = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
            const held = manifest.packs[1].file;
            let release;
            const arrival = new Promise((r) => { release = r; });
            const own = await serve(site, {}, { hold: (f) => (f === held ? arrival : null) });
            const init = () => {
                const log = console.log;
                console.log = (...args) => {
                    if (window.homeEntered === undefined && String(args[0]).includes('"HomeLayer"')) window.homeEntered = performance.now();
                    return log.apply(console, args);
                };
            };
            try {
                const { page } = await homeMenu(own.url + 'index.html?trace=console&sw=off', { init });
                const menuFrames = () => page.evaluate(() => window.tumbletot.module.tumbletotFrames.recent
                    .filter(([t]) => t >= window.homeEntered));
                if (whole) {
                    await sleep(late);
                    assert.deepEqual(await menuFrames(), [], 'no frame drawn while the menu\'s files are on their way');
                    release();
                    const drawn = await until(async () => { const f = await menuFrames(); return f.length ? f : null; },
                                              'the home menu drawn', 10);
                    assert.equal(drawn[0][1], true, 'the first frame of the home menu has all its pictures');
                } else {
                    const drawn = await until(async () => { const f = await menuFrames(); return f.length ? f : null; },
                                              'the home menu drawn without its files', late / 1000);
                    assert.equal(drawn[0][1], false, 'drawn while its files were still on their way');
                    const frames = await page.evaluate(() => window.tumbletot.module.tumbletotFrames);
                    assert.ok(frames.lacking > 0, JSON.stringify({ ...frames, recent: undefined }));
                    release();
                    await until(async () => (await menuFrames()).at(-1)[1], 'the home menu complete once its files came', 10);
                }
                await page.close();
            } finally {
                release();
                await own.close();
            }
        });
    }

    test('the home menu looks as the headless player draws it', async () => {
        const { page } = await homeMenu(server.url + 'index.html?trace=console&sw=off');
        await sleep(200);
        const shot = path.join(work, 'page-home.png');
        await page.screenshot({ path: shot });
        // Particles drift differently; everything else must match closely.
        const share = differingShare(shot, layout.homeShot);
        assert.ok(share < 0.03, `${(share * 100).toFixed(1)} % of the picture differs from the headless one`);
        // The browser decodes pictures while the game goes on; no frame of the
        // splash or the menu was shown with one of its pictures still missing.
        const frames = await page.evaluate(() => ({ ...window.tumbletot.module.tumbletotFrames }));
        assert.ok(frames.drawn > 0, 'frames were drawn');
        assert.equal(frames.incomplete, 0, `frames shown before their pictures were decoded: ${JSON.stringify(frames)}`);
        await page.close();
    });

    // Address parameters are the player's options: a huge language wish is cut
    // before it is used (the game starts, in English), and a seed --seed refuses
    // is refused on the page. The address is set before the page's script reads
    // it, as a server would not take a request line that long.
    test('hostile ?lang= and &seed= values start the game or are refused on the page', async () => {
        const cases = [
            { query: '?lang=' + 'x'.repeat(1_400_000) + '&trace=console&sw=off', language: '' },
            { query: '?lang=es' + ':x'.repeat(700_000) + '&trace=console&sw=off', language: 'es' },
            { query: '?seed=99999999999999999999&sw=off', refused: "--seed needs a whole number, not '99999999999999999999'" },
            { query: '?seed=%2B5&sw=off', refused: "--seed needs a whole number, not '+5'" },
            { query: '?seed=' + '9'.repeat(1_400_000) + '&sw=off', refused: '--seed needs a whole number' },
        ];
        for (const c of cases) {
            const page = await browser.newPage();
            await page.setViewport({ width: 768, height: 1024 });
            const errors = [];
            page.on('pageerror', (error) => errors.push(error.message));
            await page.evaluateOnNewDocument((query) => history.replaceState(null, '', query), c.query);
            await page.goto(server.url + 'index.html');
            const what = c.query.slice(0, 40);
            if (c.refused) {
                const note = await until(() => page.evaluate(() => {
                    const text = document.querySelector('#loading .note').textContent;
                    return text.startsWith('Tumbletot could not start') && text;
                }), `${what}: the refusal on the page`);
                assert.ok(note.includes(c.refused), `${what}: ${note.slice(0, 200)}`);
                assert.equal(await page.evaluate(() => window.tumbletot.started), false, what);
            } else {
                await until(() => page.evaluate(() => window.tumbletot.started), `${what}: the game started`, 60);
                assert.equal(await page.evaluate(() => window.tumbletot.language), c.language, what);
            }
            assert.deepEqual(errors, [], what);
            await page.close();
        }
    });

    // Two limits of one size stand before a script runs: the page's, while it
    // fetches the file, and the player's own reader's in the program, before
    // the text is read. A script of exactly the limit passes both and plays;
    // one byte more is refused by the page, and, handed to the program
    // directly, by the program's reader (blank lines: read, they would play).
    test('a script over the 16 MiB limit is refused before the program reads it; one at the limit plays', async () => {
        const limit = 16 * 1024 * 1024;
        const sized = (n) => 'wait 0.1\n#' + 'x'.repeat(n - 'wait 0.1\n#\n'.length) + '\n';
        const own = await serve(site, { 'at.txt': sized(limit), 'over.txt': sized(limit + 1) });
        const programSaid = (lines) => lines.filter((l) => /^tumbletot: script (done|failed)/.test(l));
        try {
            const at = await openGame(browser, own.url + 'index.html?sw=off&script=at.txt');
            await until(() => at.page.evaluate(() => window.tumbletot.scriptResult !== null), 'at.txt: the script\'s result', 60);
            assert.equal(await at.page.evaluate(() => window.tumbletot.scriptResult), 0, 'at.txt played');
            assert.deepEqual(programSaid(at.lines), ['tumbletot: script done (1 commands)']);
            await at.page.close();

            const over = await openGame(browser, own.url + 'index.html?sw=off&script=over.txt');
            await until(() => over.page.evaluate(() => window.tumbletot.started), 'over.txt: the game started', 60);
            const seen = await over.page.evaluate(() => ({ said: window.tumbletot.messages, result: window.tumbletot.scriptResult }));
            assert.ok(seen.said.some((m) => /over\.txt is larger than 16 MiB/.test(m)), JSON.stringify(seen.said));
            assert.equal(seen.result, null, 'the program was given no script');
            assert.deepEqual(programSaid(over.lines), []);
            await over.page.close();

            // The program alone, started as the page starts it, with the file in its file system.
            const bare = await openGame(browser, own.url + 'about.html');
            const code = await bare.page.evaluate(async (size) => {
                await new Promise((resolve, reject) => {
                    const tag = document.createElement('script');
                    tag.src = 'tumbletot.js';
                    tag.onload = resolve;
                    tag.onerror = reject;
                    document.head.appendChild(tag);
                });
                let done = null;
                const module = await window.createTumbletot({
                    canvas: document.createElement('canvas'),
                    tumbletotScriptDone: (c) => { done = c; },
                });
                module.FS.writeFile('/script.txt', new Uint8Array(size).fill(10));
                const exit = module.callMain(['--script', '/script.txt']);
                return { exit, done };
            }, limit + 1);
            assert.deepEqual(code, { exit: 2, done: 2 });
            assert.ok(bare.lines.some((l) => l.startsWith('tumbletot: script failed: ') && l.includes('larger than 16777216 bytes')),
                      bare.lines.slice(-5).join(' | '));
            await bare.page.close();
        } finally {
            await own.close();
        }
    });

    test('?lang=es plays the Spanish overlay and fetches no other language', async () => {
        const manifest = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
        assert.ok(manifest.languages.includes('es') && manifest.languages.length > 1, 'the site holds several overlays');
        const isPack = (url, p) => new URL(url).pathname.endsWith('/' + p.file);
        const foreign = manifest.packs.filter((p) => p.language && p.language !== 'es');
        const spanish = manifest.packs.filter((p) => p.language === 'es');
        // A server and a browser profile of its own: what the service worker
        // fetches is seen there too.
        const own = await serve(site);
        const context = await browser.createBrowserContext();
        try {
            const requests = [];
            const { page, trace } = await openGame(context, own.url + 'index.html?lang=es&trace=console',
                                                   { touch: true, requests });
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 30);
            assert.equal(await page.evaluate(() => window.tumbletot.language), 'es');
            await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'the files of the page', 120);
            await page.touchscreen.tap(layout.alphabet.x, layout.alphabet.y);
            await until(() => lastScene(trace) === 'GameSceen1', 'the alphabet scene');
            const spoken = await until(() => trace.find((e) => e.ev === 'audio' && e.op === 'play' &&
                                                           typeof e.path === 'string' && e.path.startsWith('lang/es/')),
                                       'a sound from the Spanish overlay');
            assert.equal(spoken.found, true);
            // The offline copy holds the same packs and no others.
            await page.evaluate(() => navigator.serviceWorker.ready);
            await until(() => page.evaluate(async (files) => {
                const cache = await caches.open('tumbletot-' + (await (await fetch('files.json')).json()).version);
                const keys = (await cache.keys()).map((r) => new URL(r.url).pathname);
                return files.every((f) => keys.some((k) => k.endsWith('/' + f)));
            }, manifest.packs.filter((p) => !p.language || p.language === 'es').map((p) => p.file)), 'the offline copy', 120);
            assert.ok(spanish.every((p) => requests.some((u) => isPack(u, p))), 'every Spanish pack was fetched');
            const served = own.stats.paths.map((f) => own.url + f);
            const stray = [...requests, ...served].filter((u) => foreign.some((p) => isPack(u, p)));
            assert.deepEqual(stray, [], 'no other language\'s pack was asked for');
        } finally {
            await context.close();
            await own.close();
        }
    });

    test('a second visit with the network gone plays from the service worker', async () => {
        const own = await serve(site);  // a server of its own, to be cut
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setViewport({ width: 768, height: 1024, hasTouch: true, isMobile: true });
        await page.goto(own.url + 'index.html');
        await page.evaluate(() => navigator.serviceWorker.ready);
        await until(() => page.evaluate(() => window.tumbletot.language !== undefined), 'the language chosen');
        // Every file of the pack in this build's cache (English here: the pack's
        // own files, no overlay).
        assert.equal(await page.evaluate(() => window.tumbletot.language), '');
        await until(() => page.evaluate(async () => {
            const manifest = await (await fetch('files.json')).json();
            const cache = await caches.open('tumbletot-' + manifest.version);
            const keys = (await cache.keys()).map((r) => new URL(r.url).pathname);
            return manifest.packs.every((p) => keys.some((k) => k.endsWith('/' + p.file)) === !p.language);
        }), 'the pack in the cache', 120);
        await own.close();
        await page.setOfflineMode(true);
        const trace = [];
        page.on('console', (m) => { if (m.text().startsWith('{"t":')) trace.push(JSON.parse(m.text())); });
        await page.goto(own.url + 'index.html?trace=console');
        await until(() => lastScene(trace) === 'HomeLayer', 'the home menu offline', 30);
        await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every file from the cache', 60);
        const state = await page.evaluate(() => ({ loaded: window.tumbletot.filesLoaded, total: window.tumbletot.filesTotal }));
        assert.equal(state.loaded, state.total, 'every pack file came from the cache');
        await page.touchscreen.tap(layout.alphabet.x, layout.alphabet.y);
        await until(() => lastScene(trace) === 'GameSceen1', 'the alphabet offline');
        await until(() => sounds(trace).includes('a.mp3'), 'its first letter');
        const played = trace.find((e) => e.ev === 'audio' && e.file === 'a.mp3');
        assert.equal(played.found, true, 'the letter sound was there');
        await sleep(1500);
        const shot = path.join(work, 'offline-alphabet.png');
        await page.screenshot({ path: shot });
        const share = differingShare(shot, layout.alphabetShot);
        assert.ok(share < 0.03, `${(share * 100).toFixed(1)} % of the learning scene differs from the headless one`);
        await context.close();
    });
});

describe('the page\'s own checks and words', () => {
    const manifest = () => JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
    const readFile = (page, file) => page.evaluate((f) => {
        try { return window.tumbletot.module.FS.readFile(f).length; } catch { return -1; }
    }, file);

    test('the markup lets the browser zoom for accessibility; touch and overscroll are the game\'s', async () => {
        const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
        const viewport = html.match(/<meta name="viewport" content="([^"]*)"/)[1];
        assert.doesNotMatch(viewport, /user-scalable|maximum-scale/);
        const { page } = await homeMenu(server.url + 'index.html?trace=console&sw=off', { touch: true });
        const style = await page.evaluate(() => ['html', 'body', '#canvas'].map((s) => {
            const c = getComputedStyle(document.querySelector(s));
            return [s, c.touchAction, c.overscrollBehaviorY];
        }));
        for (const [selector, touch, overscroll] of style) {
            assert.equal(touch, 'none', `${selector} touch-action`);
            if (selector !== '#canvas') assert.equal(overscroll, 'none', `${selector} overscroll-behavior`);
        }
        await page.close();
    });

    // A first visit as a phone makes it: the page, the service worker and its
    // offline copy together send each file once, from a server with and without
    // validators (ETag, Last-Modified).
    for (const validators of [false, true]) {
        test(`a first visit sends every file once (${validators ? 'with' : 'without'} validators)`, async () => {
            const files = manifest();
            const own = await serve(site, {}, { validators });
            const context = await browser.createBrowserContext();
            try {
                const { page, trace } = await openGame(context, own.url + 'index.html?trace=console', { touch: true });
                await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 40);
                await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every pack', 180);
                const wanted = [...files.page, ...files.program.map(([f]) => f),
                                ...files.packs.filter((p) => !p.language).map((p) => p.file)];
                const missing = () => page.evaluate(async (list) => {
                    const cache = await caches.open('tumbletot-' + (await (await fetch('files.json')).json()).version);
                    const keys = new Set((await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)));
                    return list.filter((f) => !keys.has(f));
                }, wanted);
                await until(async () => (await missing()).length === 0, 'the offline copy', 60)
                    .catch(async (e) => { throw new Error(`${e.message}: ${(await missing()).join(' ')}`); });
                const counts = new Map();
                for (const f of own.stats.sent) counts.set(f, (counts.get(f) || 0) + 1);
                const twice = [...counts].filter(([, n]) => n > 1);
                assert.deepEqual(twice, [], 'files sent more than once');
                assert.equal(counts.get('index.html'), 1);
            } finally {
                await context.close();
                await own.close();
            }
        });
    }

    // The first answer for a pack is damaged (status 200 all the same); the page
    // refuses it, fetches it again and plays with the real one, and the offline
    // copy holds the real one.
    const screensPack = () => manifest().packs[1];
    const plainPack = () => manifest().packs.find((p) => !p.language && p.rank === 1 &&
                                                   !fs.existsSync(path.join(site, p.file + '.br')));
    const damages = [
        { name: 'cut short', pack: screensPack, damage: (b) => b.subarray(0, b.length >> 1) },
        { name: 'junk of the same length', pack: screensPack, damage: (b) => Buffer.alloc(b.length, 0x5a), offline: true },
        { name: 'a captive portal\'s page', pack: screensPack, damage: () => Buffer.from('<html><body>Log in</body></html>') },
        { name: 'a line cut halfway (resumed)', pack: plainPack, cut: true, offline: true },
        { name: 'junk while the game plays (hashed in a worker)', pack: plainPack, damage: (b) => Buffer.alloc(b.length, 0x5a),
          worker: true },
    ];
    for (const c of damages) {
        test(`a pack answered with ${c.name} is refused and fetched again`, async () => {
            const pack = c.pack();
            assert.ok(pack, 'a pack for the case');
            let once = true;
            const first = (f) => { if (f !== pack.file || !once) return false; once = false; return true; };
            const own = await serve(site, {}, {
                damage: (f, body) => (c.damage && first(f) ? c.damage(body) : null),
                cut: (f) => !!c.cut && first(f),
            });
            const context = await browser.createBrowserContext();
            try {
                const { page, trace } = await openGame(context, own.url + 'index.html?trace=console' + (c.offline ? '' : '&sw=off'),
                                                       { touch: true });
                await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 40);
                const sample = pack.files[0];
                const size = fs.statSync(path.join(content, sample)).size;
                await until(async () => (await readFile(page, '/content/' + sample)) === size, `${sample} unpacked`, 60);
                if (c.cut) assert.ok(own.stats.ranges.some((r) => r.startsWith(pack.file + ' ')), 'resumed from what arrived');
                else assert.ok((await page.evaluate(() => window.tumbletot.rejected)).includes(pack.file), 'refused');
                if (c.worker) assert.ok(await page.evaluate(() => window.tumbletot.hashedInWorker) > 0, 'hashed in the worker');
                if (!c.offline) return;
                await until(() => page.evaluate(async (file) => {
                    const cache = await caches.open('tumbletot-' + (await (await fetch('files.json')).json()).version);
                    const kept = await cache.match(file);
                    return kept ? (await kept.arrayBuffer()).byteLength : 0;
                }, pack.file).then((n) => n === pack.size), 'the real pack in the offline copy', 60);
            } finally {
                await context.close();
                await own.close();
            }
        });
    }

    test('?script= plays only a file of this site, within its size; each refusal is said and the game starts', async () => {
        const big = 'wait 1\n'.repeat(Math.ceil((17 << 20) / 7));
        const own = await serve(site, { 'ok.txt': 'wait 1\nscreenshot shot.png\nwait 1\n', 'bad.txt': 'tap here there\n',
                                        'big.txt': big });
        const cases = [
            { script: 'data:text/plain,quit', said: /script refused/, starts: true },
            { script: 'javascript:alert(1)', said: /script refused/, starts: true },
            { script: 'http://example.invalid/s.txt', said: /script refused/, starts: true },
            { script: '//example.invalid/s.txt', said: /script refused/, starts: true },
            { script: '\\\\example.invalid\\s.txt', said: /script refused/, starts: true },
            { script: `http://localhost:${new URL(own.url).port}/ok.txt`, said: /script refused/, starts: true },
            { script: 'missing.txt', said: /not found \(404\)/, starts: true },
            { script: 'big.txt', said: /larger than 16 MiB/, starts: true },
            { script: 'bad.txt', said: /not played: .*line 1/, starts: false },
            { script: 'ok.txt', said: null, starts: true, result: 0 },
        ];
        try {
            for (const c of cases) {
                const context = await browser.createBrowserContext();
                const { page, trace } = await openGame(context, own.url + 'index.html?trace=console&sw=off&script=' +
                                                                encodeURIComponent(c.script));
                if (c.starts) await until(() => page.evaluate(() => window.tumbletot.started), `the game started (${c.script})`, 40);
                else await until(() => page.evaluate(() => window.tumbletot.scriptResult !== null), `the script's end (${c.script})`, 40);
                const seen = await page.evaluate(() => ({ said: window.tumbletot.messages, shown: !document.getElementById('message').hidden }));
                if (c.said) {
                    assert.ok(seen.shown && seen.said.some((m) => c.said.test(m)), `${c.script}: ${JSON.stringify(seen.said)}`);
                } else {
                    await until(() => page.evaluate(() => window.tumbletot.scriptResult === 0), 'the script done', 30);
                    // The run's output stays out of the saved storage.
                    const stored = await page.evaluate(() => new Promise((resolve) => {
                        const request = indexedDB.open('/data');
                        request.onsuccess = () => {
                            const db = request.result;
                            if (!db.objectStoreNames.contains('FILE_DATA')) { resolve([]); return; }
                            const all = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
                            all.onsuccess = () => resolve(all.result);
                        };
                        request.onerror = () => resolve([]);
                    }));
                    assert.deepEqual(stored.filter((k) => String(k).includes('shot')), [], 'no screenshot stored');
                    assert.equal(await page.evaluate(() => window.tumbletot.module.FS.readFile('/out/shot.png').length > 0), true);
                }
                await context.close();
            }
        } finally {
            await own.close();
        }
    });

    test('a stored entry the storage layer cannot compare, or a save that never returns, stops no later save', async () => {
        const context = await browser.createBrowserContext();
        try {
            const { page, trace } = await openGame(context, server.url + 'index.html?trace=console&sw=off', { touch: true });
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 40);
            // An entry as another layer wrote it: a number where a date belongs.
            await page.evaluate(() => new Promise((resolve, reject) => {
                const request = indexedDB.open('/data');
                request.onsuccess = () => {
                    const t = request.result.transaction('FILE_DATA', 'readwrite');
                    t.objectStore('FILE_DATA').put({ timestamp: 12345, mode: 33188, contents: new Uint8Array([1]) }, '/data/old.txt');
                    t.oncomplete = resolve;
                    t.onerror = reject;
                };
            }));
            await page.reload();
            trace.length = 0;
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu again', 40);
            await sleep(300);
            // The first save never returns; the page says so once and saves again.
            await page.evaluate(() => {
                const FS = window.tumbletot.module.FS, real = FS.syncfs;
                FS.syncfs = (populate, done) => { FS.syncfs = real; };
            });
            await page.touchscreen.tap(layout.gear.x, layout.gear.y);
            await until(() => trace.some((e) => e.ev === 'host' && e.args?.[0] === 'Setting Screen'), 'the popup');
            await sleep(300);
            await page.touchscreen.tap(layout.effects.x, layout.effects.y);
            await until(() => trace.some((e) => e.ev === 'store' && e.key === 'effect_sound_key'), 'the switch stored');
            await until(() => page.evaluate(() => window.tumbletot.syncFaults === 1), 'the stuck save given up', 20);
            const saved = page.evaluate(() => new Promise((r) => window.addEventListener('tumbletot-settings-saved', r, { once: true })));
            await page.touchscreen.tap(layout.effects.x, layout.effects.y);  // back on: saved this time
            await Promise.race([saved, sleep(15000).then(() => { throw new Error('not saved'); })]);
            // Listened for before the tap: the save may end before the file is seen here.
            const savedAgain = page.evaluate(() => new Promise((r) => window.addEventListener('tumbletot-settings-saved', r, { once: true })));
            await page.touchscreen.tap(layout.effects.x, layout.effects.y);  // off again
            await until(() => page.evaluate(() => new TextDecoder().decode(window.tumbletot.module.FS.readFile('/data/settings.txt')))
                .then((t) => /effect_sound_key false/.test(t)), 'the file written');
            await Promise.race([savedAgain, sleep(15000).then(() => { throw new Error('not saved again'); })]);
            assert.equal(await page.evaluate(() => window.tumbletot.syncFaults), 1, 'said once');
            await page.reload();
            trace.length = 0;
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu after the reload', 40);
            assert.match(await page.evaluate(() => new TextDecoder().decode(window.tumbletot.module.FS.readFile('/data/settings.txt'))),
                         /effect_sound_key false/);
        } finally {
            await context.close();
        }
    });

    test('in Spanish the gate and the goodbye card speak Spanish; the gate locks for longer after each few wrong answers', async () => {
        const context = await browser.createBrowserContext();
        try {
            const { page, trace } = await openGame(context, server.url + 'index.html?trace=console&sw=off&lang=es', { touch: true });
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 40);
            assert.equal(await page.$eval('.note', (e) => e.textContent), 'Cargando...');
            await page.touchscreen.tap(layout.gear.x, layout.gear.y);
            await until(() => trace.some((e) => e.ev === 'host' && e.args?.[0] === 'Setting Screen'), 'the popup');
            await sleep(300);
            await page.touchscreen.tap(layout.rateUs.x, layout.rateUs.y);
            await page.waitForSelector('#gate:not([hidden])');
            assert.equal(await page.$eval('#gate-title', (e) => e.textContent), 'Para adultos');
            assert.match(await page.$eval('#gate-question', (e) => e.textContent), /^¿Cuánto es \d+ \+ \d+\?$/);
            assert.equal(await page.$eval('#gate-cancel', (e) => e.textContent), 'Cancelar');
            await page.evaluate(() => { const real = Date.now; window.offset = 0; Date.now = () => real() + window.offset; });
            const wrongThrice = async () => {
                for (let i = 0; i < 3; i++) {
                    await page.$eval('#gate-answer', (e) => { e.value = '1'; });
                    await page.$eval('#gate form', (f) => f.requestSubmit());
                }
            };
            for (const seconds of [30, 60]) {
                await wrongThrice();
                const lock = await page.evaluate(() => ({ text: document.getElementById('gate-locked').textContent,
                                                          disabled: document.getElementById('gate-answer').disabled }));
                assert.equal(lock.text, `Demasiadas respuestas incorrectas. Espera ${seconds} segundos.`);
                assert.ok(lock.disabled);
                // A right answer while locked opens nothing.
                const sum = await page.$eval('#gate-question', (e) => e.textContent.match(/(\d+) \+ (\d+)/).slice(1).map(Number));
                await page.$eval('#gate-answer', (e, v) => { e.disabled = false; e.value = v; }, String(sum[0] + sum[1]));
                await page.$eval('#gate form', (f) => f.requestSubmit());
                assert.deepEqual(await page.evaluate(() => window.tumbletot.opened), []);
                await page.evaluate((s) => { window.offset += (s + 1) * 1000; }, seconds);
                await until(() => page.$eval('#gate-locked', (e) => e.hidden), 'the lock over', 5);
            }
            await page.click('#gate-cancel');
            // Back from the menu, then from the welcome scene: the goodbye card.
            await page.keyboard.press('Escape');
            await until(() => lastScene(trace) === 'WelcomeSceen', 'the welcome scene');
            await sleep(500);
            await page.keyboard.press('Escape');
            await page.waitForSelector('#ended:not([hidden])', { timeout: 10000 });
            assert.equal(await page.$eval('#ended .title', (e) => e.textContent), '¡Adiós!');
            assert.equal(await page.$eval('#again', (e) => e.textContent), 'Jugar otra vez');
        } finally {
            await context.close();
        }
    });

    test('the about page lists the languages in their own names; the choice wins over the browser\'s', async () => {
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            await page.goto(server.url + 'about.html');
            await page.waitForSelector('#languages button');
            const names = await page.$$eval('#languages button', (b) => b.map((e) => e.textContent));
            for (const name of ['English', 'Español', 'Français', 'Deutsch', 'हिन्दी']) assert.ok(names.includes(name), name);
            const [spanish] = await page.$$('#languages button[data-code="es"]');
            await spanish.click();
            assert.equal(await page.$eval('h1', (e) => e.textContent), 'Acerca de Tumbletot');
            const trace = [];
            page.on('console', (m) => { if (m.text().startsWith('{"t":')) trace.push(JSON.parse(m.text())); });
            await page.goto(server.url + 'index.html?trace=console&sw=off');  // the browser says English
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 40);
            assert.equal(await page.evaluate(() => window.tumbletot.language), 'es');
            assert.equal(await page.evaluate(() => document.documentElement.lang), 'es');
        } finally {
            await context.close();
        }
    });

    test('a hidden page plays nothing and its sound goes on when it is shown', async () => {
        // A profile of its own: an earlier test stored the effects switched off.
        const context = await browser.createBrowserContext();
        const { page, trace } = await openGame(context, server.url + 'index.html?trace=console&sw=off', { touch: true });
        await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 40);
        await sleep(300);
        await page.touchscreen.tap(layout.alphabet.x, layout.alphabet.y);  // the first tap allows sound
        await until(() => sounds(trace).includes('a.mp3'), 'the first letter spoken');
        const states = () => page.evaluate(() => window.tumbletot.audioContexts.map((c) => c.state));
        await until(async () => (await states()).every((s) => s === 'running') && (await states()).length > 0, 'sound running');
        const other = await context.newPage();
        await other.bringToFront();
        try {
            await until(() => page.evaluate(() => document.hidden), 'the page hidden');
            await until(async () => (await states()).every((s) => s === 'suspended'), 'every audio context suspended', 5);
            const hiddenAt = trace.length;
            await sleep(2500);
            const played = trace.slice(hiddenAt).filter((e) => e.ev === 'audio' && e.op === 'play');
            assert.deepEqual(played, [], 'nothing played while hidden');
        } finally {
            await other.close();
        }
        await page.bringToFront();
        await until(async () => (await states()).every((s) => s === 'running'), 'sound running again', 5);
        await context.close();
    });

    // Shown again, the game redraws a screen at rest: that frame is the one on
    // screen already, so it is not drawn (nothing for the browser to composite),
    // and the canvas still shows it.
    test('a frame the same as the one on screen is not drawn again, and the screen still shows it', async () => {
        const { page, trace } = await homeMenu(server.url + 'index.html?trace=console&sw=off', { touch: true });
        await page.touchscreen.tap(layout.alphabet.x, layout.alphabet.y);
        await until(() => lastScene(trace) === 'GameSceen1', 'the alphabet');
        const frames = () => page.evaluate(() => ({ ...window.tumbletot.module.tumbletotFrames, recent: undefined }));
        let last = await frames();
        await until(async () => {
            await sleep(500);
            const now = await frames();
            const still = now.drawn === last.drawn;
            last = now;
            return still;
        }, 'the alphabet at rest', 15);
        const other = await browser.newPage();
        await other.bringToFront();
        await until(() => page.evaluate(() => document.hidden), 'the page hidden');
        await other.close();
        await page.bringToFront();
        await until(async () => (await frames()).unchanged > last.unchanged, 'the redraw on showing', 5);
        const after = await frames();
        assert.equal(after.drawn, last.drawn, `the same frame was drawn again: ${JSON.stringify(after)}`);
        const shot = path.join(work, 'unchanged-alphabet.png');
        await page.screenshot({ path: shot });
        const share = differingShare(shot, layout.alphabetShot);
        assert.ok(share < 0.03, `${(share * 100).toFixed(1)} % of the picture kept on screen differs from the headless one`);
        await page.close();
    });
});

describe('the offline copy with a small storage quota', () => {
    test('the service worker installs, keeps what fits, and a second visit uses it', async () => {
        const own = await serve(site);
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            await page.setViewport({ width: 768, height: 1024 });
            const cdp = await page.createCDPSession();
            await cdp.send('Storage.overrideQuotaForOrigin', { origin: own.url.replace(/\/$/, ''), quotaSize: 6 << 20 });
            const trace = [];
            page.on('console', (m) => { if (m.text().startsWith('{"t":')) trace.push(JSON.parse(m.text())); });
            await page.goto(own.url + 'index.html?trace=console');
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 40);
            await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every pack', 180);
            const kept = () => page.evaluate(async () => {
                const registration = await navigator.serviceWorker.getRegistration();
                const cache = await caches.open('tumbletot-' + (await (await fetch('files.json')).json()).version);
                return { active: registration?.active?.state, keys: (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)) };
            });
            await sleep(3000);  // the last fill
            const first = await kept();
            assert.equal(first.active, 'activated', 'installed');
            const files = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
            // Packs against packs: the page's own files, the program and the licences are kept too.
            const english = files.packs.filter((p) => !p.language).map((p) => p.file);
            const packsKept = first.keys.filter((k) => english.includes(k));
            assert.ok(packsKept.length > 0, `some pack kept: ${JSON.stringify(first.keys)}`);
            assert.ok(packsKept.length < english.length, `not everything fits: ${packsKept.length} of ${english.length} packs`);
            own.stats.sent.length = 0;
            trace.length = 0;
            await page.reload();
            await until(() => lastScene(trace) === 'HomeLayer', 'the home menu on the second visit', 40);
            await until(() => page.evaluate(() => window.tumbletot.allFiles === true), 'every pack again', 180);
            // What was kept is used: none of it crossed the network again.
            const again = own.stats.sent.filter((f) => first.keys.includes(f));
            assert.deepEqual(again, [], 'kept files fetched again');
            assert.equal((await kept()).active, 'activated');
        } finally {
            await context.close();
            await own.close();
        }
    });
});
