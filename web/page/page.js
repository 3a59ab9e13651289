// The page around the game: loading with real progress, content fetched in
// the background and checked before use, input as one finger, Back, tab
// visibility (no sound while hidden), sound after the first tap, stored
// settings in the browser's storage, the parental gate for links, the page's
// words in the game's language, and the automation parameters:
//   ?lang=CODE      the game's language (else the one chosen on the about page,
//                   else the browser's languages, in order)
//   ?trace=console  each trace line as one console message
//   ?script=PATH    also plays that script: a file of this site, in the page's
//                   folder or below it, at most 16 MiB; its run is not saved
//   &seed=N         seeds the quizzes
//   &sw=off         no service worker (tests of the plain-HTTP case)
'use strict';

(function () {
    const params = new URLSearchParams(location.search);
    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const fill = loading.querySelector('.fill');
    const note = loading.querySelector('.note');
    const message = document.getElementById('message');
    const SCRIPT_LIMIT = 16 * 1024 * 1024;
    const LANGUAGE_KEY = 'tumbletot-language';
    const GATE_KEY = 'tumbletot-gate';
    const state = {
        module: null,
        started: false,
        firstFrame: false,
        ended: false,
        filesLoaded: 0,
        filesTotal: 0,
        bytesBeforeStart: 0,
        links: {},
        opened: [],          // addresses the gate let through (tests read this)
        scriptResult: null,
        messages: [],        // what the page said to the grown-up (tests read this)
        rejected: [],        // packs that failed their check
        syncFaults: 0,
        audioContexts: [],   // every Web Audio context the program made
        homeComplete: false,
        hashedInWorker: 0,   // packs whose hash a worker checked
    };
    window.tumbletot = state;

    // --- Sound only while the page is shown. Every Web Audio context the
    // program makes is known here, whichever backend makes it.
    for (const name of ['AudioContext', 'webkitAudioContext']) {
        const Base = window[name];
        if (typeof Base !== 'function') continue;
        const Known = class extends Base {
            constructor(...args) {
                super(...args);
                state.audioContexts.push(this);
                if (document.hidden) this.suspend().catch(() => {});
            }
        };
        try { window[name] = Known; } catch (_) { /* read-only in some browsers: sound then follows the browser */ }
    }
    let unlocked = false;  // a first tap has allowed sound
    function soundFollowsVisibility() {
        for (const context of state.audioContexts) {
            if (context.state === 'closed') continue;
            if (document.hidden) context.suspend().catch(() => {});
            else if (unlocked) context.resume().catch(() => {});
        }
    }

    // --- The page's words, in the game's language (files.json holds them).
    let words = {}, english = {};
    // What the page says before its words have come.
    const fallback = { 'page.gate.sum': 'What is %d + %d?', 'page.gate.locked': 'Too many wrong answers. Please wait %d seconds.',
                       'page.failed': 'Tumbletot could not start:' };
    function text(key, ...numbers) {
        let out = words[key] ?? english[key] ?? fallback[key] ?? '';
        for (const n of numbers) out = out.replace('%d', String(n));
        return out;
    }
    // `all` is texts.json, or files.json's loading words alone before it has come.
    function speak(code, all) {
        english = (all.texts && all.texts['']) || {};
        words = (all.texts && all.texts[code]) || english;
        document.documentElement.lang = code || 'en';
        document.documentElement.dir = /^(ar|fa|he|ur)\b/.test(code) ? 'rtl' : 'ltr';
        for (const element of document.querySelectorAll('[data-text]')) {
            const said = text(element.dataset.text);
            if (said) element.textContent = said;
        }
        if (!state.started) note.textContent = text('loading');
    }
    function tell(what, options = {}) {
        state.messages.push(what);
        console.warn('tumbletot:', what);
        message.querySelector('.text').textContent = what;
        const without = message.querySelector('.without');
        without.hidden = !options.withoutScript;
        message.hidden = false;
    }
    message.querySelector('.close').addEventListener('click', () => { message.hidden = true; });
    message.querySelector('.without').addEventListener('click', () => {
        const url = new URL(location.href);
        url.searchParams.delete('script');
        location.replace(url.href);
    });

    function stored(key) {
        try { return localStorage.getItem(key); } catch (_) { return null; }
    }

    // The language wish as the game reads it: codes, best first, colon-separated.
    // The game decides which of them it has; anything not a language tag is ignored there.
    function languageWish() {
        const asked = params.get('lang');
        if (asked) return asked.slice(0, 256);
        const chosen = stored(LANGUAGE_KEY);
        if (chosen) return chosen.slice(0, 64);
        return (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''])
            .join(':').slice(0, 256);
    }
    // The words shown before the program has chosen: the first wish the site
    // holds, by the whole code or its first part ("es-MX" -> "es").
    function likelyLanguage(wish, languages) {
        for (const raw of wish.split(':')) {
            const code = raw.trim().replace(/_/g, '-').toLowerCase();
            if (!code) continue;
            const primary = code.split('-')[0];
            if (primary === 'en' || code === 'c' || code === 'posix') return '';
            const exact = languages.find((l) => l.toLowerCase() === code);
            if (exact) return exact;
            const near = languages.find((l) => l.toLowerCase().split('-')[0] === primary);
            if (near) return near;
        }
        return '';
    }

    // --- Service worker: offline copies of what this page plays with, where the
    // page is a secure context.
    let worker = null;
    function keepOffline() {
        if (!('serviceWorker' in navigator) || !window.isSecureContext || params.get('sw') === 'off') return;
        navigator.serviceWorker.register('sw.js')
            .then(() => navigator.serviceWorker.ready)
            .then((registration) => { worker = registration.active; fillOffline(); })
            .catch((e) => console.warn('service worker:', e));
    }
    // Once the home menu is complete, and again once every pack has arrived:
    // the service worker keeps the files this visit fetched before it took
    // over (from the browser's cache, not again over the network) and the rest
    // of the page's files.
    const fillsSent = new Set();
    function fillOffline() {
        if (!worker) return;
        for (const [when, packs] of [['home', state.homeComplete], ['all', state.allPacks]]) {
            if (!packs || fillsSent.has(when)) continue;
            fillsSent.add(when);
            worker.postMessage({ fill: true, packs });
        }
    }
    // A download resumed past the service worker is kept for it here.
    function keepForOffline(pack, bytes) {
        if (!worker || !state.version || !window.caches) return;
        caches.open('tumbletot-' + state.version)
            .then((cache) => cache.put(new URL(pack.file, location.href).href, new Response(bytes)))
            .catch(() => {});
    }

    // --- Progress of what must arrive before the game starts.
    let progressDone = 0, progressTotal = 0;  // the total is known once files.json is read
    function showProgress() {
        if (!progressTotal) return;
        const percent = Math.min(100, Math.round((100 * progressDone) / progressTotal));
        fill.style.width = percent + '%';
        loading.setAttribute('aria-valuenow', String(percent));
    }

    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

    // One download of a file, resumed from what arrived when the line is cut
    // (Range), where the server sent the file as it is.
    async function fetchBytes(url, counted, { fresh = false, got = {} } = {}) {
        const parts = [];
        let length = 0;
        for (let resumes = 0; ; resumes++) {
            const headers = length ? { Range: `bytes=${length}-` } : {};
            got.resumed = got.resumed || length > 0;
            const response = await fetch(url, { headers, cache: fresh || length ? 'reload' : 'default' });
            if (length && response.status === 200) {  // the server sent it whole again
                parts.length = 0;
                length = 0;
            } else if (length && response.status !== 206) {
                throw new Error(`${url}: ${response.status}`);
            } else if (!response.ok) {
                throw new Error(`${url}: ${response.status}`);
            }
            const whole = !response.headers.get('Content-Encoding');
            const reader = response.body.getReader();
            try {
                for (;;) {
                    const { done, value } = await reader.read();
                    if (done) break;
                    parts.push(value);
                    length += value.length;
                    if (counted) { progressDone += value.length; showProgress(); }
                }
                break;
            } catch (error) {
                if (!whole || resumes >= 3 || !length) throw error;
            }
        }
        const out = new Uint8Array(length);
        let at = 0;
        for (const part of parts) { out.set(part, at); at += part.length; }
        return out;
    }

    // Packs that arrive while the game plays are hashed in a worker: the
    // browser's digest runs on the thread that asks (4 to 5 ms a megabyte here,
    // in the same task as the download's end). The bytes go there and back
    // without a copy. Null when no worker can be had (the page then hashes).
    let hasher = null;
    function hashOffThread(bytes) {
        if (hasher === null) {
            try {
                const source = 'onmessage = async (e) => { const { id, bytes } = e.data; let sum = null;' +
                    ' try { sum = await crypto.subtle.digest("SHA-256", bytes); } catch (_) { /* the page hashes */ }' +
                    ' postMessage({ id, bytes, sum }, [bytes.buffer]); };';
                const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
                hasher = { worker, next: 1, waiting: new Map() };
                worker.onmessage = (e) => {
                    const done = hasher.waiting.get(e.data.id);
                    hasher.waiting.delete(e.data.id);
                    if (done) done.resolve(e.data);
                };
                // A worker that fails loses the bytes it holds: those packs are fetched again, hashed here.
                worker.onerror = () => {
                    for (const done of hasher.waiting.values()) done.reject(new Error('the hashing worker failed'));
                    hasher = false;
                };
            } catch (_) {
                hasher = false;
            }
        }
        if (!hasher) return null;
        return new Promise((resolve, reject) => {
            const id = hasher.next++;
            hasher.waiting.set(id, { resolve, reject });
            hasher.worker.postMessage({ id, bytes }, [bytes.buffer]);
        });
    }

    // A pack is used only when its length and hash are those files.json gives:
    // a captive portal's page or a cut answer is not a pack.
    async function check(pack, bytes, { offThread = false } = {}) {
        if (bytes.length !== pack.size) throw new Error(`${pack.file}: ${bytes.length} bytes, want ${pack.size}`);
        if (pack.sha256 && window.crypto && crypto.subtle) {
            let digest = null;
            const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
            const hashed = offThread && whole ? await hashOffThread(bytes) : null;
            if (hashed) {
                bytes = new Uint8Array(hashed.bytes.buffer);
                digest = hashed.sum;
                if (digest) state.hashedInWorker++;
            }
            if (!digest) digest = await crypto.subtle.digest('SHA-256', bytes);
            const sum = hex(digest);
            if (sum !== pack.sha256) throw new Error(`${pack.file}: not the pack this build made (SHA-256 ${sum.slice(0, 12)}…)`);
        }
        return bytes;
    }
    // Fetched until it arrives whole, waiting longer after each failure; a
    // failing copy is never reused (the next try bypasses the browser's cache).
    async function fetchPack(pack, { counted = false, tries = 8, offThread = false } = {}) {
        let wait = 1000;
        for (let attempt = 1; ; attempt++) {
            const before = progressDone;
            try {
                const got = { resumed: false };
                const bytes = await check(pack, await fetchBytes(pack.file, counted, { fresh: attempt > 1, got }), { offThread });
                if (got.resumed) keepForOffline(pack, bytes);
                return bytes;
            } catch (error) {
                if (counted) { progressDone = before; showProgress(); }
                state.rejected.push(pack.file);
                console.warn('content:', String(error.message || error), attempt < tries ? `(again in ${wait / 1000} s)` : '(given up)');
                if (attempt >= tries) throw error;
                await sleep(wait);
                wait = Math.min(wait * 2, 60000);
            }
        }
    }

    // The program compiled while it downloads; its bytes count towards the
    // progress as they come.
    function compileWhileFetching(url) {
        return fetch(url).then((response) => {
            if (!response.ok) throw new Error(`${url}: ${response.status}`);
            const reader = response.body.getReader();
            const counted = new ReadableStream({
                async pull(controller) {
                    const { done, value } = await reader.read();
                    if (done) { controller.close(); return; }
                    progressDone += value.length;
                    showProgress();
                    controller.enqueue(value);
                },
            });
            // Typed here: streaming compilation needs it, whatever type the server sent.
            const typed = new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
            return WebAssembly.compileStreaming
                ? WebAssembly.compileStreaming(typed)
                : typed.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
        });
    }

    // --- Content: packs of files, unpacked into the game's file system.
    // A pack is "TTPK", the length of a JSON index, the index ([name, size]...)
    // and the files' bytes one after another.
    // The pack's files in order, each as [name, its bytes].
    function* packFiles(bytes) {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        if (bytes.length < 8 || String.fromCharCode(...bytes.subarray(0, 4)) !== 'TTPK') throw new Error('not a pack');
        const headerLength = view.getUint32(4, true);
        const index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + headerLength)));
        let at = 8 + headerLength;
        for (const [file, size] of index) {
            yield [file, bytes.subarray(at, at + size)];
            at += size;
        }
    }
    // Whole files only: written under another name, then renamed into place.
    // The file keeps the pack's bytes (no copy): packs are never changed.
    function place(file, data) {
        const FS = state.module.FS;
        const full = '/content/' + file;
        FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
        FS.writeFile(full + '.part', data, { canOwn: true });
        FS.rename(full + '.part', full);
        state.filesLoaded++;
    }
    function unpack(bytes) {
        for (const [file, data] of packFiles(bytes)) place(file, data);
    }
    // The same while the game plays: the page is given back between slices of
    // a few milliseconds, so that frames and taps never wait behind a pack.
    const SLICE_MS = 4;
    const givePageBack = typeof scheduler !== 'undefined' && typeof scheduler.yield === 'function'
        ? () => scheduler.yield()
        : () => new Promise((resolve) => {  // not a timer: those slow down in a hidden page
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
        });
    state.sliced = { slices: 0, longest: 0 };  // the benchmark reads this
    async function unpackInSlices(bytes) {
        let since = performance.now();
        for (const [file, data] of packFiles(bytes)) {
            if (performance.now() - since >= SLICE_MS) {
                state.sliced.longest = Math.max(state.sliced.longest, performance.now() - since);
                state.sliced.slices++;
                await givePageBack();
                since = performance.now();
            }
            place(file, data);
        }
        state.sliced.longest = Math.max(state.sliced.longest, performance.now() - since);
        state.sliced.slices++;
    }

    // Packs in order; one holding a file the game has just asked for goes first.
    const queue = [];
    const packOf = new Map();  // bare file name -> its pack
    // True while the file is still on its way.
    function ask(name) {
        const pack = packOf.get(name);
        if (!pack || pack.state === 'done') return false;
        const at = queue.indexOf(pack);
        if (pack.state === 'waiting' && at > 0) { queue.splice(at, 1); queue.unshift(pack); }
        return true;
    }
    async function fetchPacks(concurrency, onEach) {
        async function worker() {
            while (queue.length) {
                const pack = queue.shift();
                pack.state = 'fetching';
                try {
                    await unpackInSlices(await (pack.early || fetchPack(pack, { offThread: true })));
                    if (onEach) onEach(pack);
                } catch (e) {
                    // Its files stay missing for the game, as on a desktop.
                    console.warn('content:', pack.file, String(e));
                }
                pack.state = 'done';
            }
        }
        await Promise.all(Array.from({ length: concurrency }, worker));
    }

    // --- Stored settings: the data folder lives in IndexedDB, saved after each
    // write. A save that fails, throws or never returns is said once and
    // cleared; stored entries the storage layer cannot compare are rewritten.
    let syncing = false, syncAgain = false, syncTold = false, saving = true;
    function syncData(populate, done) {
        let finished = false;
        const end = (error) => {
            if (finished) return;
            finished = true;
            clearTimeout(timer);
            done(error);
        };
        const timer = setTimeout(() => end(new Error('the browser\'s storage did not answer')), 10000);
        try {
            state.module.FS.syncfs(populate, (error) => end(error || null));
        } catch (error) {
            end(error);
        }
        return end;
    }
    function syncFault(error) {
        state.syncFaults++;
        if (!syncTold) {
            syncTold = true;
            console.warn('settings: not saved', String(error && (error.message || error)));
        }
    }
    // Entries whose timestamp is not a date (written by another program or an
    // older layer) make every comparison throw: they get today's date, so the
    // next save compares and rewrites them.
    function repairStore() {
        return new Promise((resolve) => {
            let request;
            try { request = indexedDB.open('/data'); } catch (_) { resolve(); return; }
            request.onerror = () => resolve();
            request.onsuccess = () => {
                const db = request.result;
                if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(); return; }
                const transaction = db.transaction(['FILE_DATA'], 'readwrite');
                const store = transaction.objectStore('FILE_DATA');
                store.openCursor().onsuccess = (event) => {
                    const cursor = event.target.result;
                    if (!cursor) return;
                    const entry = cursor.value;
                    if (!entry || typeof entry !== 'object') cursor.delete();
                    else if (!(entry.timestamp instanceof Date) || Number.isNaN(entry.timestamp.getTime()))
                        cursor.update({ ...entry, timestamp: new Date() });
                    cursor.continue();
                };
                transaction.oncomplete = transaction.onerror = transaction.onabort = () => { db.close(); resolve(); };
            };
        });
    }
    function saveSettings() {
        if (!state.module || !saving) return;
        if (syncing) { syncAgain = true; return; }
        syncing = true;
        syncData(false, async (error) => {
            if (error) {
                syncFault(error);
                await repairStore();
            }
            syncing = false;
            if (syncAgain) { syncAgain = false; saveSettings(); }
            else if (!error) window.dispatchEvent(new Event('tumbletot-settings-saved'));
        });
    }
    async function loadSettings(module, kept) {
        module.FS.mkdir('/data');
        if (!kept) { saving = false; return; }  // a scripted run starts from nothing and keeps nothing
        module.FS.mount(module.IDBFS || module.FS.filesystems.IDBFS, {}, '/data');
        await repairStore();
        await new Promise((resolve) => syncData(true, (error) => {
            if (error) console.warn('settings: not read', String(error && (error.message || error)));
            resolve();
        }));
    }

    // --- Input: pointer events (mouse, pen and touch alike) in canvas pixels.
    function post(phase, event) {
        if (!state.started || state.ended) return;
        const box = canvas.getBoundingClientRect();
        const x = ((event.clientX - box.left) * canvas.width) / Math.max(1, box.width);
        const y = ((event.clientY - box.top) * canvas.height) / Math.max(1, box.height);
        state.module._tt_web_pointer(phase, x, y, event.pointerId | 0);
    }
    function resumeSound() {
        unlocked = true;
        if (!document.hidden) soundFollowsVisibility();
        const sdl = state.module && state.module.SDL2;
        const context = sdl && sdl.audioContext;
        if (context && context.state === 'suspended' && !document.hidden) context.resume();
    }
    canvas.addEventListener('pointerdown', (e) => {
        resumeSound();
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        try { canvas.setPointerCapture(e.pointerId); } catch (_) { /* not every pointer can be captured */ }
        post(0, e);
        e.preventDefault();
    });
    canvas.addEventListener('pointermove', (e) => post(1, e));
    canvas.addEventListener('pointerup', (e) => post(2, e));
    canvas.addEventListener('pointercancel', (e) => post(3, e));
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    // No pinch zoom (touch-action in the style sheet; Safari's gestures here).
    for (const type of ['gesturestart', 'gesturechange', 'gestureend'])
        document.addEventListener(type, (e) => e.preventDefault());
    document.addEventListener('touchmove', (e) => {
        if (e.touches.length > 1 && e.cancelable) e.preventDefault();
    }, { passive: false });
    // The wheel and a touchpad scroll as a drag would; the page itself never scrolls.
    canvas.addEventListener('wheel', (e) => {
        e.preventDefault();
        if (!state.started || state.ended) return;
        const box = canvas.getBoundingClientRect();
        const sx = canvas.width / Math.max(1, box.width), sy = canvas.height / Math.max(1, box.height);
        const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? box.height : 1;  // lines, pages
        state.module._tt_web_wheel((e.clientX - box.left) * sx, (e.clientY - box.top) * sy,
                                   e.deltaX * unit * sx, e.deltaY * unit * sy);
    }, { passive: false });

    function back() {
        if (state.started && !state.ended) state.module._tt_web_back();
    }
    const gate = document.getElementById('gate');
    document.addEventListener('keyup', (e) => {
        if (!gate.hidden) {
            if (e.key === 'Escape') closeGate();
            return;
        }
        if (e.key === 'Escape' || e.key === 'Backspace' || e.key === 'BrowserBack') {
            e.preventDefault();
            back();
        }
    });
    // The browser's Back: one history entry stands for the game; each Back
    // reaches the game (or closes the gate) and the entry is put back.
    function holdHistory() { history.pushState({ tumbletot: true }, ''); }
    window.addEventListener('popstate', () => {
        if (state.ended) return;
        if (!gate.hidden) closeGate();
        else back();
        holdHistory();
    });
    document.addEventListener('visibilitychange', () => {
        soundFollowsVisibility();
        if (state.started && !state.ended) state.module._tt_web_visibility(document.hidden ? 0 : 1);
        if (document.hidden) saveSettings();
    });
    window.addEventListener('pagehide', saveSettings);
    // A language chosen on the about page (another tab) is played from the start.
    window.addEventListener('storage', (e) => {
        if (e.key === LANGUAGE_KEY && !params.get('lang') && !state.ended) location.reload();
    });

    // --- The parental gate: a written sum a small child cannot answer by
    // tapping. After a few wrong answers it locks, each time for longer.
    const question = document.getElementById('gate-question');
    const answer = document.getElementById('gate-answer');
    const wrong = document.getElementById('gate-wrong');
    const locked = document.getElementById('gate-locked');
    const ok = document.getElementById('gate-ok');
    const GATE_TRIES = 3, GATE_FIRST_LOCK = 30000, GATE_LONGEST_LOCK = 15 * 60000;
    let pending = null, expected = 0, lockTimer = 0;
    function gateState() {
        try {
            const s = JSON.parse(stored(GATE_KEY) || '{}');
            return { wrong: s.wrong | 0, locks: s.locks | 0, until: Number(s.until) || 0 };
        } catch (_) {
            return { wrong: 0, locks: 0, until: 0 };
        }
    }
    let gateMemory = null;  // where the browser's storage cannot be written
    function keepGate(s) {
        gateMemory = s;
        try { localStorage.setItem(GATE_KEY, JSON.stringify(s)); } catch (_) { /* kept in memory only */ }
    }
    const currentGate = () => (stored(GATE_KEY) !== null || !gateMemory ? gateState() : gateMemory);
    state.gateLockedFor = () => Math.max(0, currentGate().until - Date.now());
    // Other numbering systems' digits read as 0-9 (a parent may type ४२). The
    // table is made at the first answer: its formatters cost the page's start
    // some 15 ms.
    let digits = null;
    function westernDigits(s) {
        if (!digits) {
            digits = new Map();
            for (const system of ['arab', 'arabext', 'beng', 'deva', 'fullwide', 'hanidec']) {
                try {
                    const format = new Intl.NumberFormat('en-u-nu-' + system, { useGrouping: false });
                    for (let d = 0; d <= 9; d++) digits.set(format.format(d), String(d));
                } catch (_) { /* not known to this browser */ }
            }
        }
        return Array.from(s, (c) => digits.get(c) ?? c).join('');
    }
    function newSum() {
        const a = 11 + Math.floor(Math.random() * 29), b = 6 + Math.floor(Math.random() * 14);
        expected = a + b;
        question.textContent = text('page.gate.sum', a, b);
        answer.value = '';
    }
    function showLock() {
        clearTimeout(lockTimer);
        const left = state.gateLockedFor();
        const isLocked = left > 0;
        locked.hidden = !isLocked;
        answer.disabled = ok.disabled = isLocked;
        if (isLocked) {
            wrong.hidden = true;
            locked.textContent = text('page.gate.locked', Math.ceil(left / 1000));
            lockTimer = setTimeout(showLock, Math.min(left, 1000));
        } else if (!gate.hidden) {
            answer.focus();
        }
    }
    function openGate(method) {
        pending = method;
        wrong.hidden = true;
        newSum();
        gate.hidden = false;
        showLock();
        answer.focus();
    }
    function closeGate() {
        clearTimeout(lockTimer);
        gate.hidden = true;
        pending = null;
        canvas.focus();
    }
    gate.querySelector('form').addEventListener('submit', (e) => {
        e.preventDefault();
        const s = currentGate();
        if (s.until > Date.now()) { showLock(); return; }
        const given = westernDigits(answer.value.trim());
        if (given === '' || Number(given) !== expected) {
            s.wrong++;
            if (s.wrong >= GATE_TRIES) {
                s.until = Date.now() + Math.min(GATE_FIRST_LOCK * 2 ** s.locks, GATE_LONGEST_LOCK);
                s.locks++;
                s.wrong = 0;
            }
            keepGate(s);
            wrong.hidden = false;
            newSum();
            showLock();
            answer.focus();
            return;
        }
        keepGate({ wrong: 0, locks: 0, until: 0 });
        const address = state.links[pending];
        closeGate();
        if (address) {
            state.opened.push(address);
            window.open(new URL(address, location.href).href, '_blank', 'noopener');
        }
    });
    document.getElementById('gate-cancel').addEventListener('click', closeGate);

    document.getElementById('again').addEventListener('click', () => location.reload());

    // --- The automation script: a file of this site only, in the page's folder
    // or below it, read only up to the limit.
    function scriptAddress(value) {
        if (value.length > 2048 || /[\u0000-\u001f\\]/.test(value) || /^[a-z][a-z0-9+.-]*:/i.test(value) ||
            value.startsWith('//')) return null;
        const url = new URL(value, location.href);
        const folder = new URL('.', location.href);
        if (url.origin !== location.origin || !url.pathname.startsWith(folder.pathname)) return null;
        return url;
    }
    async function readScript(value) {
        const url = scriptAddress(value);
        if (!url) throw new Error(`script refused: only a file of this site beside the page can be played (${JSON.stringify(value.slice(0, 80))})`);
        let response;
        try {
            response = await fetch(url, { redirect: 'error', credentials: 'same-origin', cache: 'no-store' });
        } catch (error) {
            throw new Error(`script ${url.pathname} could not be fetched (${error.message})`);
        }
        if (!response.ok) throw new Error(`script ${url.pathname} not found (${response.status})`);
        const tooLarge = () => new Error(`script ${url.pathname} is larger than ${SCRIPT_LIMIT / (1024 * 1024)} MiB`);
        if (Number(response.headers.get('Content-Length')) > SCRIPT_LIMIT) {
            response.body?.cancel();
            throw tooLarge();
        }
        const reader = response.body.getReader();
        const parts = [];
        let length = 0;
        for (;;) {
            const { done, value: part } = await reader.read();
            if (done) break;
            length += part.length;
            if (length > SCRIPT_LIMIT) { reader.cancel(); throw tooLarge(); }
            parts.push(part);
        }
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const part of parts) { bytes.set(part, at); at += part.length; }
        return bytes;
    }
    // The program says why a script did not run on the console; that line is shown.
    let scriptError = '';
    const log = console.log.bind(console);
    console.log = (...args) => {
        const line = String(args[0]);
        if (line.startsWith('tumbletot: script failed: ')) scriptError = line.slice('tumbletot: script failed: '.length);
        log(...args);
    };

    // --- Start.
    // Settles once the browser has timed the page's first contentful paint
    // (the loading screen), or after a second.
    const loadingShown = new Promise((resolve) => {
        setTimeout(resolve, 1000);
        try {
            new PerformanceObserver((list, observer) => {
                if (!list.getEntriesByName('first-contentful-paint').length) return;
                observer.disconnect();
                resolve();
            }).observe({ type: 'paint', buffered: true });
        } catch (_) {
            resolve();  // no paint timing in this browser
        }
    });

    async function start() {
        // Everything the first frame needs at once, not one after another: on a
        // slow line each wait is a round trip. The program and the first pack
        // have fixed names (the page's head already asked for them).
        const wasm = compileWhileFetching('tumbletot.wasm');
        const program = new Promise((resolve, reject) => {
            const tag = document.createElement('script');
            tag.src = 'tumbletot.js';
            tag.onload = resolve;
            tag.onerror = () => reject(new Error('tumbletot.js did not load'));
            document.head.appendChild(tag);
        });
        const hostSettings = fetch('host.json', { cache: 'no-cache' }).then((r) => r.json()).catch((e) => {
            console.warn('host settings:', String(e));
            return {};
        });
        let scriptBytes = null;
        const scriptRead = params.get('script') === null ? Promise.resolve(null) : readScript(params.get('script'));
        // Unhandled until awaited below; a failure is reported there.
        for (const p of [wasm, program, scriptRead]) p.catch(() => {});
        const manifest = await (await fetch('files.json', { cache: 'no-cache' })).json();
        state.version = manifest.version;
        const wish = languageWish();
        const loadingWords = (code) => ({ texts: { '': { loading: (manifest.loading || {})[''] },
                                                   [code]: { loading: (manifest.loading || {})[code] } } });
        speak(likelyLanguage(wish, manifest.languages || []), loadingWords(likelyLanguage(wish, manifest.languages || [])));
        const packs = manifest.packs.map((p) => ({ ...p, state: 'waiting' }));
        const [first, screens, ...others] = packs;
        if (first.file !== 'packs/first.pack') throw new Error('files.json names another first pack');
        const firstBytes = fetchPack(first, { counted: true, tries: 3 });
        firstBytes.catch(() => {});
        keepOffline();

        const args = [];
        // The parameters become the player's options, checked by its own parser.
        if (params.get('trace') === 'console') args.push('--trace', '-');
        const seed = params.get('seed');
        if (seed !== null) args.push('--seed', seed);
        try {
            scriptBytes = await scriptRead;
        } catch (error) {
            tell(`${error.message}; the game starts without it.`);
        }

        const sum = (list) => list.reduce((s, [, n]) => s + n, 0);
        progressTotal = sum(manifest.program) + first.size;
        showProgress();
        state.links = (await hostSettings).links || {};
        await program;
        progressDone += manifest.program[0][1];
        showProgress();
        // Made as soon as its JavaScript is in, so that what it prepares off the
        // main thread (its GPU side) is under way while the wasm still downloads.
        const made = window.createTumbletot({
            canvas,
            tumbletotWarmAfter: loadingShown,
            instantiateWasm: (imports, received) => {
                wasm.then((compiled) => WebAssembly.instantiate(compiled, imports)
                    .then((instance) => received(instance, compiled))
                    .catch((error) => {
                        console.error('tumbletot:', error);
                        note.textContent = text('page.failed') + ' ' + error.message;
                    }), () => { /* said below, where the download is awaited */ });
                return {};  // the exports come through `received`
            },
            print: (line) => console.log(line),
            printErr: (line) => console.info(line),
            tumbletotOpenLink: (method) => openGate(method),
            tumbletotSettingsWritten: saveSettings,
            tumbletotEnded: () => {
                state.ended = true;
                saveSettings();
                document.getElementById('ended').hidden = false;
            },
            tumbletotScriptDone: (code) => {
                state.scriptResult = code;
                if (code === 0) return;
                const why = scriptError || 'it could not be played';
                if (!state.started) {
                    loading.hidden = true;
                    tell(`The script was not played: ${why}. The game did not start, so that the run is not mistaken for the script's.`,
                         { withoutScript: true });
                } else {
                    tell(`The script stopped: ${why}.`);
                }
            },
            tumbletotMissing: ask,
            // The game launches in a task after callMain's; its first frame
            // is drawn at the next animation frame.
            tumbletotStarted: () => {
                state.started = true;
                requestAnimationFrame(() => requestAnimationFrame(() => {
                    loading.hidden = true;
                    state.firstFrame = true;
                }));
            },
            tumbletotRefused: (message) => { state.refused = message; },
        });
        made.catch(() => {});  // awaited below, once the wasm is in
        await wasm;
        const module = await made;
        state.module = module;
        await loadSettings(module, scriptBytes === null);

        // An empty folder per overlay the site holds: the game chooses among them,
        // and only the chosen one's packs are fetched.
        for (const code of manifest.languages || []) module.FS.mkdirTree('/content/lang/' + code);
        const language = module.ccall('tt_web_choose_language', 'string', ['string'], [wish]);
        state.language = language;
        speak(language, loadingWords(language));
        // The page's other words after the first frame's files.
        const pageWords = fetch('texts.json').then((r) => r.json()).catch(() => ({}));
        const ours = others.filter((p) => !p.language || p.language === language);
        const overlay = ours.filter((p) => p.language);
        // After the first screens: what a child is likely to open first, the
        // overlay's copy before the pack's own within a rank.
        const later = [screens, ...ours.filter((p) => !p.beforeStart)
            .map((p, i) => ({ p, i }))
            .sort((a, b) => (a.p.rank ?? 99) - (b.p.rank ?? 99) || (!!b.p.language - !!a.p.language) || a.i - b.i)
            .map(({ p }) => p)];
        for (const pack of later) for (const f of pack.files) {
            const name = f.slice(f.lastIndexOf('/') + 1);
            if (!packOf.has(name) || pack.language) packOf.set(name, pack);  // the overlay's copy is the one played
        }
        state.filesTotal = [first, screens, ...ours].reduce((n, p) => n + p.files.length, 0);
        // The home menu's files right behind the first screen's, while the splash shows.
        // Not before the loading screen is on screen: what the first paint
        // waits for is what is asked for before it.
        screens.early = loadingShown.then(() => fetchPack(screens));
        screens.early.catch(() => {});
        for (const pack of overlay.filter((p) => p.beforeStart)) {
            try {
                unpack(await fetchPack(pack, { tries: 3 }));
            } catch (e) {
                console.warn('content:', pack.file, String(e));  // the game names colours in English
            }
            pack.state = 'done';
        }
        try {
            unpack(await firstBytes);
        } catch (error) {
            throw new Error(`${first.file}: ${error.message}`);
        }
        first.state = 'done';
        state.bytesBeforeStart = progressDone;
        if (scriptBytes !== null) {
            module.FS.writeFile('/script.txt', scriptBytes);
            args.push('--script', '/script.txt');
        }

        if (language) args.push('--language', language);
        note.textContent = text('loading');
        // The program's start makes its WebGL context: once the GPU side is warm
        // that is a short task (the wait is bounded in media.js). It runs as a
        // task of its own, not after the unpacking above in the same one.
        await Promise.all([module.tumbletotGpuReady, new Promise((resolve) => setTimeout(resolve, 0))]);
        holdHistory();
        // Values are cut to what the game reads: a longer one would not fit its stack.
        module.callMain(args.map((a) => a.slice(0, 512)));
        if (state.refused) throw new Error(state.refused);
        pageWords.then((all) => speak(language, all));
        // The home menu's pack alone on the line (the splash shows meanwhile),
        // then the rest while the game plays; each arrival is looked for again.
        try {
            await unpackInSlices(await screens.early);
            module._tt_web_files_added();
        } catch (e) {
            console.warn('content:', screens.file, String(e));
        }
        screens.state = 'done';
        state.homeComplete = [first.file, screens.file];
        fillOffline();
        queue.push(...later.slice(1));
        await fetchPacks(3, () => module._tt_web_files_added());
        state.allPacks = [first, ...ours].map((p) => p.file);
        fillOffline();
        state.allFiles = true;
    }

    start().catch((error) => {
        console.error('tumbletot:', error);
        note.textContent = (text('page.failed') || 'Tumbletot could not start:') + ' ' + error.message;
    });
})();
