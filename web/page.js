// The page around the game: loading with real progress, content fetched in
// the background, input as one finger, Back, tab visibility, sound after the
// first tap, stored settings in the browser's storage, the parental gate for
// links, and the automation parameters:
//   ?lang=CODE      the game's language (else the browser's languages, in order)
//   ?trace=console  each trace line as one console message
//   ?script=URL     also plays that script (fetched relative to the page)
//   &seed=N         seeds the quizzes
//   &sw=off         no service worker (tests of the plain-HTTP case)
'use strict';

(function () {
    const params = new URLSearchParams(location.search);
    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const fill = loading.querySelector('.fill');
    const note = loading.querySelector('.note');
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
    };
    window.tumbletot = state;

    // --- Service worker: offline copies of every file this page plays with (the
    // pack's own and its language's), where the page is a secure context.
    function keepOffline(language) {
        if (!('serviceWorker' in navigator) || !window.isSecureContext || params.get('sw') === 'off') return;
        navigator.serviceWorker.register('sw.js?lang=' + encodeURIComponent(language))
            .catch((e) => console.warn('service worker:', e));
    }

    // The language wish as the game reads it: codes, best first, colon-separated.
    // The game decides which of them it has; anything not a language tag is ignored there.
    function languageWish() {
        const asked = params.get('lang');
        if (asked) return asked;
        return (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''])
            .join(':');
    }

    // --- Progress of what must arrive before the game starts.
    let progressDone = 0, progressTotal = 0;  // the total is known once files.json is read
    function showProgress() {
        if (!progressTotal) return;
        const percent = Math.min(100, Math.round((100 * progressDone) / progressTotal));
        fill.style.width = percent + '%';
        loading.setAttribute('aria-valuenow', String(percent));
    }

    async function fetchBytes(url, counted) {
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${url}: ${response.status}`);
        if (!counted || !response.body) {
            const buffer = new Uint8Array(await response.arrayBuffer());
            if (counted) { progressDone += buffer.length; showProgress(); }
            return buffer;
        }
        const reader = response.body.getReader();
        const parts = [];
        let length = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            parts.push(value);
            length += value.length;
            progressDone += value.length;
            showProgress();
        }
        const out = new Uint8Array(length);
        let at = 0;
        for (const part of parts) { out.set(part, at); at += part.length; }
        return out;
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
    function unpack(bytes) {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        if (bytes.length < 8 || String.fromCharCode(...bytes.subarray(0, 4)) !== 'TTPK') throw new Error('not a pack');
        const headerLength = view.getUint32(4, true);
        const index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + headerLength)));
        let at = 8 + headerLength;
        const FS = state.module.FS;
        for (const [file, size] of index) {
            const full = '/content/' + file;
            FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
            // Whole files only: written under another name, then renamed into place.
            FS.writeFile(full + '.part', bytes.subarray(at, at + size));
            FS.rename(full + '.part', full);
            at += size;
            state.filesLoaded++;
        }
    }

    // Packs in order; one holding a file the game has just asked for goes first.
    const queue = [];
    const packOf = new Map();  // bare file name -> its pack
    function ask(name) {
        const pack = packOf.get(name);
        if (!pack || pack.state !== 'waiting') return;
        const at = queue.indexOf(pack);
        if (at > 0) { queue.splice(at, 1); queue.unshift(pack); }
    }
    async function fetchPacks(concurrency, counted, onEach) {
        async function worker() {
            while (queue.length) {
                const pack = queue.shift();
                pack.state = 'fetching';
                try {
                    unpack(await fetchBytes(pack.file, counted));
                    if (onEach) onEach();
                } catch (e) {
                    // Its files stay missing for the game, as on a desktop.
                    console.warn('content:', pack.file, String(e));
                }
                pack.state = 'done';
            }
        }
        await Promise.all(Array.from({ length: concurrency }, worker));
    }

    // --- Stored settings: the data folder lives in IndexedDB, saved after each write.
    let syncing = false, syncAgain = false;
    function saveSettings() {
        if (!state.module) return;
        if (syncing) { syncAgain = true; return; }
        syncing = true;
        state.module.FS.syncfs(false, (error) => {
            syncing = false;
            if (error) console.warn('settings: not saved', error);
            if (syncAgain) { syncAgain = false; saveSettings(); }
            else window.dispatchEvent(new Event('tumbletot-settings-saved'));
        });
    }

    function loadSettings(module) {
        return new Promise((resolve) => {
            module.FS.mkdir('/data');
            module.FS.mount(module.IDBFS || module.FS.filesystems.IDBFS, {}, '/data');
            module.FS.syncfs(true, (error) => {
                if (error) console.warn('settings: not read', error);
                resolve();
            });
        });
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
        const sdl = state.module && state.module.SDL2;
        const context = sdl && sdl.audioContext;
        if (context && context.state === 'suspended') context.resume();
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
        if (state.started && !state.ended) state.module._tt_web_visibility(document.hidden ? 0 : 1);
        if (document.hidden) saveSettings();
    });
    window.addEventListener('pagehide', saveSettings);

    // --- The parental gate: a written sum a small child cannot answer by tapping.
    const question = document.getElementById('gate-question');
    const answer = document.getElementById('gate-answer');
    const wrong = document.getElementById('gate-wrong');
    let pending = null, expected = 0;
    function newSum() {
        const a = 11 + Math.floor(Math.random() * 29), b = 6 + Math.floor(Math.random() * 14);
        expected = a + b;
        question.textContent = `What is ${a} + ${b}?`;
        answer.value = '';
    }
    function openGate(method) {
        pending = method;
        wrong.hidden = true;
        newSum();
        gate.hidden = false;
        answer.focus();
    }
    function closeGate() {
        gate.hidden = true;
        pending = null;
        canvas.focus();
    }
    gate.querySelector('form').addEventListener('submit', (e) => {
        e.preventDefault();
        if (Number(answer.value.trim()) !== expected || answer.value.trim() === '') {
            wrong.hidden = false;
            newSum();
            answer.focus();
            return;
        }
        const address = state.links[pending];
        closeGate();
        if (address) {
            state.opened.push(address);
            window.open(new URL(address, location.href).href, '_blank', 'noopener');
        }
    });
    document.getElementById('gate-cancel').addEventListener('click', closeGate);

    document.getElementById('again').addEventListener('click', () => location.reload());

    // --- Start.
    async function start() {
        // Everything the first frame needs at once, not one after another: on a
        // slow line each wait is a round trip. The program and the first pack
        // have fixed names (the page's head already asked for them).
        const wasm = compileWhileFetching('tumbletot.wasm');
        const firstBytes = fetchBytes('packs/first.pack', true);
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
        // Unhandled until awaited below; a failure is reported there.
        for (const p of [wasm, firstBytes, program]) p.catch(() => {});
        const manifest = await (await fetch('files.json', { cache: 'no-cache' })).json();
        const args = [];
        if (params.get('trace') === 'console') args.push('--trace-console');
        const seed = params.get('seed');
        if (seed !== null && /^-?\d+$/.test(seed)) args.push('--seed', seed);
        let scriptText = null;
        if (params.get('script')) {
            scriptText = await (await fetch(new URL(params.get('script'), location.href))).text();
            args.push('--script', '/script.txt');
        }

        const sum = (list) => list.reduce((s, [, n]) => s + n, 0);
        const [first, screens, ...others] = manifest.packs.map((p) => ({ ...p, state: 'waiting' }));
        if (first.file !== 'packs/first.pack') throw new Error('files.json names another first pack');
        progressTotal = sum(manifest.program) + first.size;
        showProgress();
        state.links = (await hostSettings).links || {};
        await program;
        progressDone += manifest.program[0][1];
        showProgress();
        const compiled = await wasm;
        const module = await window.createTumbletot({
            canvas,
            instantiateWasm: (imports, received) => {
                WebAssembly.instantiate(compiled, imports).then((instance) => received(instance, compiled))
                    .catch((error) => {
                        console.error('tumbletot:', error);
                        note.textContent = 'Tumbletot could not start: ' + error.message;
                    });
                return {};  // the exports come through `received`
            },
            print: (text) => console.log(text),
            printErr: (text) => console.info(text),
            tumbletotOpenLink: (method) => openGate(method),
            tumbletotSettingsWritten: saveSettings,
            tumbletotEnded: () => {
                state.ended = true;
                saveSettings();
                document.getElementById('ended').hidden = false;
            },
            tumbletotScriptDone: (code) => { state.scriptResult = code; },
            tumbletotMissing: ask,
            tumbletotStarted: () => { state.started = true; },
        });
        state.module = module;
        await loadSettings(module);

        // An empty folder per overlay the site holds: the game chooses among them,
        // and only the chosen one's packs are fetched.
        for (const code of manifest.languages || []) module.FS.mkdirTree('/content/lang/' + code);
        const language = module.ccall('tt_web_choose_language', 'string', ['string'], [languageWish()]);
        state.language = language;
        keepOffline(language);
        const ours = others.filter((p) => !p.language || p.language === language);
        const overlay = ours.filter((p) => p.language);
        const later = [screens, ...overlay.filter((p) => !p.beforeStart), ...ours.filter((p) => !p.language)];
        for (const pack of later) for (const f of pack.files) {
            const name = f.slice(f.lastIndexOf('/') + 1);
            if (!packOf.has(name) || pack.language) packOf.set(name, pack);  // the overlay's copy is the one played
        }
        state.filesTotal = [first, screens, ...ours].reduce((n, p) => n + p.files.length, 0);
        for (const pack of overlay.filter((p) => p.beforeStart)) {
            try {
                unpack(await fetchBytes(pack.file, false));
            } catch (e) {
                console.warn('content:', pack.file, String(e));  // the game names colours in English
            }
            pack.state = 'done';
        }
        unpack(await firstBytes);
        first.state = 'done';
        state.bytesBeforeStart = progressDone;
        if (scriptText !== null) module.FS.writeFile('/script.txt', scriptText);

        if (language) args.push('--language', language);
        note.textContent = 'Starting…';
        holdHistory();
        module.callMain(args);
        requestAnimationFrame(() => requestAnimationFrame(() => {
            loading.hidden = true;
            state.firstFrame = true;
        }));
        // The rest while the game plays; each arrival is looked for again.
        queue.push(...later);
        await fetchPacks(3, false, () => module._tt_web_files_added());
        state.allFiles = true;
    }

    start().catch((error) => {
        console.error('tumbletot:', error);
        note.textContent = 'Tumbletot could not start: ' + error.message;
    });
})();
