// Shared helpers of the browser tests and benchmarks: a static server on
// 127.0.0.1 for the built site, and Debian's chromium started headless.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';

export { PredefinedNetworkConditions };

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.css': 'text/css', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm', '.png': 'image/png', '.jpg': 'image/jpeg', '.mp3': 'audio/mpeg',
    '.wav': 'audio/wav', '.ttf': 'font/ttf', '.txt': 'text/plain; charset=utf-8', '.tsv': 'text/plain',
};

// Serves `root` read-only; `requests` counts what was asked for (bytes sent too).
// As static hosts do, a FILE.br or FILE.gz beside a file is sent in its place,
// with its Content-Encoding, to a browser that accepts it (`compressed: false`
// sends the files as they are). `hold(path)` may return a promise: that
// file's answer waits for it (content that arrives late).
// `validators: true` sends ETag and Last-Modified and answers a matching
// revalidation with 304, as static hosts do. `damage(path, body)` may return
// other bytes to send with status 200 (a cut or junk answer); `cut(path)` true
// closes the connection halfway through the body. A Range request gets the
// file as it is, from that byte (206).
export async function serve(root, extra = {}, { compressed = true, hold = () => null, validators = false,
                                               damage = () => null, cut = () => false } = {}) {
    const stats = { requests: 0, bytes: 0, paths: [], ranges: [], sent: [] };  // sent: each 200 answer's path
    const server = http.createServer(async (req, res) => {
        stats.requests++;
        let file;
        try {
            const url = new URL(req.url, 'http://127.0.0.1');
            const relative = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
            stats.paths.push(relative);
            const wait = hold(relative);
            if (wait) await wait;
            if (extra[relative] !== undefined) {
                res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8' });
                res.end(extra[relative]);
                return;
            }
            file = path.resolve(root, relative);
            if (!file.startsWith(path.resolve(root) + path.sep)) throw new Error('outside');
            if (fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
            const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding' };
            const range = /^bytes=(\d+)-$/.exec(String(req.headers.range || ''));
            if (range) {
                const whole = fs.readFileSync(file);
                const from = Number(range[1]);
                stats.ranges.push(`${relative} ${from}`);
                const part = whole.subarray(from);
                stats.bytes += part.length;
                res.writeHead(206, { ...headers, 'Content-Range': `bytes ${from}-${whole.length - 1}/${whole.length}` });
                res.end(part);
                return;
            }
            const accepted = String(req.headers['accept-encoding'] || '').split(',').map((e) => e.trim().split(';')[0]);
            let sent = file;
            for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
                if (compressed && accepted.includes(encoding) && fs.existsSync(file + suffix)) {
                    sent = file + suffix;
                    headers['Content-Encoding'] = encoding;
                    break;
                }
            }
            let body = fs.readFileSync(sent);
            if (validators) {
                const stat = fs.statSync(sent);
                headers.ETag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
                headers['Last-Modified'] = stat.mtime.toUTCString();
                if (req.headers['if-none-match'] === headers.ETag) {
                    res.writeHead(304, headers);
                    res.end();
                    return;
                }
            }
            const damaged = damage(relative, body);
            if (damaged) {
                body = damaged;
                delete headers['Content-Encoding'];
            }
            if (cut(relative)) {
                headers['Content-Length'] = String(body.length);
                res.writeHead(200, headers);
                res.write(body.subarray(0, body.length >> 1));
                stats.bytes += body.length >> 1;
                setTimeout(() => res.destroy(), 500);
                return;
            }
            stats.bytes += body.length;
            stats.sent.push(relative);
            res.writeHead(200, headers);
            res.end(body);
        } catch {
            res.writeHead(404);
            res.end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}/`,
        stats,
        close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
    };
}

export function chromiumPath() {
    if (process.env.TUMBLETOT_CHROMIUM) return process.env.TUMBLETOT_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch { /* next */ }
    }
    throw new Error('no chromium on PATH (set TUMBLETOT_CHROMIUM)');
}

export async function launch(extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbletot-chromium-'));
    const args = ['--headless=new', '--enable-unsafe-swiftshader', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--no-first-run',
                  `--user-data-dir=${profile}`, ...extraArgs];
    // Sound without a gesture, unless the caller sets a policy of its own.
    if (!extraArgs.some((a) => a.startsWith('--autoplay-policy='))) args.push('--autoplay-policy=no-user-gesture-required');
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
                                             defaultViewport: null, userDataDir: profile });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return browser;
}

// A page whose console lines are collected; trace lines parsed as they come.
// `requests`, when given, receives the address of every request the page makes;
// `scale` is the device's pixels per CSS pixel; `init` runs in the page before its scripts.
export async function openGame(browser, url, { width = 768, height = 1024, touch = false, requests = null,
                                               scale = 1, init = null } = {}) {
    const page = await browser.newPage();
    await page.setViewport({ width, height, hasTouch: touch, isMobile: touch, deviceScaleFactor: scale });
    if (init) await page.evaluateOnNewDocument(init);
    if (requests) page.on('request', (request) => requests.push(request.url()));
    const lines = [];
    const trace = [];
    page.on('console', (message) => {
        const text = message.text();
        lines.push(text);
        if (text.startsWith('{"t":')) {
            try { trace.push(JSON.parse(text)); } catch { /* not a trace line */ }
        }
    });
    page.on('pageerror', (error) => lines.push('pageerror: ' + error.message));
    await page.goto(url);
    return { page, lines, trace };
}

export async function until(check, what, seconds = 30) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await new Promise((r) => setTimeout(r, 50));
    }
}
