// Writes the static site: the page, the program, the content pack and the list
// the page and the service worker read (files.json).
//
//   node web/build-site.mjs --page web/page --program DIR --pack DIR --first DIR --out DIR [--texts DIR]
//
// --first holds what a headless run of the first screens left: splash.json,
// home.json and welcome.json (scene dumps) and trace.jsonl. The files the
// splash shows are fetched before the game starts; the rest of the home and
// welcome screens' files and the fonts next (text whose font arrives late is
// drawn when it comes); then everything else, in the order of the home menu.
// --texts (content-src/lang) gives the page's own words in every language.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

function options(argv) {
    const out = {};
    for (let i = 2; i < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
    for (const need of ['page', 'program', 'pack', 'first', 'out'])
        if (!out[need]) throw new Error(`missing --${need}`);
    return out;
}

function walk(root, relative = '') {
    const found = [];
    for (const entry of fs.readdirSync(path.join(root, relative), { withFileTypes: true })) {
        if (entry.name.startsWith('.')) continue;  // the content tool's own state
        const name = relative ? `${relative}/${entry.name}` : entry.name;
        if (entry.isDirectory()) found.push(...walk(root, name));
        else if (entry.isFile()) found.push(name);
    }
    return found.sort();
}

// Every "image" and "font" named in a scene dump.
function dumpNames(file) {
    const names = new Set();
    const visit = (node) => {
        if (typeof node.image === 'string') names.add(node.image);
        if (typeof node.font === 'string') names.add(node.font);
        (node.children || []).forEach(visit);
    };
    visit(JSON.parse(fs.readFileSync(file, 'utf8')));
    return names;
}

function traceSounds(file) {
    const names = new Set();
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
        if (!line.trim()) continue;
        const event = JSON.parse(line);
        if (event.ev === 'audio' && typeof event.file === 'string') names.add(event.file);
    }
    return names;
}

// How soon a child is likely to need a pack's files: what the menus show and
// say first (the overlay's own icons and popup, praise), then the themes in
// the home menu's order, pictures and sounds of one theme together.
const themeOrder = [/alphabet/, /number/, /colou?r/, /animal/, /vechical|vehicle/, /shape/, /fruit/, /body/,
                    /month|calander/, /days/, /vegetable/, /flower/];
function rank(file) {
    const folder = path.posix.dirname(file.replace(/^lang\/[^/]+\//, ''));
    if (folder === '.' || /themes|setting|good job|bad job/.test(folder)) return 0;
    const at = themeOrder.findIndex((r) => r.test(folder));
    return at < 0 ? themeOrder.length + 1 : at + 1;
}

export function buildSite(o) {
    const packFiles = walk(o.pack);
    const gameFiles = packFiles.filter((f) => !f.startsWith('LICENSES/') && f !== 'MANIFEST.tsv');
    // A language overlay (lang/CODE/...) travels in packs of its own, so a page
    // fetches only the one it speaks; the first screens are the pack's own files.
    const languageOf = (f) => (f.match(/^lang\/([^/]+)\//) || [])[1];
    const byBase = new Map();
    for (const f of gameFiles) {
        if (languageOf(f)) continue;
        const base = path.posix.basename(f);
        if (!byBase.has(base)) byBase.set(base, []);
        byBase.get(base).push(f);
    }
    const resolve = (names) => [...names].flatMap((n) => byBase.get(n) || []);

    const splash = new Set(resolve(dumpNames(path.join(o.first, 'splash.json'))));
    // The home menu's pictures, sounds and fonts, then the welcome scene's and
    // the settings popup's: the home menu is complete as soon as it can be.
    const screens = new Set([
        ...gameFiles.filter((f) => f.startsWith('fonts/')),
        ...resolve(dumpNames(path.join(o.first, 'home.json'))),
        ...resolve(traceSounds(path.join(o.first, 'trace.jsonl'))),
    ]);
    const welcome = new Set([
        ...resolve(dumpNames(path.join(o.first, 'welcome.json'))),
        ...gameFiles.filter((f) => f.startsWith('setting/') || f.startsWith('img/themes/')),
    ]);
    for (const f of splash) { screens.delete(f); welcome.delete(f); }
    for (const f of screens) welcome.delete(f);
    const rest = gameFiles.filter((f) => !splash.has(f) && !screens.has(f) && !welcome.has(f));

    fs.rmSync(o.out, { recursive: true, force: true });
    fs.mkdirSync(path.join(o.out, 'packs'), { recursive: true });
    const copy = (from, to) => {
        fs.mkdirSync(path.dirname(to), { recursive: true });
        fs.copyFileSync(from, to);
    };
    const hash = createHash('sha256');
    const read = (f) => fs.readFileSync(path.join(o.pack, f));

    // Few requests instead of hundreds: the files travel in packs, one or more
    // per folder, in the order the game needs them.
    const groups = [['first', [...splash].sort()], ['screens', [...screens].sort()], ['welcome', [...welcome].sort()]];
    const byFolder = new Map();
    for (const f of rest) {
        const folder = path.posix.dirname(f);
        if (!byFolder.has(folder)) byFolder.set(folder, []);
        byFolder.get(folder).push(f);
    }
    const packLimit = 1 << 20;
    for (const [folder, files] of byFolder) {
        let part = [], bytes = 0, n = 0;
        const flush = () => {
            if (part.length) groups.push([`${folder.replace(/[^A-Za-z0-9]+/g, '-')}-${++n}`, part]);
            part = [];
            bytes = 0;
        };
        for (const f of files) {
            const size = fs.statSync(path.join(o.pack, f)).size;
            if (bytes + size > packLimit) flush();
            part.push(f);
            bytes += size;
        }
        flush();
    }
    const packs = [];
    for (const [name, files] of groups) {
        const index = files.map((f) => [f, fs.statSync(path.join(o.pack, f)).size]);
        const header = Buffer.from(JSON.stringify(index));
        const head = Buffer.alloc(8);
        head.write('TTPK', 0, 'ascii');
        head.writeUInt32LE(header.length, 4);
        const body = Buffer.concat([head, header, ...files.map(read)]);
        const file = `packs/${name}.pack`;
        fs.writeFileSync(path.join(o.out, file), body);
        hash.update(file).update(body);
        // The page and the service worker check each pack against these before using it.
        const pack = { file, size: body.length, sha256: createHash('sha256').update(body).digest('hex'),
                       files: index.map(([f]) => f) };
        const language = languageOf(files[0]);
        if (language) {
            pack.language = language;
            // The overlay's own table is read once, as the game starts.
            if (files.every((f) => path.posix.dirname(f) === `lang/${language}`)) pack.beforeStart = true;
        }
        pack.rank = rank(files[0]);
        packs.push(pack);
    }
    const other = packFiles.filter((f) => !gameFiles.includes(f));
    for (const f of other) copy(path.join(o.pack, f), path.join(o.out, 'content', f));
    for (const f of ['tumbletot.js', 'tumbletot.wasm']) {
        copy(path.join(o.program, f), path.join(o.out, f));
        hash.update(f).update(fs.readFileSync(path.join(o.program, f)));
    }
    const pageFiles = walk(o.page);
    const iconFiles = o.icons ? walk(o.icons) : [];
    for (const f of pageFiles) hash.update(f).update(fs.readFileSync(path.join(o.page, f)));
    for (const f of iconFiles) {
        copy(path.join(o.icons, f), path.join(o.out, 'icons', f));
        hash.update(f).update(fs.readFileSync(path.join(o.icons, f)));
    }
    const version = hash.digest('hex').slice(0, 16);

    for (const f of pageFiles) {
        const from = path.join(o.page, f), to = path.join(o.out, f);
        if (f === 'sw.js' || f === 'index.html') {
            fs.mkdirSync(path.dirname(to), { recursive: true });
            fs.writeFileSync(to, fs.readFileSync(from, 'utf8').replaceAll('@VERSION@', version));
        } else {
            copy(from, to);
        }
    }
    const manifest = {
        version,
        program: [['tumbletot.js', fs.statSync(path.join(o.out, 'tumbletot.js')).size],
                  ['tumbletot.wasm', fs.statSync(path.join(o.out, 'tumbletot.wasm')).size]],
        // packs[0] before the game starts, packs[1] right after, the rest in the
        // background; a pack with a "language" belongs to that overlay alone.
        packs,
        files: gameFiles.length,
        // The overlays the packs hold; a page fetches the packs of one of them at most.
        languages: [...new Set(gameFiles.map(languageOf).filter(Boolean))].sort(),
        // Kept offline with the rest, never read by the game.
        other: other.map((f) => 'content/' + f.split('/').map(encodeURIComponent).join('/')),
        page: [...pageFiles.filter((f) => f !== 'sw.js'), ...iconFiles.map((f) => 'icons/' + f)],
    };
    if (o.texts) {
        // The loading bar's word before the first frame; the rest of the page's
        // words in a file of their own, read after it.
        const { texts, names } = pageTexts(o.texts, manifest.languages);
        manifest.loading = Object.fromEntries(Object.entries(texts).map(([code, t]) => [code, t.loading]));
        fs.writeFileSync(path.join(o.out, 'texts.json'), JSON.stringify({ texts, names }));
        manifest.page.push('texts.json');
    }
    fs.writeFileSync(path.join(o.out, 'files.json'), JSON.stringify(manifest));
    manifest.compressed = precompress(o.out);
    return manifest;
}

// The page's words (the loading bar, the gate, the goodbye card, the about page):
// "loading" and the "page." phrases of each language, and each language's own name.
function readPhrases(file) {
    const out = {};
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
        if (!line || line.startsWith('#')) continue;
        const [key, text] = line.split('\t');
        if (key === 'loading' || key.startsWith('page.')) out[key] = text;
    }
    return out;
}
export function pageTexts(dir, languages) {
    const texts = { '': readPhrases(path.join(dir, 'phrases-en.tsv')) };
    const names = { '': 'English' };
    for (const code of languages) {
        const folder = path.join(dir, code);
        if (!fs.existsSync(path.join(folder, 'phrases.tsv'))) continue;
        texts[code] = readPhrases(path.join(folder, 'phrases.tsv'));
        for (const line of fs.readFileSync(path.join(folder, 'language.tsv'), 'utf8').split('\n')) {
            const [key, value] = line.split('\t');
            if (key === 'name' && value) names[code] = value;
        }
    }
    return { texts, names };
}

// Static hosts send a file compressed when a copy sits beside it (FILE.gz,
// FILE.br) and the browser accepts that encoding. Copies are written only
// where they save a tenth or more: pictures and sounds are compressed already.
// What the first frame waits for gets the smallest copies; the packs that come
// later quicker ones (the smallest take minutes over all the sounds).
export const beforeFirstFrame = ['index.html', 'page.css', 'page.js', 'files.json', 'host.json',
                                 'tumbletot.js', 'tumbletot.wasm', 'packs/first.pack'];
export function precompress(root) {
    let written = 0;
    for (const f of walk(root)) {
        if (f.endsWith('.gz') || f.endsWith('.br')) continue;
        const full = path.join(root, f);
        const body = fs.readFileSync(full);
        if (body.length < 1024) continue;
        if (zlib.gzipSync(body, { level: 1 }).length > 0.9 * body.length) continue;
        const best = beforeFirstFrame.includes(f) || !f.startsWith('packs/');
        fs.writeFileSync(full + '.gz', zlib.gzipSync(body, { level: best ? 9 : 6 }));
        fs.writeFileSync(full + '.br', zlib.brotliCompressSync(body, {
            params: { [zlib.constants.BROTLI_PARAM_QUALITY]: best ? 11 : 5,
                      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length },
        }));
        written++;
    }
    return written;
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const manifest = buildSite(options(process.argv));
    const [first, screens] = manifest.packs;
    console.log(`site ${manifest.version}: ${manifest.files} files in ${manifest.packs.length} packs; ` +
                `${first.files.length} first (${first.size} bytes), ${screens.files.length} for the first screens; ` +
                `${manifest.compressed} files also compressed (.gz, .br)`);
}
