// The core's drawing front: maps design units to target pixels through the
// view's presentation and turns nodes' quads into RenderDevice triangles.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tt/geometry.h"
#include "tt/limits.h"
#include "tt/platform.h"
#include "tt/presentation.h"

namespace tt {

class Renderer {
public:
    explicit Renderer(RenderDevice& device) : device_(device) {}
    RenderDevice& device() { return device_; }

    // Design space (origin lower left) to pixels (origin top left).
    void setPresentation(const Presentation& presentation) { presentation_ = presentation; }
    Vec2 toPixels(Vec2 design) const { return presentation_.designToPixels(design); }

    // The device's frame starts with the first drawing: when that is an opaque
    // picture covering the whole target, nothing needs clearing under it. With
    // bands (at the sides or above and below), a first picture covering the design area is also drawn
    // enlarged and dimmed behind it, so the bands continue the background, and
    // the scene is clipped to the design area.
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
    void startDeviceFrame(const Texture* texture, const Vertex* quad);
    void startWithBackdrop(const Texture* texture, const Vertex* quad);

    RenderDevice& device_;
    Presentation presentation_;
    Color4B clear_;
    bool started_ = true;
    bool clippedToArea_ = false;
    int quads_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::shared_ptr<Texture> dot_;  // made on the first particle batch
    bool dotAsked_ = false;
};

// The particles' dot: white, opaque in the middle, its edge fading out smoothly.
std::vector<uint8_t> softDotPixels(int side);

// Decoded images, keyed by resolved path, within a byte budget of decoded
// pixels (4 bytes each). trim() drops the least recently used textures no node
// holds any more until the cache is within the budget; the director calls it
// when a scene is replaced, so going back to a screen seldom decodes it again.
// A picture larger than kLargestPictureBytes is refused like a broken file (the
// drawing backends check the file's header before decoding).
class TextureCache {
public:
    static constexpr size_t kLargestPictureBytes = limits::kPicturePixelBytes;
    static constexpr size_t kBudgetBytes = limits::kTextureBudgetBytes;

    static TextureCache& instance();
    // Resolves via FileUtils; a copy that does not decode (a damaged overlay
    // picture) gives way to the next one found (the pack's own). `usedPath`, if
    // given, is set to the file the picture came from ("" for none).
    std::shared_ptr<Texture> image(const std::string& fileName, std::string* usedPath = nullptr);
    void trim();
    void purgeUnused();  // drops every texture no node holds, whatever the budget
    // Whether a picture was decoded since the last trim (it often replaces one
    // that nothing holds any more, as when a scene shows its next item).
    bool hasNewSincePurge() const { return newSincePurge_; }
    void clear();
    size_t size() const;
    size_t bytes() const { return bytes_; }  // decoded size of what is cached
    void setBudget(size_t bytes) { budget_ = bytes; }  // tests
    size_t budget() const { return budget_; }
    // Each broken file is reported once.
    bool isKnownBroken(const std::string& path) const;

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        size_t bytes = 0;
        unsigned long long lastUse = 0;
    };
    std::map<std::string, Entry> entries_;
    std::map<std::string, bool> broken_;
    bool newSincePurge_ = false;
    size_t bytes_ = 0;
    size_t budget_ = kBudgetBytes;
    unsigned long long useClock_ = 0;
};

}  // namespace tt
