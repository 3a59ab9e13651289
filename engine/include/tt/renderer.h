// The core's drawing front: maps design units to target pixels under the
// no-border policy and turns nodes' quads into RenderDevice triangles.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tt/geometry.h"
#include "tt/platform.h"

namespace tt {

class Renderer {
public:
    explicit Renderer(RenderDevice& device) : device_(device) {}
    RenderDevice& device() { return device_; }

    // Design space (origin lower left) to pixels (origin top left).
    void setViewport(float scale, Vec2 designOriginInPixels, float targetHeight);
    // Separate horizontal and vertical factors (the exact-fit policy).
    void setViewport(float scaleX, float scaleY, Vec2 designOriginInPixels, float targetHeight);
    Vec2 toPixels(Vec2 design) const;

    void begin(Color4B clear);
    // A quad of `size` in the node space given by `world`, textured (or flat when null).
    void drawQuad(const Texture* texture, const Transform& world, const Size& size,
                  Color4B color, Rect textureRect = Rect(0, 0, 1, 1));
    // Many small particles at once, centred at world points: soft round dots of
    // `sizes` across (flat squares when the device cannot make the dot).
    void drawSquares(const Transform& world, const std::vector<Vec2>& centres,
                     const std::vector<float>& sizes, const std::vector<Color4B>& colours);
    void pushClip(const Transform& world, const Size& size);
    void popClip();
    void end();
    int quadsDrawn() const { return quads_; }

private:
    RenderDevice& device_;
    float scale_ = 1;
    float scaleY_ = 1;
    Vec2 origin_;
    float targetHeight_ = 0;
    int quads_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::shared_ptr<Texture> dot_;  // made on the first particle batch
    bool dotAsked_ = false;
};

// The particles' dot: white, opaque in the middle, its edge fading out smoothly.
std::vector<uint8_t> softDotPixels(int side);

// Decoded images, keyed by resolved path. purgeUnused() drops every texture no
// node holds any more; the director calls it when a scene is replaced.
class TextureCache {
public:
    static TextureCache& instance();
    std::shared_ptr<Texture> image(const std::string& fileName);  // resolves via FileUtils
    void purgeUnused();
    // Whether a picture was decoded since the last purge (it often replaces one
    // that nothing holds any more, as when a scene shows its next item).
    bool hasNewSincePurge() const { return newSincePurge_; }
    void clear();
    size_t size() const;
    // Each broken file is reported once.
    bool isKnownBroken(const std::string& path) const;

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
    };
    std::map<std::string, Entry> entries_;
    std::map<std::string, bool> broken_;
    bool newSincePurge_ = false;
};

}  // namespace tt
