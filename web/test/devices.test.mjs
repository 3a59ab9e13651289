// The built site on emulated phones and tablets, upright and sideways, with
// real touch events: the home menu's title and settings button and a learning
// scene's back and speaker buttons are on screen and answer a tap; the sound
// starts after a first touch; a resting finger does not block another one's
// tap; the wheel scrolls the home menu.
//
//   node --test web/test/devices.test.mjs     (after bash scripts/web.sh)
//   TUMBLETOT_SCREENS=docs/screens node --test web/test/devices.test.mjs
//                                             (also keeps the phone screenshots there)
//
// Where things are comes from the game itself: the page plays a script that
// dumps the running scene over and over (design units, origin at the lower
// left), and the design area is mapped to the canvas by the presentation rule
// of the engine (tt/presentation.h).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openGame, serve, until } from './browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.TUMBLETOT_SITE || path.join(root, 'build-web/site');
const screens = process.env.TUMBLETOT_SCREENS ? path.resolve(process.env.TUMBLETOT_SCREENS) : null;

const devices = [
    { name: 'a 9:16 phone, upright', width: 375, height: 667, scale: 2 },
    { name: 'a tall phone, upright', width: 412, height: 915, scale: 2.625, shot: 'web-phone-portrait.png' },
    { name: 'a tablet, upright', width: 768, height: 1024, scale: 2 },
    { name: 'a tablet, sideways', width: 1024, height: 768, scale: 2 },
    { name: 'a tall phone, sideways', width: 915, height: 412, scale: 2.625, shot: 'web-phone-landscape.png' },
];

// A dump of the running scene about every twentieth of a second, for minutes.
const liveDump = 'dump now.json\nwait 0.05\n'.repeat(6000);

// Every AudioContext the page makes, for its state.
function keepAudioContexts() {
    const Original = window.AudioContext || window.webkitAudioContext;
    if (!Original) return;
    window.audioContextsMade = [];
    const Kept = class extends Original {
        constructor(...args) {
            super(...args);
            window.audioContextsMade.push(this);
        }
    };
    window.AudioContext = Kept;
    window.webkitAudioContext = Kept;
}

const scenes = (trace) => trace.filter((e) => e.ev === 'scene').map((e) => e.name);
const lastScene = (trace) => scenes(trace).at(-1);
const settingsOpened = (trace) => trace.filter((e) => e.ev === 'host' && e.args?.[0] === 'Setting Screen').length;

// Runs a function in the page without counting as a user gesture (page.evaluate
// does count: it would let sound start with no touch at all).
async function looker(page) {
    const cdp = await page.createCDPSession();
    return async (fn, ...args) => {
        const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
            expression: `(${fn})(...${JSON.stringify(args)})`, returnByValue: true, awaitPromise: true,
            userGesture: false,
        });
        if (exceptionDetails) throw new Error(exceptionDetails.exception?.description || exceptionDetails.text);
        return result.value;
    };
}

// A dump made after this call (the last one is removed, the next one awaited).
async function freshDump(look) {
    await look(() => { try { window.tumbletot.module.FS.unlink('/out/now.json'); } catch { /* none yet */ } });
    const text = await until(() => look(() => {
        try { return new TextDecoder().decode(window.tumbletot.module.FS.readFile('/out/now.json')); } catch { return null; }
    }), 'a dump of the running scene', 10);
    return JSON.parse(text);
}

// A fresh dump that holds every node asked for: a scene's pictures may still be
// on their way when the trace already names it (a busy machine, a slow pack).
async function dumpWith(look, matches, what) {
    let last = null;
    try {
        return await until(async () => {
            last = await freshDump(look);
            return matches.every((match) => { try { findNode(last, match, ''); return true; } catch { return false; } }) && last;
        }, what, 20);
    } catch {
        return last;  // the caller's findNode then says which node is missing
    }
}

function findNode(dump, match, what) {
    const visit = (node) => {
        if (node.visible === false) return null;
        if (match(node)) return node;
        for (const child of node.children || []) {
            const hit = visit(child);
            if (hit) return hit;
        }
        return null;
    };
    const node = visit(dump);
    // Which scene it was: a dump of another one means the game left the expected scene.
    assert.ok(node, `no ${what} in the dump (of ${dump?.children?.[0]?.class})`);
    return node;
}
const button = (image) => (n) => n.class === 'CustomMenuItemImage' && n.image === image;

// The canvas's pixels and its place in the viewport (CSS pixels).
function canvasBox(look) {
    return look(() => {
        const canvas = document.getElementById('canvas');
        const box = canvas.getBoundingClientRect();
        return { pixelsW: canvas.width, pixelsH: canvas.height, left: box.left, top: box.top,
                 width: box.width, height: box.height, viewW: innerWidth, viewH: innerHeight };
    });
}

// Where the 768 x 1024 design area lands on a frame of w x h pixels (an upright
// scene): sideways frames show it whole between side bands; upright ones are
// covered down to 9:16, narrower ones show the middle 576 units with bands above
// and below.
function presentation(w, h) {
    let scale;
    if (w > h) scale = h / 1024;
    else if (w / h < 9 / 16) scale = w / 576;
    else scale = Math.max(w / 768, h / 1024);
    return { scale, x: (w - 768 * scale) / 2, y: (h - 1024 * scale) / 2 };
}

// A node's box in CSS pixels of the viewport (top left, y down).
function cssBox(node, box) {
    const p = presentation(box.pixelsW, box.pixelsH);
    const kx = box.width / box.pixelsW, ky = box.height / box.pixelsH;
    const { x, y, w, h } = node.bbox;
    const left = box.left + (p.x + x * p.scale) * kx, right = box.left + (p.x + (x + w) * p.scale) * kx;
    const top = box.top + (p.y + (1024 - (y + h)) * p.scale) * ky, bottom = box.top + (p.y + (1024 - y) * p.scale) * ky;
    return { left, right, top, bottom, x: (left + right) / 2, y: (top + bottom) / 2 };
}

function assertOnScreen(node, box, what) {
    const b = cssBox(node, box);
    const inside = b.left >= -0.5 && b.top >= -0.5 && b.right <= box.viewW + 0.5 && b.bottom <= box.viewH + 0.5;
    assert.ok(inside, `${what} is cut off: ${JSON.stringify(b)} in ${box.viewW}x${box.viewH}`);
    return b;
}

const audioState = (look) => look(() => (window.audioContextsMade || []).map((c) => ({
    state: c.state, time: c.currentTime,
})));

let server, browser;

before(async () => {
    assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site at ${site}: run bash scripts/web.sh`);
    server = await serve(site, { 'live-dump.txt': liveDump });
    // As a phone's browser does: no sound before the first gesture.
    browser = await launch(['--autoplay-policy=document-user-activation-required']);
    if (screens) fs.mkdirSync(screens, { recursive: true });
});

after(async () => {
    await browser?.close();
    await server?.close();
});

describe('the site on phones and tablets', () => {
    for (const device of devices) {
        test(`${device.name} (${device.width}x${device.height})`, async (t) => {
            // A profile of its own: the settings one device stores do not reach the next.
            const context = await browser.createBrowserContext();
            try {
                const { page, trace, lines } = await openGame(context,
                    server.url + 'index.html?trace=console&sw=off&script=live-dump.txt',
                    { width: device.width, height: device.height, touch: true, scale: device.scale,
                      init: keepAudioContexts });
                const look = await looker(page);
                await until(() => lastScene(trace) === 'HomeLayer', 'the home menu', 30);
                const box = await canvasBox(look);
                assert.ok(Math.abs(box.pixelsW - device.width * device.scale) <= 1, `the canvas has ${box.pixelsW} pixels across`);
                let home = await dumpWith(look, [(n) => n.image === 'Game Name.png', button('setting.png'),
                                                 (n) => n.image === 'theme_icon_1.png'], 'the home menu with its pictures');
                assert.ok(!(await audioState(look)).some((c) => c.state === 'running'), 'no sound before a gesture');

                await t.test('the title and the settings button are on screen; a tap opens the settings', async () => {
                    assertOnScreen(findNode(home, (n) => n.image === 'Game Name.png', 'title'), box, 'the title');
                    const gear = assertOnScreen(findNode(home, button('setting.png'), 'settings button'), box,
                                                'the settings button');
                    await page.touchscreen.tap(gear.x, gear.y);
                    await until(() => settingsOpened(trace) === 1, 'the settings popup');
                });

                await t.test('the first touch started the sound', async () => {
                    const contexts = await until(async () => {
                        const now = await audioState(look);
                        return now.some((c) => c.state === 'running') && now;
                    }, 'a running AudioContext', 5);
                    const running = contexts.findIndex((c) => c.state === 'running');
                    await new Promise((r) => setTimeout(r, 200));
                    assert.ok((await audioState(look))[running].time > contexts[running].time, 'its clock moves');
                });

                // The popup's close button, whole on every screen, then a fresh look at the menu.
                const popup = await dumpWith(look, [button('Close Button.png')], 'the settings popup with its pictures');
                const close = assertOnScreen(findNode(popup, button('Close Button.png'), 'close button'), box,
                                             'the popup\'s close button');
                await page.touchscreen.tap(close.x, close.y);
                await until(async () => {
                    const now = await freshDump(look);
                    try { findNode(now, button('Close Button.png'), ''); return false; } catch { home = now; return true; }
                }, 'the popup closed');

                await t.test('a finger resting on an icon does not block a tap, and taps nothing itself', async () => {
                    const icon = assertOnScreen(findNode(home, (n) => n.image === 'theme_icon_1.png', 'first icon'), box,
                                                'the first icon');
                    const gear = cssBox(findNode(home, button('setting.png'), 'settings button'), box);
                    const resting = await page.touchscreen.touchStart(icon.x, icon.y);
                    await new Promise((r) => setTimeout(r, 300));  // it rests
                    const tapping = await page.touchscreen.touchStart(gear.x, gear.y);
                    await tapping.end();
                    await until(() => settingsOpened(trace) === 2, 'the settings popup again');
                    await resting.end();
                    await new Promise((r) => setTimeout(r, 400));
                    assert.equal(lastScene(trace), 'HomeLayer', 'lifting the resting finger opened nothing');
                    const popupAgain = await dumpWith(look, [button('Close Button.png')], 'the settings popup again');
                    const closeAgain = cssBox(findNode(popupAgain, button('Close Button.png'), 'close button'), box);
                    await page.touchscreen.tap(closeAgain.x, closeAgain.y);
                });

                await t.test('a learning scene\'s back and speaker buttons are on screen and answer a tap', async () => {
                    const icon = cssBox(findNode(home, (n) => n.image === 'theme_icon_1.png', 'first icon'), box);
                    await until(async () => {
                        const now = await freshDump(look);
                        try { findNode(now, button('Close Button.png'), ''); return false; } catch { return true; }
                    }, 'the popup closed');
                    await page.touchscreen.tap(icon.x, icon.y);
                    await until(() => lastScene(trace) === 'GameSceen1', 'the alphabet scene');
                    await new Promise((r) => setTimeout(r, 600));  // its buttons come in
                    const learning = await dumpWith(look, [button('sound_on.png'), button('back.png')],
                                                    'the alphabet scene with its buttons');
                    const speaker = assertOnScreen(findNode(learning, button('sound_on.png'), 'speaker button'), box,
                                                   'the speaker button');
                    const back = assertOnScreen(findNode(learning, button('back.png'), 'back button'), box,
                                                'the back button');
                    // The speaker silences the sounds; a second tap brings them back.
                    for (const op of ['pauseAll', 'resumeAll']) {
                        const from = trace.length;
                        await page.touchscreen.tap(speaker.x, speaker.y);
                        await until(() => trace.slice(from).some((e) => e.ev === 'audio' && e.op === op), `the sounds' ${op}`);
                    }
                    await page.touchscreen.tap(back.x, back.y);
                    await until(() => lastScene(trace) === 'HomeLayer', 'the home menu again');
                });

                await t.test('the wheel scrolls the home menu as a drag would', async () => {
                    await new Promise((r) => setTimeout(r, 600));  // the menu's entrance
                    if (device.shot && screens) await page.screenshot({ path: path.join(screens, device.shot) });
                    const scrollView = (dump) => findNode(dump, (n) => n.class === 'ScrollView', 'scroll view');
                    let view = scrollView(await freshDump(look));
                    const at = cssBox(view, box);
                    const unitsPerCss = (box.pixelsW / box.width) / presentation(box.pixelsW, box.pixelsH).scale;
                    await look(() => document.getElementById('canvas').addEventListener('wheel',
                        (e) => window.wheeled.push([e.deltaY, e.deltaMode])));
                    await page.mouse.move(at.x, at.y);
                    // Down, down, up: each moves the content by the browser's own distance
                    // (the emulated device scales it) turned into design units, the way the
                    // page would have scrolled: up for a positive delta. The top edge is
                    // not reached, so nothing is clamped.
                    for (const deltaY of [120, 120, -120]) {
                        await look(() => { window.wheeled = []; });
                        await page.mouse.wheel({ deltaY });
                        let last = null;
                        const now = await until(async () => {
                            const v = scrollView(await freshDump(look));
                            const still = last && v.offset[1] === last.offset[1] && v.offset[1] !== view.offset[1];
                            last = v;
                            return still && v;
                        }, 'the menu scrolled', 5);
                        const wheeled = await look(() => window.wheeled);
                        assert.ok(wheeled.length > 0 && wheeled.every(([, mode]) => mode === 0), JSON.stringify(wheeled));
                        const distance = wheeled.reduce((sum, [dy]) => sum + dy, 0) * unitsPerCss;
                        assert.equal(Math.sign(distance), Math.sign(deltaY));
                        const moved = now.offset[1] - view.offset[1];
                        assert.ok(Math.abs(moved - distance) < 1, `moved ${moved} units for ${distance}`);
                        assert.equal(now.offset[0], view.offset[0], 'no sideways move');
                        view = now;
                    }
                    assert.equal(await look(() => scrollY), 0, 'the page itself did not scroll');
                });

                assert.deepEqual(lines.filter((l) => l.startsWith('pageerror')), [], 'no errors in the page');
            } finally {
                await context.close();
            }
        });
    }
});
