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

// A frame is recorded as a list of draw commands and then drawn: whole, or,
// when the device still holds the last frame (RenderDevice::holdsLastFrame),
// only inside the rectangles where this frame's list differs from the last
// one's. Commands that appear in both lists in the same order leave their
// pixels as they were; every other command's box (for a particle batch, each
// particle's box) is redrawn, with everything that touches it, clipped to it.
// Pictures that are not drawn upright and whole, and particles, are redrawn
// whole wherever they are touched, so nothing depends on how a device clips them.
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
    // Draws the recorded frame. False when nothing was drawn because nothing
    // changed since the last frame (the device's target still shows it).
    bool end();
    int quadsDrawn() const { return quads_; }

    // Every frame drawn whole (tests, benchmarks, devices that lose frames).
    void setPartialRedraw(bool allowed) { partialAllowed_ = allowed; }
    // The next frame is drawn whole (the target was drawn by someone else).
    void forgetLastFrame() { last_.valid = false; }
    enum class FrameKind { Whole, Partial, Unchanged };
    struct FrameStats {
        FrameKind kind = FrameKind::Whole;
        int rectangles = 0;      // redrawn rectangles of a partial frame
        long long pixels = 0;    // pixels inside them (may count overlaps twice)
    };
    const FrameStats& lastFrameStats() const { return stats_; }

    struct Box {  // pixels, from top left, x1 and y1 exclusive
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
        bool intersects(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        Box intersection(const Box& o) const;
        Box unite(const Box& o) const;
        bool contains(const Box& o) const { return o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1; }
        bool operator==(const Box& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    };

private:
    struct Command {
        const Texture* texture = nullptr;
        unsigned long long serial = 0;  // the texture's, 0 for flat colour
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        bool clipped = false;
        Box clip;     // the clip it is drawn in (nested clips intersected)
        Box bounds;   // the pixels it may touch, inside the clip and the target
        bool batch = false;  // independent quads (particles), each redrawn whole
        bool whole = false;  // redrawn whole wherever it is touched
        size_t hash = 0;
    };
    struct Frame {
        bool valid = false;
        bool covered = false;  // the first command covers the target with opaque pixels
        Color4B clear;
        int width = 0, height = 0;
        std::vector<Command> commands;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        bool hashed = false;  // the commands' hashes are filled in (only frames compared need them)
        void reset();
    };
    void hashCommands(Frame& frame) const;

    void startFrame(const Texture* texture, const Vertex* quad);
    void startWithBackdrop(const Texture* texture, const Vertex* quad);
    void record(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                int indexCount, bool batch);
    bool sameCommand(const Frame& a, const Command& x, const Frame& b, const Command& y) const;
    bool findDamage(std::vector<Box>& damage);
    void addCommandDamage(const Frame& frame, const Command& command, std::vector<Box>& damage) const;
    void drawWhole();
    void drawPartial(const std::vector<Box>& damage);
    void drawCommand(const Command& command, const Box* inside);

    RenderDevice& device_;
    Presentation presentation_;
    Color4B clear_;
    bool started_ = true;
    int quads_ = 0;
    std::vector<Box> clipStack_;
    Frame frame_, last_;
    bool partialAllowed_ = true;
    FrameStats stats_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Vertex> subsetVertices_;
    std::vector<int> subsetIndices_;
    std::shared_ptr<Texture> dot_;  // made on the first particle batch
    bool dotAsked_ = false;
};

// The particles' dot: white, opaque in the middle, its edge fading out smoothly.
std::vector<uint8_t> softDotPixels(int side);

// Decoded images, keyed by resolved path, within a byte budget of what their
// textures hold (Texture::bytesHeld). trim() drops the least recently used textures no node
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
    // What the cached pictures take where the device keeps them (their
    // scaled copies too), as of the last trim or decoding.
    size_t bytes() const { return bytes_; }
    void setBudget(size_t bytes) { budget_ = bytes; }  // tests
    size_t budget() const { return budget_; }
    // Each broken file is reported once.
    bool isKnownBroken(const std::string& path) const;

private:
    void refreshBytes();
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
