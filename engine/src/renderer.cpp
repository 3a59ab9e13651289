// Design units to target pixels, quads to triangles, and the texture cache.
#include "tt/renderer.h"

#include <algorithm>

#include <cmath>

#include "engine_internal.h"
#include "tt/director.h"
#include "tt/services.h"

namespace tt {

void Renderer::setViewport(float scale, Vec2 designOriginInPixels, float targetHeight) {
    setViewport(scale, scale, designOriginInPixels, targetHeight);
}

void Renderer::setViewport(float scaleX, float scaleY, Vec2 designOriginInPixels, float targetHeight) {
    scale_ = scaleX;
    scaleY_ = scaleY;
    origin_ = designOriginInPixels;
    targetHeight_ = targetHeight;
}

Vec2 Renderer::toPixels(Vec2 design) const {
    return Vec2(origin_.x + design.x * scale_, origin_.y - design.y * scaleY_);
}

void Renderer::begin(Color4B clear) {
    quads_ = 0;
    device_.beginFrame(clear);
}

void Renderer::end() { device_.endFrame(); }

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
    static const int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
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
    device_.drawTriangles(nullptr, vertices_.data(), static_cast<int>(n * 4), indices_.data(),
                          static_cast<int>(n * 6));
    quads_ += static_cast<int>(n);
}

void Renderer::pushClip(const Transform& world, const Size& size) {
    Rect r = world.applyToRect(Rect(0, 0, size.width, size.height));
    Vec2 topLeft = toPixels(Vec2(r.minX(), r.maxY()));
    Vec2 bottomRight = toPixels(Vec2(r.maxX(), r.minY()));
    int x0 = static_cast<int>(std::lround(detail::finiteOr(topLeft.x)));
    int y0 = static_cast<int>(std::lround(detail::finiteOr(topLeft.y)));
    int x1 = static_cast<int>(std::lround(detail::finiteOr(bottomRight.x)));
    int y1 = static_cast<int>(std::lround(detail::finiteOr(bottomRight.y)));
    device_.pushClip(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void Renderer::popClip() { device_.popClip(); }

// --- TextureCache -------------------------------------------------------------------------

TextureCache& TextureCache::instance() {
    // Never destroyed: textures belong to a backend that may be gone at exit.
    static TextureCache* cache = new TextureCache;
    return *cache;
}

namespace {
size_t decodedBytes(const Texture& texture) {
    return static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4;
}
}  // namespace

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
    if (found != entries_.end()) {
        found->second.lastUse = ++useClock_;
        return found->second.texture;
    }
    if (broken_.count(path)) return nullptr;
    std::shared_ptr<Texture> texture = device->loadImage(path);
    if (!texture || texture->width() <= 0 || texture->height() <= 0) {
        broken_[path] = true;
        // A backend that refused the file says why under the same key first.
        warnOnce("image:" + path, "broken image \"" + path + "\"");
        return nullptr;
    }
    const size_t size = decodedBytes(*texture);
    if (size > kLargestPictureBytes) {
        broken_[path] = true;
        warnOnce("image:" + path, "picture too large \"" + path + "\" (" +
                                      std::to_string(texture->width()) + " x " +
                                      std::to_string(texture->height()) + ")");
        return nullptr;
    }
    entries_[path] = Entry{texture, size, ++useClock_};
    bytes_ += size;
    newSincePurge_ = true;
    return texture;
}

void TextureCache::trim() {
    newSincePurge_ = false;
    if (bytes_ <= budget_) return;
    std::vector<std::map<std::string, Entry>::iterator> unused;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second.texture.use_count() <= 1) unused.push_back(it);
    std::sort(unused.begin(), unused.end(),
              [](const auto& a, const auto& b) { return a->second.lastUse < b->second.lastUse; });
    for (auto it : unused) {
        if (bytes_ <= budget_) break;
        bytes_ -= it->second.bytes;
        entries_.erase(it);
    }
}

void TextureCache::purgeUnused() {
    newSincePurge_ = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.texture.use_count() <= 1) {
            bytes_ -= it->second.bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::clear() {
    entries_.clear();
    broken_.clear();
    newSincePurge_ = false;
    bytes_ = 0;
    budget_ = kBudgetBytes;
}

size_t TextureCache::size() const { return entries_.size(); }

bool TextureCache::isKnownBroken(const std::string& path) const { return broken_.count(path) > 0; }

}  // namespace tt
