// The browser's own media for the web frontend (an emcc --js-library): WebGL on
// the page's canvas, pictures decoded by the browser (createImageBitmap), text
// drawn by the browser's font engine from the pack's own font files (FontFace),
// and sound through Web Audio (decodeAudioData). The C++ side is
// canvas_render_device.cpp and web_audio_backend.cpp.
//
// What the page sees: Module.tumbletotAudio = { context, output, sounds() }:
// the AudioContext (null until the first tap or key, which makes it: browsers
// start sound only then; suspended while the page is hidden), the node every
// sound passes through before the speakers, and how many sounds play or wait
// for their decoding; Module.tumbletotGpuReady, a promise settled once a
// worker has made a WebGL context and linked the shader (so the page's own
// context, made in main(), costs the main thread little; see `warm`), and
// takes Module.tumbletotWarmAfter, an optional promise the worker waits for.
// Nothing else is asked of the page.
mergeInto(LibraryManager.library, {
    $ttMedia__deps: ['$FS'],
    $ttMedia__postset: 'ttMedia.warm();',
    $ttMedia: {
        gl: null, program: null, vbuf: null, ibuf: null, white: null, scale: null,
        textures: {}, next: 1, decoded: 0, failed: {}, holdSince: null, awaitSince: null,
        // `recent`: [time, complete] of the last frames drawn (for the page-load benchmark);
        // `lacking`: drawn while a file the scene asked for was still on its way.
        // `unchanged`: frames the same as the one on screen, not drawn again.
        frames: { drawn: 0, held: 0, incomplete: 0, lacking: 0, unchanged: 0, recent: [] },
        // `changes` moves whenever a texture's pixels or readiness do; `last`
        // is `changes` and the canvas's size when the frame on screen was
        // drawn, or null when what is on screen is not a whole frame.
        changes: 0, last: null,
        fonts: {}, fontCount: 0, text: null,
        audio: null, output: null, buffers: null, sounds: {},
        attributes: { alpha: false, antialias: false, depth: false, stencil: false,
                      premultipliedAlpha: false, preserveDrawingBuffer: false },
        vertexSource: 'attribute vec2 p;attribute vec2 t;attribute vec4 c;uniform vec2 s;varying vec2 vt;varying vec4 vc;' +
            'void main(){vt=t;vc=c;gl_Position=vec4(p.x*s.x-1.0,1.0-p.y*s.y,0.0,1.0);}',
        fragmentSource: 'precision mediump float;uniform sampler2D u;varying vec2 vt;varying vec4 vc;' +
            'void main(){gl_FragColor=texture2D(u,vt)*vc;}',

        // The browser's first WebGL context starts its GPU side (hundreds of ms
        // in software GL), and a context made on the page blocks the main thread
        // meanwhile. Made first in a worker (OffscreenCanvas), with the same
        // shader linked, that start-up happens off the main thread while the
        // program downloads; the page's own context then comes from a warm GPU
        // side and a warm program cache. Settles true or false, within 3 s.
        // The page may give `Module.tumbletotWarmAfter`, a promise to begin after
        // (its first paint: what starts before that, the paint waits for).
        warm: function () {
            ttMedia.gpuReady = Promise.resolve(Module.tumbletotWarmAfter).then(() => new Promise((resolve) => {
                if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') { resolve(false); return; }
                let worker = null, timer = 0;
                const done = (ok) => {
                    clearTimeout(timer);
                    if (worker) worker.terminate();
                    worker = null;
                    resolve(ok);
                };
                try {
                    const code = 'onmessage=function(e){var d=e.data,ok=false;try{' +
                        'var gl=new OffscreenCanvas(1,1).getContext("webgl",d.attributes);if(gl){' +
                        'var p=gl.createProgram();[[gl.VERTEX_SHADER,d.vertex],[gl.FRAGMENT_SHADER,d.fragment]].forEach(function(x){' +
                        'var s=gl.createShader(x[0]);gl.shaderSource(s,x[1]);gl.compileShader(s);gl.attachShader(p,s);});' +
                        '["p","t","c"].forEach(function(n,i){gl.bindAttribLocation(p,i,n);});gl.linkProgram(p);' +
                        'ok=!!gl.getProgramParameter(p,gl.LINK_STATUS);var lose=gl.getExtension("WEBGL_lose_context");' +
                        'if(lose)lose.loseContext();}}catch(x){}postMessage(ok);};';
                    const url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
                    worker = new Worker(url);
                    URL.revokeObjectURL(url);
                    worker.onmessage = (e) => done(!!e.data);
                    worker.onerror = () => done(false);
                    timer = setTimeout(() => done(false), 3000);
                    worker.postMessage({ attributes: ttMedia.attributes, vertex: ttMedia.vertexSource,
                                         fragment: ttMedia.fragmentSource });
                } catch (e) {
                    done(false);  // no workers from a blob here: the page's context starts it all
                }
            }), () => false);
            Module.tumbletotGpuReady = ttMedia.gpuReady;
        },

        // Reads a file of the content from the program's file system, or null.
        file: function (path) {
            try { return FS.readFile(path); } catch (e) { return null; }
        },

        upload: function (entry, source) {
            const gl = ttMedia.gl;
            ttMedia.changes++;
            gl.bindTexture(gl.TEXTURE_2D, entry.tex);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
        },
        warn: function (key, text) {
            if (ttMedia.failed[key]) return;
            ttMedia.failed[key] = true;
            console.warn('tumbletot: ' + text);
        },

        // The few metrics FreeType reads from a TrueType font's tables (hhea,
        // head): the browser gives no line gap, and the line height and the
        // ascent must agree with the desktop's.
        fontMetrics: function (bytes) {
            const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
            if (bytes.length < 12) return null;
            const tables = view.getUint16(4), found = {};
            for (let i = 0; i < tables && 12 + i * 16 + 16 <= bytes.length; ++i) {
                const at = 12 + i * 16;
                const tag = String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
                found[tag] = view.getUint32(at + 8);
            }
            if (found.hhea === undefined || found.head === undefined ||
                found.hhea + 10 > bytes.length || found.head + 20 > bytes.length) return null;
            const upem = view.getUint16(found.head + 18);
            if (!upem) return null;
            return { upem, ascender: view.getInt16(found.hhea + 4), descender: view.getInt16(found.hhea + 6),
                     lineGap: view.getInt16(found.hhea + 8) };
        },
        font: function (path) {
            if (path in ttMedia.fonts) return ttMedia.fonts[path];
            const bytes = ttMedia.file(path);
            let entry = null;
            const metrics = bytes && ttMedia.fontMetrics(bytes);
            if (metrics && typeof FontFace !== 'undefined') {
                const family = 'tumbletot-font-' + (++ttMedia.fontCount);
                try {
                    // Made from the file's bytes, a face is ready at once.
                    const face = new FontFace(family, bytes);
                    document.fonts.add(face);
                    entry = { family, metrics, face };
                } catch (e) { entry = null; }
            }
            if (!entry) ttMedia.warn('font:' + path, 'cannot open font ' + path);
            ttMedia.fonts[path] = entry;
            return entry;
        },
        // Lines as SDL_ttf wraps them: at the last space or tab that keeps the
        // line within `wrap` pixels (else within the word), and at every newline.
        wrapLines: function (ctx, text, wrap) {
            const out = [];
            for (const paragraph of text.split(/\r\n|\r|\n/)) {
                if (wrap <= 0) { out.push(paragraph); continue; }
                let rest = paragraph;
                while (ctx.measureText(rest).width > wrap) {
                    let cut = -1;
                    for (let i = 1; i <= rest.length; ++i) {
                        if (ctx.measureText(rest.slice(0, i)).width > wrap) break;
                        if (rest[i - 1] === ' ' || rest[i - 1] === '\t') cut = i;
                        else if (cut < 0 && i === rest.length) cut = i;
                    }
                    if (cut <= 0) {
                        // No space within the width: cut the word where it overflows.
                        cut = 1;
                        while (cut < rest.length && ctx.measureText(rest.slice(0, cut + 1)).width <= wrap) ++cut;
                    }
                    out.push(rest.slice(0, cut));
                    rest = rest.slice(cut);
                }
                out.push(rest);
            }
            return out;
        },
    },

    // --- Drawing -------------------------------------------------------------------------------

    tt_media_gl_open__deps: ['$ttMedia', 'tt_media_texture_new'],
    tt_media_gl_open: function () {
        const canvas = Module.canvas;
        if (!canvas) return 0;
        const gl = canvas.getContext('webgl', ttMedia.attributes);
        if (!gl) return 0;
        const shader = (type, source) => {
            const s = gl.createShader(type);
            gl.shaderSource(s, source);
            gl.compileShader(s);
            return s;
        };
        const program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER, ttMedia.vertexSource));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER, ttMedia.fragmentSource));
        gl.bindAttribLocation(program, 0, 'p');
        gl.bindAttribLocation(program, 1, 't');
        gl.bindAttribLocation(program, 2, 'c');
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return 0;
        gl.useProgram(program);
        ttMedia.gl = gl;
        ttMedia.program = program;
        // Frames drawn, held back for pictures being decoded, and drawn with one still missing.
        Module.tumbletotFrames = ttMedia.frames;
        ttMedia.scale = gl.getUniformLocation(program, 's');
        ttMedia.vbuf = gl.createBuffer();
        ttMedia.ibuf = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, ttMedia.vbuf);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ttMedia.ibuf);
        // tt::Vertex: x, y, u, v as floats, then r, g, b, a as bytes (20 bytes).
        gl.enableVertexAttribArray(0);
        gl.enableVertexAttribArray(1);
        gl.enableVertexAttribArray(2);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 20, 0);
        gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 20, 8);
        gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, 20, 16);
        gl.enable(gl.BLEND);
        gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
        gl.activeTexture(gl.TEXTURE0);
        gl.uniform1i(gl.getUniformLocation(program, 'u'), 0);
        // Flat colour is drawn with a white pixel.
        const white = _tt_media_texture_new();
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([255, 255, 255, 255]));
        ttMedia.white = ttMedia.textures[white];
        ttMedia.white.ready = true;
        return 1;
    },

    // The canvas's pixel size follows its CSS size times the device pixel ratio.
    // Reading the CSS size costs a style and layout pass, so it is read again
    // only after the canvas or the window changed size.
    tt_media_gl_size__deps: ['$ttMedia'],
    tt_media_gl_size: function (out) {
        const canvas = Module.canvas;
        if (ttMedia.sized === undefined) {
            const changed = () => { ttMedia.sized = false; };
            if (typeof ResizeObserver !== 'undefined') new ResizeObserver(changed).observe(canvas);
            window.addEventListener('resize', changed);
            ttMedia.sized = false;
        }
        if (ttMedia.sized) {
            HEAP32[out >> 2] = canvas.width;
            HEAP32[(out >> 2) + 1] = canvas.height;
            return;
        }
        ttMedia.sized = true;
        const ratio = window.devicePixelRatio || 1;
        const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
        const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
        if (canvas.width !== w || canvas.height !== h) {
            canvas.width = w;
            canvas.height = h;
        }
        HEAP32[out >> 2] = canvas.width;
        HEAP32[(out >> 2) + 1] = canvas.height;
    },

    tt_media_texture_new__deps: ['$ttMedia'],
    tt_media_texture_new: function () {
        const gl = ttMedia.gl;
        const tex = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, tex);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        const id = ttMedia.next++;
        ttMedia.textures[id] = { tex, ready: false };
        return id;
    },

    tt_media_texture_free__deps: ['$ttMedia'],
    tt_media_texture_free: function (id) {
        const entry = ttMedia.textures[id];
        if (!entry) return;
        delete ttMedia.textures[id];
        ttMedia.changes++;
        ttMedia.gl.deleteTexture(entry.tex);
    },

    tt_media_texture_pixels__deps: ['$ttMedia'],
    tt_media_texture_pixels: function (id, w, h, rgba) {
        const entry = ttMedia.textures[id], gl = ttMedia.gl;
        gl.bindTexture(gl.TEXTURE_2D, entry.tex);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                      HEAPU8.subarray(rgba, rgba + w * h * 4));
        entry.ready = true;
        ttMedia.changes++;
    },

    // The browser decodes the picture file while the game goes on; until it
    // has, the texture draws nothing. A file that does not decode stays so.
    tt_media_texture_image__deps: ['$ttMedia'],
    tt_media_texture_image: function (id, pathPtr) {
        const path = UTF8ToString(pathPtr);
        const bytes = ttMedia.file(path);
        if (!bytes) return 0;
        createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' })
            .then((bitmap) => {
                const entry = ttMedia.textures[id];
                if (entry) {
                    ttMedia.upload(entry, bitmap);
                    entry.ready = true;
                    ttMedia.decoded++;
                }
                bitmap.close();
            })
            .catch(() => {
                const entry = ttMedia.textures[id];
                if (entry) entry.failed = true;  // no frame waits for it
                ttMedia.changes++;
                ttMedia.decoded++;
                ttMedia.warn('image:' + path, 'cannot decode ' + path);
            });
        return 1;
    },

    // How many pictures finished decoding since the last call (they need a redraw).
    tt_media_decoded__deps: ['$ttMedia'],
    tt_media_decoded: function () {
        const n = ttMedia.decoded;
        ttMedia.decoded = 0;
        return n;
    },

    // Text as SDL_ttf lays it out: the box's width from the pen's advance and
    // the glyphs' ink, its height the font's ascent to descent (lines a line
    // skip apart), the baseline at the font's ascent. The browser shapes each
    // script by itself; `rtl` sets the base direction. With `outline` > 0 a
    // ring of that many pixels in `outlineRgba` lies under the fill in
    // `fillRgba` (colours as 0xRRGGBBAA), the box 2 * outline larger and the
    // text moved by outline. `size` receives width and height; 0 when the font
    // cannot be used.
    tt_media_texture_text__deps: ['$ttMedia'],
    tt_media_texture_text: function (id, fontPtr, px, textPtr, wrap, largest, size, outline, outlineRgba, fillRgba, rtl) {
        const font = ttMedia.font(UTF8ToString(fontPtr));
        if (!font) return 0;
        const text = UTF8ToString(textPtr);
        if (!ttMedia.text) ttMedia.text = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
        const ctx = ttMedia.text;
        const css = px + 'px "' + font.family + '"';
        const direction = rtl ? 'rtl' : 'ltr';
        ctx.font = css;
        ctx.direction = direction;
        const m = font.metrics, k = px / m.upem;
        const ascent = Math.ceil(m.ascender * k);
        const height = Math.ceil((m.ascender - m.descender) * k);
        const lineSkip = Math.ceil((m.ascender - m.descender + m.lineGap) * k);
        const wrapped = wrap > 0 || /[\r\n]/.test(text);
        const lines = wrapped ? ttMedia.wrapLines(ctx, text, wrap) : [text];
        const boxes = lines.map((line) => {
            const t = ctx.measureText(line);
            const left = Math.min(0, -Math.ceil(t.actualBoundingBoxLeft));
            const right = Math.max(Math.ceil(t.actualBoundingBoxRight), Math.round(t.width));
            const top = Math.min(0, ascent - Math.ceil(t.actualBoundingBoxAscent));
            const bottom = Math.max(height, ascent + Math.ceil(t.actualBoundingBoxDescent));
            return { left, width: right - left, top, height: bottom - top };
        });
        let w = boxes[0].width, h = boxes[0].height;
        if (wrapped) {
            const widest = Math.max(...boxes.map((b) => b.width));
            w = wrap > 0 ? (lines.length > 1 ? wrap : Math.min(wrap, widest)) : widest;
            h = Math.max(height, lineSkip) + lineSkip * (lines.length - 1);
        }
        if (w <= 0 || h <= 0) return 0;
        w += 2 * outline;
        h += 2 * outline;
        if (w > largest || h > largest) {
            ttMedia.warn('font-size:' + font.family, 'a font gives text too large to draw');
            return 0;
        }
        const canvas = ctx.canvas;
        canvas.width = w;
        canvas.height = h;
        // Resizing the canvas forgets the drawing state.
        ctx.font = css;
        ctx.direction = direction;
        ctx.textAlign = 'left';
        ctx.textBaseline = 'alphabetic';
        const colour = (rgba) => 'rgba(' + (rgba >>> 24) + ',' + ((rgba >>> 16) & 255) + ',' + ((rgba >>> 8) & 255) +
                                 ',' + ((rgba & 255) / 255) + ')';
        const at = (i) => [outline - boxes[i].left, outline + (wrapped ? 0 : -boxes[i].top) + ascent + i * lineSkip];
        if (outline > 0) {
            ctx.lineJoin = 'round';
            ctx.lineWidth = 2 * outline;
            ctx.strokeStyle = colour(outlineRgba);
            lines.forEach((line, i) => ctx.strokeText(line, ...at(i)));
        }
        ctx.fillStyle = outline > 0 ? colour(fillRgba) : '#fff';
        lines.forEach((line, i) => ctx.fillText(line, ...at(i)));
        const entry = ttMedia.textures[id];
        ttMedia.upload(entry, canvas);
        entry.ready = true;
        HEAP32[size >> 2] = w;
        HEAP32[(size >> 2) + 1] = h;
        return 1;
    },

    // A frame's drawing in one call: its vertices (tt::Vertex, 20 bytes each) and
    // 16-bit indices uploaded once, then commands of five numbers each:
    //   0 r g b clear              a frame starts (cleared to r, g, b unless clear is 0)
    //   1 texture first count -    triangles from the indices (texture 0: flat colour)
    //   2 x y w h                  clip to a rectangle from the top left (w < 0: none)
    // A whole frame that shows a picture still being decoded is held back (the
    // last frame stays on screen) for up to kHoldMs, so a new screen appears
    // with all its pictures; `force` draws it anyway. 1 when drawn, 0 when held.
    // Files the running scene asked for are on their way (1) or all in (0):
    // frames are held back meanwhile, up to kAwaitMs from the first such ask.
    tt_media_await_files__deps: ['$ttMedia'],
    tt_media_await_files: function (waiting) {
        if (!waiting) ttMedia.awaitSince = null;
        else if (ttMedia.awaitSince === null) ttMedia.awaitSince = performance.now();
    },

    tt_media_submit__deps: ['$ttMedia'],
    // A frame whose drawing is the one on screen (`same`, known to the device),
    // with every texture and the canvas's size as they were, is not drawn
    // again: the canvas keeps showing it, and without a new drawing the browser
    // has nothing to composite (nor to read back where it composites in
    // software). It counts as drawn.
    tt_media_submit: function (vertices, vertexCount, indices, indexCount, commands, commandCount, force, same) {
        const kHoldMs = 700, kAwaitMs = 3000;
        const gl = ttMedia.gl, frames = ttMedia.frames;
        const start = commands >> 2;
        if (commandCount && HEAP32[start] === 0) {
            let pending = false;
            for (let i = 0, at = start; i < commandCount && !pending; ++i, at += 5) {
                const entry = HEAP32[at] === 1 && HEAP32[at + 1] ? ttMedia.textures[HEAP32[at + 1]] : null;
                pending = !!entry && !entry.ready && !entry.failed;
            }
            const now = performance.now();
            // Only once something is on screen: the first frame never waits for later files.
            const awaiting = ttMedia.awaitSince !== null && frames.drawn > 0;
            if (awaiting && !force && now - ttMedia.awaitSince < kAwaitMs) {
                frames.held++;
                return 0;
            }
            if (pending && !force) {
                if (ttMedia.holdSince === null) ttMedia.holdSince = now;
                if (now - ttMedia.holdSince < kHoldMs) {
                    frames.held++;
                    return 0;
                }
            }
            ttMedia.holdSince = null;
            const last = ttMedia.last;
            if (same && !force && last && last.changes === ttMedia.changes &&
                last.w === gl.drawingBufferWidth && last.h === gl.drawingBufferHeight) {
                frames.unchanged++;
                return 1;
            }
            frames.drawn++;
            if (pending) frames.incomplete++;
            if (awaiting) frames.lacking++;
            frames.recent.push([now, !pending && !awaiting]);
            if (frames.recent.length > 600) frames.recent.shift();
        }
        // What is drawn other than a whole frame (a forced one, a part of a large
        // one) is not a frame to compare the next with.
        ttMedia.last = force || !commandCount || HEAP32[start] !== 0 ? null
            : { changes: ttMedia.changes, w: gl.drawingBufferWidth, h: gl.drawingBufferHeight };
        gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(vertices, vertices + vertexCount * 20), gl.STREAM_DRAW);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, HEAPU16.subarray(indices >> 1, (indices >> 1) + indexCount), gl.STREAM_DRAW);
        let bound = null;
        for (let i = 0, at = start; i < commandCount; ++i, at += 5) {
            const kind = HEAP32[at];
            if (kind === 0) {
                gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
                gl.uniform2f(ttMedia.scale, 2 / gl.drawingBufferWidth, 2 / gl.drawingBufferHeight);
                gl.disable(gl.SCISSOR_TEST);
                if (HEAP32[at + 4]) {
                    gl.clearColor(HEAP32[at + 1] / 255, HEAP32[at + 2] / 255, HEAP32[at + 3] / 255, 1);
                    gl.clear(gl.COLOR_BUFFER_BIT);
                }
            } else if (kind === 1) {
                const id = HEAP32[at + 1];
                const entry = id ? ttMedia.textures[id] : ttMedia.white;
                if (!entry || !entry.ready) continue;
                if (entry !== bound) {
                    gl.bindTexture(gl.TEXTURE_2D, entry.tex);
                    bound = entry;
                }
                gl.drawElements(gl.TRIANGLES, HEAP32[at + 3], gl.UNSIGNED_SHORT, HEAP32[at + 2] * 2);
            } else if (HEAP32[at + 3] < 0) {
                gl.disable(gl.SCISSOR_TEST);
            } else {
                gl.enable(gl.SCISSOR_TEST);
                gl.scissor(HEAP32[at + 1], gl.drawingBufferHeight - HEAP32[at + 2] - HEAP32[at + 4],
                           HEAP32[at + 3], HEAP32[at + 4]);
            }
        }
        return 1;
    },

    // The frame just drawn as a PNG file (the browser's encoder); call before
    // the browser shows the frame, while the drawing buffer still holds it.
    tt_media_screenshot__deps: ['$ttMedia'],
    tt_media_screenshot: function (pathPtr) {
        try {
            const url = Module.canvas.toDataURL('image/png');
            const data = atob(url.slice(url.indexOf(',') + 1));
            const bytes = new Uint8Array(data.length);
            for (let i = 0; i < data.length; ++i) bytes[i] = data.charCodeAt(i);
            FS.writeFile(UTF8ToString(pathPtr), bytes);
            return 1;
        } catch (e) {
            return 0;
        }
    },

    // --- Sound ---------------------------------------------------------------------------------

    $ttAudio__deps: ['$ttMedia'],
    $ttAudio: {
        Context: null,
        // Listens for the first tap or key; the context is made then, not at
        // start-up: making one holds the main thread for tens of ms, and
        // browsers start sound only from a tap or a key anyway. Sounds asked
        // for before wait, as they would in a suspended context, and start
        // then from their beginning.
        open: function () {
            if (ttAudio.Context) return true;
            const Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return false;
            ttAudio.Context = Context;
            ttMedia.buffers = new Map();  // made here: the library's literals hold plain values only
            Module.tumbletotAudio = {
                get context() { return ttMedia.audio; },
                get output() { return ttMedia.output; },
                sounds: function () { return Object.keys(ttMedia.sounds).length; },
            };
            const gesture = () => {
                const audio = ttAudio.context() || ttAudio.make();
                if (audio && audio.state === 'suspended' && !document.hidden) audio.resume();
            };
            for (const type of ['pointerdown', 'pointerup', 'touchend', 'keydown'])
                document.addEventListener(type, gesture, true);
            // A hidden page is silent, as a phone silences an app in the background.
            document.addEventListener('visibilitychange', () => {
                const audio = ttAudio.context();
                if (!audio) return;
                if (document.hidden) audio.suspend();
                else audio.resume();
            });
            return true;
        },
        context: function () { return ttMedia.audio; },
        make: function () {
            let audio;
            try { audio = new ttAudio.Context(); } catch (e) { return null; }
            ttMedia.audio = audio;
            ttMedia.output = audio.createGain();
            ttMedia.output.connect(audio.destination);
            for (const sound of Object.values(ttMedia.sounds)) ttAudio.load(sound);
            return audio;
        },
        // Its gain node and its decoding; it starts once decoded unless paused.
        load: function (sound) {
            const audio = ttMedia.audio;
            sound.gain = audio.createGain();
            sound.gain.gain.value = sound.volume;
            sound.gain.connect(ttMedia.output);
            ttAudio.buffer(sound.path).then((buffer) => {
                if (ttMedia.sounds[sound.id] !== sound) return;  // stopped meanwhile
                if (!buffer) { delete ttMedia.sounds[sound.id]; sound.gain.disconnect(); return; }
                sound.buffer = buffer;
                if (!sound.paused) ttAudio.start(sound, 0);
            });
        },
        // One decoding per file; the promise gives the AudioBuffer or null. The
        // kKept most recently played stay decoded (as the mixer's cache does);
        // an older one is dropped unless it is playing.
        buffer: function (path) {
            const kKept = 64;
            const audio = ttMedia.audio;
            const kept = ttMedia.buffers;
            if (kept.has(path)) {
                const promise = kept.get(path);
                kept.delete(path);
                kept.set(path, promise);
                return promise;
            }
            const bytes = ttMedia.file(path);
            const promise = !bytes || !audio ? Promise.resolve(null)
                : audio.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
                    .catch(() => { ttMedia.warn('sound:' + path, 'cannot decode ' + path); return null; });
            kept.set(path, promise);
            if (kept.size > kKept) {
                const playing = new Set(Object.values(ttMedia.sounds).map((sound) => sound.path));
                for (const old of kept.keys()) {
                    if (kept.size <= kKept) break;
                    if (!playing.has(old)) kept.delete(old);
                }
            }
            return promise;
        },
        start: function (sound, offset) {
            const audio = ttMedia.audio;
            const source = audio.createBufferSource();
            source.buffer = sound.buffer;
            source.loop = sound.loop;
            source.connect(sound.gain);
            source.onended = () => {
                if (sound.source === source && !sound.loop && !sound.paused) delete ttMedia.sounds[sound.id];
            };
            sound.source = source;
            sound.started = audio.currentTime - offset;
            source.start(0, offset);
        },
        halt: function (sound) {
            if (!sound.source) return;
            sound.source.onended = null;
            try { sound.source.stop(); } catch (e) { /* not started */ }
            sound.source.disconnect();
            sound.source = null;
        },
    },

    tt_media_audio_open__deps: ['$ttAudio'],
    tt_media_audio_open: function () { return ttAudio.open() ? 1 : 0; },

    // Starts the sound once decoded (now if it was before); 0 when there is no such file.
    tt_media_audio_play__deps: ['$ttAudio', 'tt_media_audio_stop'],
    tt_media_audio_play: function (id, pathPtr, loop, volume) {
        const path = UTF8ToString(pathPtr);
        if (!ttAudio.Context) return 1;
        if (!ttMedia.buffers.has(path) && !FS.analyzePath(path).exists) return 0;
        _tt_media_audio_stop(id);
        const sound = { id, path, loop: !!loop, volume: Math.min(1, Math.max(0, volume)), gain: null, source: null,
                        buffer: null, paused: false, offset: 0 };
        ttMedia.sounds[id] = sound;
        if (ttMedia.audio) ttAudio.load(sound);  // else once the first tap has made the context
        return 1;
    },

    tt_media_audio_stop__deps: ['$ttAudio'],
    tt_media_audio_stop: function (id) {
        const sound = ttMedia.sounds[id];
        if (!sound) return;
        delete ttMedia.sounds[id];
        ttAudio.halt(sound);
        if (sound.gain) sound.gain.disconnect();
    },

    tt_media_audio_stop_all__deps: ['$ttAudio', 'tt_media_audio_stop'],
    tt_media_audio_stop_all: function () {
        for (const id of Object.keys(ttMedia.sounds)) _tt_media_audio_stop(Number(id));
    },

    // Pausing keeps each sound's place; sounds started while paused play at once,
    // as the mixer's do.
    tt_media_audio_pause_all__deps: ['$ttAudio'],
    tt_media_audio_pause_all: function () {
        const audio = ttMedia.audio;
        for (const sound of Object.values(ttMedia.sounds)) {
            if (sound.paused) continue;
            sound.paused = true;
            if (audio && sound.source && sound.buffer) {
                const played = audio.currentTime - sound.started;
                sound.offset = sound.loop ? played % sound.buffer.duration : Math.min(played, sound.buffer.duration);
                ttAudio.halt(sound);
            }
        }
    },

    tt_media_audio_resume_all__deps: ['$ttAudio', 'tt_media_audio_stop'],
    tt_media_audio_resume_all: function () {
        for (const sound of Object.values(ttMedia.sounds)) {
            if (!sound.paused) continue;
            sound.paused = false;
            if (sound.buffer) {
                if (!sound.loop && sound.offset >= sound.buffer.duration) _tt_media_audio_stop(sound.id);
                else ttAudio.start(sound, sound.offset);
            }
        }
    },

});
