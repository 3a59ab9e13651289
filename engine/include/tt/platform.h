// The narrow interfaces between the engine core and its backends.
//
// The core never includes a backend header. A backend (backends/sdl,
// backends/headless, host/jni) implements these and the player wires them in
// through the Director's setRenderDevice, setAudioBackend and setHostBridge
// (director.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tt/geometry.h"

namespace tt {

// --- Drawing -------------------------------------------------------------

// A decoded image or rasterised text, owned by the backend. Its size is the
// real pixel size of the file (layouts depend on it).
class Texture {
public:
    Texture();
    virtual ~Texture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // No pixel lets anything behind it show through (decided when decoded).
    virtual bool isOpaque() const { return false; }
    // The memory its pixels really take where the backend keeps them (a
    // texture freed from main memory after upload may count nothing there);
    // may grow as the backend keeps scaled copies.
    virtual size_t bytesHeld() const {
        return static_cast<size_t>(width() > 0 ? width() : 0) * static_cast<size_t>(height() > 0 ? height() : 0) * 4;
    }
    // Unique for the process's life: a new texture never has a freed one's
    // serial, even at the same address (the renderer compares frames by it).
    unsigned long long serial() const { return serial_; }

private:
    unsigned long long serial_;
};

// One vertex in target pixels (origin top left, y down) with its texture
// coordinate (0..1) and colour.
struct Vertex {
    float x, y;
    float u, v;
    Color4B color;
};

enum class TextDirection { LeftToRight, RightToLeft };

// How a device shapes and draws a text. Every device honours all of it: a text
// is shaped as one run in `script` and `direction` (joined letters, conjuncts,
// marks and right-to-left order as the font's tables say), and with an
// outline the texture holds the ring of `outline` pixels round every glyph in
// `outlineColor`, the fill in `fill` on top of it, the whole text moved right
// and down by `outline` (so the texture is 2 * outline wider and higher).
struct TextStyle {
    // ISO 15924 ("Latn", "Deva", "Beng", "Arab", "Hani"); "" = the device's
    // default (Latin shaping); "Zzzz" = no script (no script shaping at all).
    std::string script;
    TextDirection direction = TextDirection::LeftToRight;
    int outline = 0;  // pixels; 0 = none
    Color4B outlineColor = Color4B(0, 0, 0, 255);
    // The fill of an outlined text (a text without outline is always white, to be tinted).
    Color4B fill = Color4B(255, 255, 255, 255);
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // Decoding. Returns null (and never throws) for a missing or broken file.
    virtual std::shared_ptr<Texture> loadImage(const std::string& path) = 0;
    // Text rasterised with the TrueType font at `path`, shaped and outlined as
    // `style` says, white unless outlined; `wrapWidth` > 0 wraps (each line
    // shaped alone). Null for a missing font or empty text.
    virtual std::shared_ptr<Texture> renderText(const std::string& fontPath, float pointSize,
                                                const std::string& text, int wrapWidth,
                                                const TextStyle& style) = 0;
    // Plain white text in the device's default script.
    std::shared_ptr<Texture> renderText(const std::string& fontPath, float pointSize,
                                        const std::string& text, int wrapWidth) {
        return renderText(fontPath, pointSize, text, wrapWidth, TextStyle());
    }

    // A picture the engine draws itself (the particles' soft dot): `rgba` holds
    // width x height pixels, rows top to bottom, alpha not premultiplied. Null
    // when the device makes none; the engine then draws without it.
    virtual std::shared_ptr<Texture> createTexture(int width, int height,
                                                   const std::vector<uint8_t>& rgba) {
        (void)width, (void)height, (void)rgba;
        return nullptr;
    }

    virtual int targetWidth() const = 0;   // pixels
    virtual int targetHeight() const = 0;

    virtual void beginFrame(Color4B clear) = 0;
    // A frame whose first drawing covers the whole target with opaque pixels:
    // a device may leave the target uncleared.
    virtual void beginFrameCovered() { beginFrame(Color4B(0, 0, 0, 255)); }
    // Triangles as index triples into `vertices`; `texture` may be null (flat colour).
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                               const int* indices, int indexCount) = 0;
    // Clip to a pixel rectangle (x, y from top left); nested clips intersect.
    virtual void pushClip(int x, int y, int w, int h) = 0;
    virtual void popClip() = 0;
    virtual void endFrame() = 0;

    // Drawing only what changed. A device whose target still holds, pixel for
    // pixel, the frame last finished with endFrame answers true; the renderer
    // may then start the next frame with beginFrameCovered() and redraw only
    // the rectangles that changed, each inside a pushClip of its own. Such a
    // device must draw an upright whole picture (or a flat rectangle) inside a
    // clip exactly as it draws those pixels without it. Devices that answer
    // false (the default) get every frame drawn whole.
    virtual bool holdsLastFrame() const { return false; }

    // Writes the last finished frame as PNG. False with a message in `error`.
    virtual bool saveScreenshot(const std::string& path, std::string& error) = 0;
};

// --- Audio -----------------------------------------------------------------

// The sound device. Ids are chosen by the engine (AudioEngine) and never reused;
// the backend maps them to whatever it plays.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // `path` is the resolved file; false when it cannot be decoded.
    virtual bool play(int id, const std::string& path, bool loop, float volume) = 0;
    virtual void stop(int id) = 0;
    virtual void stopAll() = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
    // Called once a frame so a backend can forget sounds that ended.
    virtual void update() {}
};

// --- Host activity -----------------------------------------------------------

struct HostArg {
    enum class Type { String, Int, Float } type;
    std::string s;
    int i = 0;
    float f = 0;
    static HostArg text(std::string v) { return {Type::String, std::move(v), 0, 0}; }
    static HostArg integer(int v) { return {Type::Int, {}, v, 0}; }
    static HostArg real(float v) { return {Type::Float, {}, 0, v}; }
};

struct HostResult {
    bool found = false;   // the static method was looked up successfully
    int intValue = 0;     // for "()I" methods
};

// Static methods of the host's Java class. `className` is given as the game
// spells it (for example "com.quorvex/AppActivity"); the bridge converts it.
class HostBridge {
public:
    virtual ~HostBridge() = default;
    virtual HostResult callStatic(const std::string& className, const std::string& method,
                                  const std::string& signature,
                                  const std::vector<HostArg>& args) = 0;
};

}  // namespace tt
