// The colours scene's labels, for comparing the browser's text with the native
// player's: a script that shows each colour name in turn and dumps the scene
// (c0.json, c1.json, ...), and the labels a dump holds.

// The colours icon on the home menu, then its next button (at 0.55 of the height).
export const colourScript = (count) => ['wait 3.5', 'tap 230.4 347.136', 'wait 1', 'dump c0.json',
    ...Array.from({ length: count - 1 }, (_, i) => ['tap 614.4 563.2', 'wait 1', `dump c${i + 1}.json`]).flat()]
    .join('\n') + '\n';

export function labels(dump) {
    const found = [];
    const visit = (n) => {
        if (n.class === 'Label' && n.text) found.push({ text: n.text, w: n.bbox.w, h: n.bbox.h });
        for (const c of n.children || []) visit(c);
    };
    visit(dump);
    return found;
}

// A file the page's script wrote (its folder is /out).
export const pageFile = (page, name) =>
    page.evaluate((f) => new TextDecoder().decode(window.tumbletot.module.FS.readFile(f)), '/out/' + name);
