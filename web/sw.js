// Keeps every file of this build the page plays with (the page, the program,
// the content pack's own files and the overlay of the language the page chose,
// "sw.js?lang=CODE") so a second visit plays with no network. One cache per
// build: a new build fills its own cache and, once it takes over, the old ones
// are dropped.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'tumbletot-' + VERSION;
const LANGUAGE = new URL(self.location.href).searchParams.get('lang') || '';

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const manifest = await (await fetch('files.json', { cache: 'no-cache' })).json();
        if (manifest.version !== VERSION) throw new Error('files.json belongs to another build');
        const cache = await caches.open(CACHE);
        const urls = ['./', 'files.json', ...manifest.page, ...manifest.program.map(([f]) => f),
                      ...manifest.packs.filter((p) => !p.language || p.language === LANGUAGE).map((p) => p.file),
                      ...manifest.other];
        // A few at a time: a phone on a slow line should not open hundreds of requests.
        for (let i = 0; i < urls.length; i += 8) {
            const batch = urls.slice(i, i + 8);
            const missing = [];
            for (const url of batch) if (!(await cache.match(url))) missing.push(url);
            await cache.addAll(missing);
        }
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys())
            if (name.startsWith('tumbletot-') && name !== CACHE) await caches.delete(name);
        await self.clients.claim();
    })());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        const hit = await cache.match(request, { ignoreSearch: true });
        if (hit) return hit;
        const response = await fetch(request);
        if (response.ok && response.type === 'basic') cache.put(request, response.clone());
        return response;
    })());
});
