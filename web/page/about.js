// The about page in the game's language, and the parent's choice of language:
// kept in this browser's storage, it wins over the browser's languages (the
// game's page reads the same key and reloads when it changes).
'use strict';

(function () {
    const KEY = 'tumbletot-language';
    const stored = () => { try { return localStorage.getItem(KEY); } catch (_) { return null; } };
    // The same rule as the page's before its program has chosen.
    function likely(wish, languages) {
        for (const raw of wish) {
            const code = String(raw).trim().replace(/_/g, '-').toLowerCase();
            if (!code) continue;
            const primary = code.split('-')[0];
            if (primary === 'en') return '';
            const exact = languages.find((l) => l.toLowerCase() === code);
            if (exact) return exact;
            const near = languages.find((l) => l.toLowerCase().split('-')[0] === primary);
            if (near) return near;
        }
        return '';
    }
    function show(files, code) {
        const english = files.texts[''] || {};
        const words = files.texts[code] || english;
        document.documentElement.lang = code || 'en';
        document.documentElement.dir = /^(ar|fa|he|ur)\b/.test(code) ? 'rtl' : 'ltr';
        for (const element of document.querySelectorAll('[data-text]')) {
            const said = words[element.dataset.text] ?? english[element.dataset.text];
            if (said) element.textContent = said;
        }
        document.title = words['page.about.title'] || document.title;
        for (const button of document.querySelectorAll('#languages button'))
            button.setAttribute('aria-pressed', String(button.dataset.code === code));
    }

    let installPrompt = null;
    const install = document.getElementById('install-button');
    window.addEventListener('beforeinstallprompt', (event) => {
        event.preventDefault();
        installPrompt = event;
        install.hidden = false;
    });
    install.addEventListener('click', async () => {
        if (!installPrompt) return;
        installPrompt.prompt();
        await installPrompt.userChoice.catch(() => null);
        installPrompt = null;
        install.hidden = true;
    });

    Promise.all([fetch('files.json').then((r) => r.json()), fetch('texts.json').then((r) => r.json())])
        .then(([manifest, words]) => {
        const files = { ...words, languages: manifest.languages };
        if (!files.texts || !files.names) return;
        const languages = ['', ...(files.languages || []).filter((code) => files.names[code])];
        const chosen = stored();
        const current = likely(chosen ? [chosen] : (navigator.languages || [navigator.language || '']),
                               languages.filter(Boolean));
        const list = document.getElementById('languages');
        for (const code of languages) {
            const item = document.createElement('li');
            const button = document.createElement('button');
            button.type = 'button';
            button.dataset.code = code;
            button.lang = code || 'en';
            button.textContent = files.names[code];
            button.addEventListener('click', () => {
                try { localStorage.setItem(KEY, code || 'en'); } catch (_) { /* private mode: this visit only */ }
                show(files, code);
                const said = document.getElementById('language-chosen');
                said.textContent = files.names[code];
                said.hidden = false;
            });
            item.appendChild(button);
            list.appendChild(item);
        }
        show(files, current);
    }).catch((error) => console.warn('about:', String(error)));
})();
