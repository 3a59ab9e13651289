// A drawing target without pixels: images are measured (PNG and JPEG headers)
// so layouts get their real sizes, text gets an estimated size, and drawing is
// only counted. Fast enough for tests that build hundreds of scenes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tt/platform.h"
#include "tt/presentation.h"

namespace tt_test {

class MeasuringRenderDevice : public tt::RenderDevice {
public:
    MeasuringRenderDevice(int width = tt::kDesignWidth, int height = tt::kDesignHeight)
        : width_(width), height_(height) {}

    std::shared_ptr<tt::Texture> loadImage(const std::string& path) override;
    using tt::RenderDevice::renderText;
    std::shared_ptr<tt::Texture> renderText(const std::string& fontPath, float pointSize,
                                            const std::string& text, int wrapWidth,
                                            const tt::TextStyle& style) override;
    int targetWidth() const override { return width_; }
    int targetHeight() const override { return height_; }
    void beginFrame(tt::Color4B clear) override;
    void drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    void pushClip(int x, int y, int w, int h) override { ++clipDepth_; }
    void popClip() override { --clipDepth_; }
    void endFrame() override { ++framesDrawn_; }
    bool saveScreenshot(const std::string& path, std::string& error) override;

    int framesDrawn() const { return framesDrawn_; }
    int trianglesInLastFrame() const { return triangles_; }

    // Width and height from a PNG or JPEG file header; false for anything else.
    static bool measureImage(const std::string& path, int& width, int& height);

private:
    int width_, height_;
    int framesDrawn_ = 0;
    int triangles_ = 0;
    int clipDepth_ = 0;
};

}  // namespace tt_test
