// Keeps the files of this build the page plays with, so a later visit plays
// with no network. Nothing is fetched for the cache alone while the page
// loads: each answer the page gets through here is kept, and once the home
// menu is complete the page asks for the rest of its own files (the page, the
// program, what it fetched before this worker took over), which come from
// the browser's cache where the page already fetched them, so no file crosses
// the network twice. A pack is kept only when its length and SHA-256 are
// those of files.json. One cache per build: a new build fills its own and,
// once it takes over, the old ones are dropped. A full storage quota stops
// the keeping, never the install; what was kept is used and the rest is
// fetched again on the next visit.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'tumbletot-' + VERSION;
const scope = new URL(self.registration ? self.registration.scope : self.location.href);

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys())
            if (name.startsWith('tumbletot-') && name !== CACHE) await caches.delete(name);
        await self.clients.claim();
    })());
});

// files.json of this build: from the browser's cache if the page has it.
let manifestPromise = null;
function manifest() {
    if (!manifestPromise) {
        manifestPromise = (async () => {
            for (const mode of ['force-cache', 'no-cache']) {
                const response = await fetch(new URL('files.json', scope), { cache: mode });
                if (!response.ok) continue;
                const body = await response.clone().json();
                if (body.version === VERSION) {
                    await keep(new URL('files.json', scope).href, response);
                    return body;
                }
            }
            throw new Error('files.json belongs to another build');
        })();
        manifestPromise.catch(() => { manifestPromise = null; });
    }
    return manifestPromise;
}

const relative = (url) => new URL(url).pathname.slice(scope.pathname.length);
const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

let quotaFull = false;
async function keep(key, response) {
    if (quotaFull) return false;
    try {
        await (await caches.open(CACHE)).put(key, response);
        return true;
    } catch (error) {
        if (error && error.name === 'QuotaExceededError') {
            quotaFull = true;  // said once; the rest stays on the network this visit
            console.warn('offline copy: the storage quota is full; the rest is fetched on the next visit');
        }
        return false;
    }
}

// A pack's answer is kept only when it is the pack files.json names.
async function keepChecked(key, response) {
    const name = relative(key);
    if (!name.startsWith('packs/')) return keep(key, response);
    const pack = (await manifest()).packs.find((p) => p.file === name);
    if (!pack) return false;
    const bytes = await response.arrayBuffer();
    if (bytes.byteLength !== pack.size) return false;
    if (pack.sha256 && hex(await crypto.subtle.digest('SHA-256', bytes)) !== pack.sha256) return false;
    return keep(key, new Response(bytes, { headers: response.headers }));
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    // Resumed downloads (Range) go to the network as they are.
    if (request.method !== 'GET' || url.origin !== self.location.origin || request.headers.has('range')) return;
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        // A page retrying a pack that failed its check asks past every cache.
        if (request.cache !== 'reload' && request.cache !== 'no-store') {
            const hit = await cache.match(url.pathname.endsWith('/') ? new URL('index.html', url).href : request,
                                          { ignoreSearch: true });
            if (hit) return hit;
        }
        const response = await fetch(request);
        if (response.ok && response.status === 200 && response.type === 'basic' && request.cache !== 'no-store') {
            // The address without its parameters; the folder's own address is its index.html.
            const key = url.pathname.endsWith('/') ? new URL('index.html', url).href : url.origin + url.pathname;
            event.waitUntil(keepChecked(key, response.clone()).catch(() => {}));
        }
        return response;
    })());
});

// The page's files the cache lacks, from the browser's own cache first.
async function fillIn(clientUrls, packs) {
    const files = await manifest();
    const cache = await caches.open(CACHE);
    const known = new Set(files.packs.map((p) => p.file));
    const wanted = [...files.page, ...files.program.map(([f]) => f),
                    ...(Array.isArray(packs) ? packs : []).filter((f) => known.has(f)), ...files.other];
    for (const file of wanted) {
        if (quotaFull) return;
        const key = new URL(file, scope).href;
        if (await cache.match(key)) continue;
        // index.html came as the page's own address (with its parameters).
        const from = file === 'index.html' ? clientUrls.find((u) => relative(u).startsWith('index.html') || relative(u) === '') || key : key;
        try {
            let response = await fetch(from, { cache: 'force-cache' });
            if (response.ok && !(await keepChecked(key, response))) {
                if (quotaFull) return;
                response = await fetch(key, { cache: 'reload' });  // a damaged copy in the browser's cache
                if (response.ok) await keepChecked(key, response);
            }
        } catch (_) {
            // Offline or cut: the next visit tries again.
        }
    }
}

self.addEventListener('message', (event) => {
    if (!event.data || !event.data.fill) return;
    event.waitUntil((async () => {
        const clientUrls = (await self.clients.matchAll({ type: 'window' })).map((c) => c.url);
        await fillIn(clientUrls, event.data.packs);
    })().catch((error) => console.warn('offline copy:', String(error))));
});
