// Design units to target pixels, quads to triangles, and the texture cache.
#include "tt/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "tt/director.h"
#include "tt/services.h"

namespace tt {

namespace {

constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
constexpr float kBackdropBrightness = 0.6f;

// An axis-aligned quad on screen (every corner a corner of its bounds) whose
// bounds hold `area`, half a pixel of rounding allowed.
bool quadCovers(const Vertex* quad, const Rect& area) {
    float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, quad[i].x);
        maxX = std::max(maxX, quad[i].x);
        minY = std::min(minY, quad[i].y);
        maxY = std::max(maxY, quad[i].y);
    }
    for (int i = 0; i < 4; ++i) {
        if ((quad[i].x != minX && quad[i].x != maxX) || (quad[i].y != minY && quad[i].y != maxY)) return false;
    }
    constexpr float slack = 0.5f;
    return minX <= area.minX() + slack && maxX >= area.maxX() - slack && minY <= area.minY() + slack &&
           maxY >= area.maxY() - slack;
}

bool quadIsOpaque(const Texture* texture, const Vertex* quad) {
    for (int i = 0; i < 4; ++i)
        if (quad[i].color.a != 255) return false;
    return !texture || texture->isOpaque();
}

}  // namespace

void Renderer::begin(Color4B clear) {
    quads_ = 0;
    clear_ = clear;
    started_ = false;
}

void Renderer::startDeviceFrame(const Texture* texture, const Vertex* quad) {
    started_ = true;
    if (presentation_.sideBands) {
        startWithBackdrop(texture, quad);
        // What the scene draws stays inside the design area, as on a phone's screen.
        const Rect& a = presentation_.designArea;
        const int x0 = static_cast<int>(std::lround(a.minX())), x1 = static_cast<int>(std::lround(a.maxX()));
        device_.pushClip(x0, 0, x1 - x0, static_cast<int>(std::lround(presentation_.frame.height)));
        clippedToArea_ = true;
        return;
    }
    const Rect target(0, 0, presentation_.frame.width, presentation_.frame.height);
    if (quad && quadCovers(quad, target) && quadIsOpaque(texture, quad)) device_.beginFrameCovered();
    else device_.beginFrame(clear_);
}

void Renderer::startWithBackdrop(const Texture* texture, const Vertex* quad) {
    const Rect& area = presentation_.designArea;
    if (!quad || area.size.width <= 0 || area.size.height <= 0 || !quadCovers(quad, area)) {
        device_.beginFrame(clear_);
        return;
    }
    const Size frame = presentation_.frame;
    const float k = std::max(frame.width / area.size.width, frame.height / area.size.height);
    const Vec2 centre(area.minX() + area.size.width * 0.5f, area.minY() + area.size.height * 0.5f);
    Vertex backdrop[4];
    for (int i = 0; i < 4; ++i) {
        backdrop[i] = quad[i];
        backdrop[i].x = centre.x + (quad[i].x - centre.x) * k;
        backdrop[i].y = centre.y + (quad[i].y - centre.y) * k;
        Color4B& c = backdrop[i].color;
        c.r = static_cast<uint8_t>(c.r * kBackdropBrightness);
        c.g = static_cast<uint8_t>(c.g * kBackdropBrightness);
        c.b = static_cast<uint8_t>(c.b * kBackdropBrightness);
    }
    if (quadIsOpaque(texture, quad)) device_.beginFrameCovered();
    else device_.beginFrame(clear_);
    device_.drawTriangles(texture, backdrop, 4, kQuadIndices, 6);
}

void Renderer::end() {
    if (!started_) startDeviceFrame(nullptr, nullptr);
    if (clippedToArea_) device_.popClip();
    clippedToArea_ = false;
    device_.endFrame();
}

void Renderer::drawQuad(const Texture* texture, const Transform& world, const Size& size,
                        Color4B color, Rect textureRect) {
    if (size.width <= 0 || size.height <= 0 || color.a == 0) return;
    // Corners counter-clockwise from the lower left; texture v runs downwards.
    const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    const float u0 = textureRect.minX(), u1 = textureRect.maxX();
    const float v0 = textureRect.minY(), v1 = textureRect.maxY();
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    vertices_.resize(4);
    for (int i = 0; i < 4; ++i) {
        Vec2 p = toPixels(world.apply(corners[i]));
        vertices_[static_cast<size_t>(i)] = Vertex{detail::finiteOr(p.x), detail::finiteOr(p.y), us[i], vs[i], color};
    }
    if (!started_) startDeviceFrame(texture, vertices_.data());
    device_.drawTriangles(texture, vertices_.data(), 4, kQuadIndices, 6);
    ++quads_;
}

void Renderer::drawSquares(const Transform& world, const std::vector<Vec2>& centres,
                           const std::vector<float>& sizes, const std::vector<Color4B>& colours) {
    size_t n = std::min(centres.size(), std::min(sizes.size(), colours.size()));
    if (n == 0) return;
    vertices_.resize(n * 4);
    indices_.resize(n * 6);
    for (size_t i = 0; i < n; ++i) {
        float h = sizes[i] * 0.5f;
        Vec2 c = centres[i];
        const Vec2 corners[4] = {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
        for (size_t k = 0; k < 4; ++k) {
            Vec2 p = toPixels(world.apply(corners[k]));
            vertices_[i * 4 + k] = Vertex{detail::finiteOr(p.x), detail::finiteOr(p.y), 0, 0, colours[i]};
        }
        int base = static_cast<int>(i * 4);
        int* idx = &indices_[i * 6];
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx[3] = base;
        idx[4] = base + 2;
        idx[5] = base + 3;
    }
    if (!started_) startDeviceFrame(nullptr, nullptr);
    device_.drawTriangles(nullptr, vertices_.data(), static_cast<int>(n * 4), indices_.data(),
                          static_cast<int>(n * 6));
    quads_ += static_cast<int>(n);
}

void Renderer::pushClip(const Transform& world, const Size& size) {
    if (!started_) startDeviceFrame(nullptr, nullptr);
    Rect r = world.applyToRect(Rect(0, 0, size.width, size.height));
    // Opposite corners; a turned presentation swaps which is which on screen.
    Vec2 a = toPixels(Vec2(r.minX(), r.maxY()));
    Vec2 b = toPixels(Vec2(r.maxX(), r.minY()));
    int x0 = static_cast<int>(std::lround(detail::finiteOr(std::min(a.x, b.x))));
    int y0 = static_cast<int>(std::lround(detail::finiteOr(std::min(a.y, b.y))));
    int x1 = static_cast<int>(std::lround(detail::finiteOr(std::max(a.x, b.x))));
    int y1 = static_cast<int>(std::lround(detail::finiteOr(std::max(a.y, b.y))));
    device_.pushClip(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void Renderer::popClip() { device_.popClip(); }

// --- TextureCache -------------------------------------------------------------------------

TextureCache& TextureCache::instance() {
    // Never destroyed: textures belong to a backend that may be gone at exit.
    static TextureCache* cache = new TextureCache;
    return *cache;
}

std::shared_ptr<Texture> TextureCache::image(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    RenderDevice* device = Director::getInstance()->getRenderDevice();
    if (!device) return nullptr;  // nothing can be decoded without a drawing backend
    std::string path = FileUtils::instance().fullPathForFilename(fileName);
    if (path.empty()) {
        warnOnce("image:" + fileName, "missing image \"" + fileName + "\"");
        return nullptr;
    }
    auto found = entries_.find(path);
    if (found != entries_.end()) return found->second.texture;
    if (broken_.count(path)) return nullptr;
    std::shared_ptr<Texture> texture = device->loadImage(path);
    if (!texture || texture->width() <= 0 || texture->height() <= 0) {
        broken_[path] = true;
        warnOnce("image:" + path, "broken image \"" + path + "\"");
        return nullptr;
    }
    entries_[path] = Entry{texture};
    newSincePurge_ = true;
    Director::getInstance()->setNeedsDrawing();
    return texture;
}

void TextureCache::purgeUnused() {
    newSincePurge_ = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.texture.use_count() <= 1)
            it = entries_.erase(it);
        else
            ++it;
    }
}

void TextureCache::clear() {
    entries_.clear();
    broken_.clear();
    newSincePurge_ = false;
}

size_t TextureCache::size() const { return entries_.size(); }

bool TextureCache::isKnownBroken(const std::string& path) const { return broken_.count(path) > 0; }

}  // namespace tt
