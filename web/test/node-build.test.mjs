// The headless script suite (tests/scripts) played by the WebAssembly build
// under node and by the native player, over the same content pack: the trace
// and the dumps must be the same bytes, and the screenshots the same pictures
// but for rounding: Debian's SDL blends and scales with SIMD code that the
// WebAssembly build does not have, and the two differ by up to about 6 levels of 255
// at the edges of scaled pictures.
//
//   node --test web/test/node-build.test.mjs    (after bash scripts/web.sh)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = process.env.TUMBLETOT_BUILD || path.join(root, 'build');
const webBuild = process.env.TUMBLETOT_WEB_BUILD || path.join(root, 'build-web');
const nativePlayer = path.join(build, 'player/tumbletot');
const nodePlayer = path.join(webBuild, 'cmake/tumbletot-node.js');
const content = path.join(build, 'content');
const scripts = path.join(root, 'tests/scripts');

// Both players in a folder of their own, with the same relative names, so that
// nothing but the build can tell their outputs apart.
function play(command, args, script, dir) {
    fs.mkdirSync(dir, { recursive: true });
    fs.copyFileSync(script, path.join(dir, 'script.txt'));
    execFileSync(command, [...args, '--headless', '--content', content, '--data', 'data',
                           '--script', 'script.txt', '--trace', 'trace.jsonl', ...seedOf(script)],
                 { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'], timeout: 240000 });
    const outputs = {};
    const visit = (relative) => {
        for (const entry of fs.readdirSync(path.join(dir, relative), { withFileTypes: true })) {
            const name = path.join(relative, entry.name);
            if (entry.isDirectory()) { if (name !== 'data') visit(name); }
            else if (name !== 'script.txt') outputs[name] = fs.readFileSync(path.join(dir, name));
        }
    };
    visit('');
    return outputs;
}

// The largest difference of any pixel's channel between two pictures (0..1);
// pictures of different sizes differ by 1.
function largestDifference(a, b) {
    try {
        execFileSync('compare', ['-metric', 'PAE', a, b, 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
        return 0;
    } catch (e) {
        const match = String(e.stderr).match(/\(([0-9.e-]+)\)/);
        return match ? Number(match[1]) : 1;
    }
}

// A script says in its comments which seed it was written for ("--seed 62").
function seedOf(script) {
    const match = fs.readFileSync(script, 'utf8').match(/^#.*--seed (\d+)/m);
    return match ? ['--seed', match[1]] : [];
}

test('the web build under node plays the script suite as the native player does', () => {
    assert.ok(fs.existsSync(nodePlayer), `no ${nodePlayer}: run bash scripts/web.sh`);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbletot-node-build-'));
    const names = fs.readdirSync(scripts).filter((f) => f.endsWith('.txt')).sort();
    assert.ok(names.length > 0, 'the suite has scripts');
    try {
        for (const name of names) {
            const script = path.join(scripts, name);
            const native = play(nativePlayer, [], script, path.join(work, name, 'native'));
            const web = play(process.execPath, ['--no-experimental-fetch', nodePlayer], script, path.join(work, name, 'web'));
            assert.ok(native['trace.jsonl']?.length > 0, `${name}: the native run wrote a trace`);
            assert.deepEqual(Object.keys(web).sort(), Object.keys(native).sort(), `${name}: the same files`);
            for (const file of Object.keys(native)) {
                if (file.endsWith('.jsonl') || file.endsWith('.json')) {
                    assert.equal(web[file].toString(), native[file].toString(), `${name}: ${file}`);
                } else if (file.endsWith('.png')) {
                    const a = path.join(work, name, 'native', file), b = path.join(work, name, 'web', file);
                    assert.ok(largestDifference(a, b) < 0.03, `${name}: ${file} differs by more than rounding`);
                } else {
                    assert.ok(web[file].equals(native[file]), `${name}: ${file} differs`);
                }
            }
        }
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
});

// --seed is one option with one parser in both builds: a seed beyond 32 bits
// asks the questions its low 32 bits ask (as the native player does), and
// what the native player refuses the web build refuses too.
test('the web build takes and refuses seeds as the native player does', () => {
    assert.ok(fs.existsSync(nodePlayer), `no ${nodePlayer}: run bash scripts/web.sh`);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbletot-node-seed-'));
    try {
        const original = path.join(scripts, 'quiz_animal.txt');
        const [, seed] = seedOf(original);
        assert.ok(seed, 'the script names its seed');
        const script = path.join(work, 'unseeded.txt');
        fs.writeFileSync(script, fs.readFileSync(original, 'utf8').replace(/--seed \d+/g, ''));
        const wide = String(BigInt(seed) + (1n << 32n));
        const native = play(nativePlayer, ['--seed', seed], script, path.join(work, 'native'));
        const web = play(process.execPath, ['--no-experimental-fetch', nodePlayer, '--seed', wide], script,
                         path.join(work, 'web'));
        assert.equal(web['trace.jsonl'].toString(), native['trace.jsonl'].toString());
        for (const bad of ['99999999999999999999', '+5', ' 5']) {
            for (const command of [[nativePlayer], [process.execPath, '--no-experimental-fetch', nodePlayer]]) {
                let status = 0, errors = '';
                try {
                    execFileSync(command[0], [...command.slice(1), '--headless', '--content', content, '--seed', bad],
                                 { cwd: work, stdio: ['ignore', 'ignore', 'pipe'], timeout: 60000 });
                } catch (e) {
                    status = e.status;
                    errors = String(e.stderr);
                }
                assert.equal(status, 2, `${command.at(-1)} --seed '${bad}'`);
                assert.match(errors, /--seed needs a whole number/);
            }
        }
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
});
