// Writes the static site: the page, the program, the content pack and the list
// the page and the service worker read (files.json).
//
//   node web/build-site.mjs --page web --program DIR --pack DIR --first DIR --out DIR
//
// --first holds what a headless run of the first screens left: splash.json,
// home.json and welcome.json (scene dumps) and trace.jsonl. The pictures the
// splash shows (and the fonts) are fetched before the game starts; the rest
// of the home and welcome screens' files next; then everything else.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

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

export function buildSite(o) {
    const packFiles = walk(o.pack);
    const gameFiles = packFiles.filter((f) => !f.startsWith('LICENSES/') && f !== 'MANIFEST.tsv');
    const byBase = new Map();
    for (const f of gameFiles) {
        const base = path.posix.basename(f);
        if (!byBase.has(base)) byBase.set(base, []);
        byBase.get(base).push(f);
    }
    const resolve = (names) => [...names].flatMap((n) => byBase.get(n) || []);

    const splash = new Set(resolve(dumpNames(path.join(o.first, 'splash.json'))));
    for (const f of gameFiles) if (f.startsWith('fonts/')) splash.add(f);
    const screens = new Set([
        ...resolve(dumpNames(path.join(o.first, 'home.json'))),
        ...resolve(dumpNames(path.join(o.first, 'welcome.json'))),
        ...resolve(traceSounds(path.join(o.first, 'trace.jsonl'))),
        ...gameFiles.filter((f) => f.startsWith('setting/') || f.startsWith('img/themes/')),
    ]);
    for (const f of splash) screens.delete(f);
    const rest = gameFiles.filter((f) => !splash.has(f) && !screens.has(f));

    fs.rmSync(o.out, { recursive: true, force: true });
    fs.mkdirSync(o.out, { recursive: true });
    const copy = (from, to) => {
        fs.mkdirSync(path.dirname(to), { recursive: true });
        fs.copyFileSync(from, to);
    };
    const hash = createHash('sha256');
    const size = (f) => fs.statSync(path.join(o.pack, f)).size;
    for (const f of packFiles) {
        copy(path.join(o.pack, f), path.join(o.out, 'content', f));
        hash.update(f).update(fs.readFileSync(path.join(o.pack, f)));
    }
    for (const f of ['tumbletot.js', 'tumbletot.wasm']) {
        copy(path.join(o.program, f), path.join(o.out, f));
        hash.update(f).update(fs.readFileSync(path.join(o.program, f)));
    }
    const pageFiles = walk(o.page).filter((f) => !f.endsWith('.mjs') && !f.startsWith('test/'));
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
    const list = (files) => files.map((f) => [f, size(f)]);
    const manifest = {
        version,
        program: [['tumbletot.js', fs.statSync(path.join(o.out, 'tumbletot.js')).size],
                  ['tumbletot.wasm', fs.statSync(path.join(o.out, 'tumbletot.wasm')).size]],
        first: list([...splash].sort()),
        screens: list([...screens].sort()),
        rest: list(rest),
        // Kept offline with the rest, never read by the game.
        other: packFiles.filter((f) => !gameFiles.includes(f)),
        page: [...pageFiles.filter((f) => f !== 'sw.js'), ...iconFiles.map((f) => 'icons/' + f)],
    };
    fs.writeFileSync(path.join(o.out, 'files.json'), JSON.stringify(manifest));
    return manifest;
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const manifest = buildSite(options(process.argv));
    const total = (l) => l.reduce((s, [, n]) => s + n, 0);
    console.log(`site ${manifest.version}: ${manifest.first.length} files first (${total(manifest.first)} bytes), ` +
                `${manifest.screens.length} for the first screens, ${manifest.rest.length} more`);
}
