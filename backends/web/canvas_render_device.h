// tt::RenderDevice on the page's canvas through WebGL (media.js): pictures are
// decoded by the browser, text is drawn by the browser's font engine from the
// pack's font files, and a frame's triangles are kept here and handed over in
// one call at its end (one upload, one draw per run of one texture).
//
// A picture's size is read from its file's header, so layouts are right at
// once; its pixels arrive when the browser has decoded them (it draws nothing
// until then, and decodedSinceAsked() tells the frontend to redraw). A frame
// that shows a picture still being decoded is held back for a moment, so a
// screen appears whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt_web {

class CanvasRenderDevice : public tt::RenderDevice {
public:
    CanvasRenderDevice();
    bool valid() const { return valid_; }

    std::shared_ptr<tt::Texture> loadImage(const std::string& path) override;
    using tt::RenderDevice::renderText;
    // The engine's text contract (tt/platform.h): the style's outline, colours
    // and direction; the browser's shaper finds each run's script itself.
    std::shared_ptr<tt::Texture> renderText(const std::string& fontPath, float pointSize,
                                            const std::string& text, int wrapWidth,
                                            const tt::TextStyle& style) override;
    // Text with a ring of `outline` pixels in `outlineColor` under the fill in
    // `fill` (the box 2 * outline larger), in a base direction; the browser
    // finds each run's script.
    std::shared_ptr<tt::Texture> renderStyledText(const std::string& fontPath, float pointSize,
                                                  const std::string& text, int wrapWidth, int outline,
                                                  tt::Color4B outlineColor, tt::Color4B fill, bool rightToLeft);
    std::shared_ptr<tt::Texture> createTexture(int width, int height,
                                               const std::vector<uint8_t>& rgba) override;

    int targetWidth() const override { return width_; }
    int targetHeight() const override { return height_; }
    // Follows the canvas's size on the page.
    void refreshSize();

    void beginFrame(tt::Color4B clear) override;
    void beginFrameCovered() override;
    void drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    void pushClip(int x, int y, int w, int h) override;
    void popClip() override;
    void endFrame() override;
    bool saveScreenshot(const std::string& path, std::string& error) override;

    // Draws the scene again (a screenshot needs the frame in the drawing buffer).
    void setRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
    // Whether pictures finished decoding since the last call.
    bool decodedSinceAsked();
    // The last frame was held back until its pictures are decoded: draw it again.
    bool frameHeld() const { return held_; }

private:
    struct Clip {
        int x, y, w, h;
    };
    void closeBatch();
    bool submit(bool force);
    void startFrame(tt::Color4B clear, bool cleared);
    void clipCommand();

    bool valid_ = false;
    bool held_ = false;
    bool forceNext_ = false;  // a screenshot draws what there is
    int width_ = 1, height_ = 1;
    int batchTexture_ = -1;
    size_t batchStart_ = 0;  // the open batch's first index
    std::vector<tt::Vertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<int> commands_;  // five numbers each (media.js, tt_media_submit)
    // The whole frame on screen, drawn without force (for `same`); swapped, not copied.
    bool shownValid_ = false;
    std::vector<tt::Vertex> shownVertices_;
    std::vector<uint16_t> shownIndices_;
    std::vector<int> shownCommands_;
    std::vector<Clip> clips_;
    std::function<void()> redraw_;
};

}  // namespace tt_web
