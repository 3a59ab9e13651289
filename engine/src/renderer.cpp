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
    if (presentation_.bands) {
        startWithBackdrop(texture, quad);
        // What the scene draws stays inside the design area, as on a phone's screen.
        const Rect& a = presentation_.designArea;
        const int x0 = static_cast<int>(std::lround(a.minX())), x1 = static_cast<int>(std::lround(a.maxX()));
        const int y0 = static_cast<int>(std::lround(a.minY())), y1 = static_cast<int>(std::lround(a.maxY()));
        device_.pushClip(x0, y0, x1 - x0, y1 - y0);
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

std::vector<uint8_t> softDotPixels(int side) {
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 255);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Solid to 45 % of the radius, then a smoothstep down to nothing at the rim.
            const float t = std::min(1.0f, std::max(0.0f, (1.0f - d) / 0.55f));
            const float a = t * t * (3 - 2 * t);
            rgba[(static_cast<size_t>(y) * side + x) * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    return rgba;
}

void Renderer::drawSquares(const Transform& world, const std::vector<Vec2>& centres,
                           const std::vector<float>& sizes, const std::vector<Color4B>& colours) {
    size_t n = std::min(centres.size(), std::min(sizes.size(), colours.size()));
    if (n == 0) return;
    if (!dotAsked_) {
        dotAsked_ = true;
        constexpr int kDotSide = 32;
        dot_ = device_.createTexture(kDotSide, kDotSide, softDotPixels(kDotSide));
    }
    // A round dot covers less than its square: drawn a little larger it looks as big.
    const float grow = dot_ ? 1.4f : 1.0f;
    static const float kUs[4] = {0, 1, 1, 0}, kVs[4] = {1, 1, 0, 0};
    vertices_.resize(n * 4);
    indices_.resize(n * 6);
    for (size_t i = 0; i < n; ++i) {
        float h = sizes[i] * 0.5f * grow;
        Vec2 c = centres[i];
        const Vec2 corners[4] = {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
        for (size_t k = 0; k < 4; ++k) {
            Vec2 p = toPixels(world.apply(corners[k]));
            vertices_[i * 4 + k] =
                Vertex{detail::finiteOr(p.x), detail::finiteOr(p.y), kUs[k], kVs[k], colours[i]};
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
    device_.drawTriangles(dot_.get(), vertices_.data(), static_cast<int>(n * 4), indices_.data(),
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

namespace {
size_t decodedBytes(const Texture& texture) {
    return static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4;
}
}  // namespace

std::shared_ptr<Texture> TextureCache::image(const std::string& fileName, std::string* usedPath) {
    if (usedPath) usedPath->clear();
    if (fileName.empty()) return nullptr;
    RenderDevice* device = Director::getInstance()->getRenderDevice();
    if (!device) return nullptr;  // nothing can be decoded without a drawing backend
    std::string first = FileUtils::instance().fullPathForFilename(fileName);
    if (first.empty()) {
        warnOnce("image:" + fileName, "missing image \"" + fileName + "\"");
        return nullptr;
    }
    auto found = entries_.find(first);
    if (found != entries_.end()) {
        found->second.lastUse = ++useClock_;
        if (usedPath) *usedPath = first;
        return found->second.texture;
    }
    std::vector<std::string> paths = {first};
    if (broken_.count(first)) paths = FileUtils::instance().allPathsForFilename(fileName);
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string path = paths[i];  // a copy: paths may be refilled below
        found = entries_.find(path);
        if (found != entries_.end()) {
            found->second.lastUse = ++useClock_;
            if (usedPath) *usedPath = path;
            return found->second.texture;
        }
        if (broken_.count(path)) continue;
        std::shared_ptr<Texture> texture = device->loadImage(path);
        std::string fault;
        if (!texture || texture->width() <= 0 || texture->height() <= 0) {
            // A backend that refused the file says why under the same key first.
            fault = "broken image \"" + path + "\"";
        } else if (decodedBytes(*texture) > kLargestPictureBytes) {
            fault = "picture too large \"" + path + "\" (" + std::to_string(texture->width()) + " x " +
                    std::to_string(texture->height()) + ")";
        }
        if (!fault.empty()) {
            broken_[path] = true;
            // The next copy (the pack's own, behind an overlay's) is tried at once.
            if (paths.size() == 1) paths = FileUtils::instance().allPathsForFilename(fileName);
            const bool another = i + 1 < paths.size();
            warnOnce("image:" + path, fault + (another ? "; using " + FileUtils::instance().relativeToRoot(paths[i + 1])
                                                       : std::string()));
            continue;
        }
        const size_t size = decodedBytes(*texture);
        entries_[path] = Entry{texture, size, ++useClock_};
        bytes_ += size;
        newSincePurge_ = true;
        Director::getInstance()->setNeedsDrawing();
        if (usedPath) *usedPath = path;
        return texture;
    }
    return nullptr;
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
