// tt::RenderDevice on an SDL_Renderer: one drawing path for both targets, the
// offscreen surface (SoftwareRenderDevice) and the window (WindowFrontend).
//
//   Libraries   SDL_image and SDL_ttf are initialised once per process
//   Textures    SdlTexture wraps an SDL_Texture of one renderer
//   Device      decoding, text, triangles, clipping, read-back
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tt/platform.h"

namespace tt_sdl {

// --- Libraries ---------------------------------------------------------------------------
// Initialises SDL_image (PNG, JPEG) and SDL_ttf the first time it is called.
void initImageAndTextLibraries();

// --- Textures ----------------------------------------------------------------------------
// A decoded image or text bound to the renderer that created it. Its size is
// the real pixel size of the picture. On a software renderer the texture's
// own pixels (read in place, not kept twice) give it one copy scaled to the
// size it is drawn at: the software blitter then copies pixels one to one
// instead of rescaling the picture at every frame.
class SdlTexture : public tt::Texture {
public:
    // The renderer a texture belongs to, shared with the device: when the
    // device goes, SDL frees the renderer's textures itself and `alive` tells
    // the textures still held elsewhere (caches) not to free them again.
    struct Owner {
        SDL_Renderer* renderer = nullptr;
        bool alive = true;
    };
    // Takes ownership of `texture`; `readable`: a streaming texture of a
    // software renderer, whose pixels can be read in place.
    SdlTexture(std::shared_ptr<Owner> owner, SDL_Texture* texture, int width, int height,
               bool readable, bool opaque = false);
    ~SdlTexture() override;
    SdlTexture(const SdlTexture&) = delete;
    SdlTexture& operator=(const SdlTexture&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    bool isOpaque() const override { return opaque_; }
    const Owner* owner() const { return owner_.get(); }
    SDL_Texture* native() const { return texture_; }

    // The texture to draw for a destination of `w` x `h` whole pixels: a copy
    // scaled to that size (one kept, replaced when the size changes), so the
    // pixels drawn never depend on the sizes drawn before.
    SDL_Texture* forDestinationSize(int w, int h) const;
    size_t bytesHeld() const override;
    bool hasScaledCopy() const { return scaled_ != nullptr; }
    // A small picture drawn many times in one batch at whole-pixel sizes (the
    // particles' dot): a copy at `w` x `h`, scaled as SDL's own scaled copy
    // would scale it, kept for later frames. Null when the picture is not one
    // of those or the size is out of range.
    SDL_Texture* batchCopy(int w, int h) const;
    static constexpr int kLargestBatchPicture = 64;

private:
    std::shared_ptr<Owner> owner_;
    SDL_Texture* texture_;
    int width_, height_;
    // The texture's pixels as a surface viewing them (locked), or null.
    SDL_Surface* lockPixels() const;
    void unlockPixels(SDL_Surface* view) const;

    bool readable_;
    bool opaque_;
    // The scaled copy is a cache: drawing through a const texture may refresh it.
    mutable SDL_Texture* scaled_ = nullptr;
    mutable int scaledW_ = 0, scaledH_ = 0;
    mutable std::map<std::pair<int, int>, SDL_Texture*> batchCopies_;
};

// --- Device ------------------------------------------------------------------------------
// Opaque pictures (every pixel's alpha full, found when decoded) are copied
// without blending whenever they are drawn at full opacity: the blended copy
// is most of a software-rendered frame.
class SdlRenderDevice : public tt::RenderDevice {
public:
    // `renderer` is not owned; it must outlive the device's textures' use.
    explicit SdlRenderDevice(SDL_Renderer* renderer = nullptr);
    ~SdlRenderDevice() override;

    std::shared_ptr<tt::Texture> loadImage(const std::string& path) override;
    using tt::RenderDevice::renderText;
    // Shaped by SDL_ttf's HarfBuzz in the style's script and direction; the
    // outline is the font library's stroke of each glyph, drawn under the fill.
    std::shared_ptr<tt::Texture> renderText(const std::string& fontPath, float pointSize,
                                            const std::string& text, int wrapWidth,
                                            const tt::TextStyle& style) override;
    std::shared_ptr<tt::Texture> createTexture(int width, int height,
                                               const std::vector<uint8_t>& rgba) override;
    int targetWidth() const override;
    int targetHeight() const override;
    void beginFrame(tt::Color4B clear) override;
    void beginFrameCovered() override;
    void drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    void pushClip(int x, int y, int w, int h) override;
    void popClip() override;
    void endFrame() override;
    bool saveScreenshot(const std::string& path, std::string& error) override;
    bool holdsLastFrame() const override;

    // A window's frames drawn into a texture of its size that outlives each
    // present, so the next frame redraws only what changed; presentFrame()
    // copies it to the window. Off when the renderer cannot draw into textures.
    void keepFramesInTexture();
    // Shows the last finished frame (the window's present).
    void presentFrame();
    // The kept frame is gone (the device lost its textures).
    void forgetFrame() { frameKept_ = false; }

    // The target's pixels as RGBA bytes, rows top to bottom.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string& error);
    SDL_Renderer* renderer() const { return renderer_; }
    bool isSoftware() const { return software_; }

    // Whether the target still holds the last finished frame. A window loses it
    // when the frame is presented; saveScreenshot then asks `redraw` for the
    // same frame again before reading it back.
    void setFrameKept(bool kept) { frameKept_ = kept; }
    void setRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }

protected:
    void setRenderer(SDL_Renderer* renderer);
    void closeFonts();

private:
    std::shared_ptr<tt::Texture> makeTexture(SDL_Surface* surface);
    // One open font per file, size and outline width (the outline is a font state).
    TTF_Font* font(const std::string& path, int pointSize, int outline = 0);
    void applyClip();
    void drawTurnedQuads(SDL_Texture* native, const tt::Vertex* vertices, int vertexCount);
    bool drawBatchAtWholeSizes(const SdlTexture& texture, const tt::Vertex* quads, int vertexCount,
                               SDL_BlendMode blend);

    SDL_Renderer* renderer_ = nullptr;
    std::shared_ptr<SdlTexture::Owner> owner_;
    bool software_ = false;
    bool clippedAway_ = false;  // the innermost clip is empty
    std::vector<tt::Vertex> scratch_;  // quads reordered for the software renderer
    std::vector<int> scratchIndices_;  // and turned pictures split into fans
    std::vector<SDL_Rect> clips_;
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;  // null: the font did not open
    bool frameKept_ = false;
    std::function<void()> redraw_;
    // Frames persist between frames: the offscreen surface, or `target_`.
    bool keepsFrames_ = false;
    bool intoTexture_ = false;
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    bool targetBound_ = false;
    void bindTarget();
    void unbindTarget();

protected:
    void setKeepsFrames(bool keeps) { keepsFrames_ = keeps; }
};

}  // namespace tt_sdl
