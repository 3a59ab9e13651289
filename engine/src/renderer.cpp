// Design units to target pixels, quads to triangles, and the texture cache.
#include "tt/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine_internal.h"
#include "tt/director.h"
#include "tt/services.h"

namespace tt {

namespace {

// Two triangles that share the corner 0-2. drawSquares() writes the same pattern for each
// particle, and drawCommand() uses it again when it rebuilds part of a batch, so the places must
// agree.
constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
// Factor on the red, green and blue of the backdrop's corners; alpha is left alone. A channel of
// 255 becomes 153.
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
    // A turned quad has corners that lie inside its own bounds, so its bounds would claim pixels
    // it does not fill. Each corner must therefore sit exactly on an extreme of both x and y.
    for (int i = 0; i < 4; ++i) {
        if ((quad[i].x != minX && quad[i].x != maxX) || (quad[i].y != minY && quad[i].y != maxY)) return false;
    }
    constexpr float slack = 0.5f;
    // With the slack, a quad from 0.4 to 479.7 still counts as covering an area from 0 to 480,
    // while one that starts at 0.6 does not.
    return minX <= area.minX() + slack && maxX >= area.maxX() - slack && minY <= area.minY() + slack &&
           maxY >= area.maxY() - slack;
}

// Colours are blended between corners, so four alphas of 255 mean 255 everywhere in the quad.
// Without a texture the corner colours alone decide.
bool quadIsOpaque(const Texture* texture, const Vertex* quad) {
    for (int i = 0; i < 4; ++i)
        if (quad[i].color.a != 255) return false;
    return !texture || texture->isOpaque();
}

}  // namespace

// Gives every texture made by this constructor its own number, counted atomically from 1. record()
// uses 0 for "no texture", so the first number must not be 0. Frames are compared by this number
// and not by address, because a new texture may get the address of one already freed.
Texture::Texture() {
    static std::atomic<unsigned long long> next{0};
    serial_ = ++next;
}

namespace {

// Pixels a quad or batch may touch: its corners' extent and a pixel more on
// each side (devices round edges either way), inside the target.
Renderer::Box vertexBox(const Vertex* v, int count, int width, int height) {
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    // Clamping happens on the float, before the cast: converting a float outside the range of int
    // is undefined, and a far-off corner could be that large.
    auto clampTo = [](float value, int limit) {
        return static_cast<int>(std::max(0.0f, std::min(static_cast<float>(limit), value)));
    };
    Renderer::Box box;
    // Corners from 10.3 to 20.2 give x0 = 9 and x1 = 22. A quad wholly left of the target has both
    // ends clamped to 0, which makes the box empty, and record() then drops the command.
    box.x0 = clampTo(std::floor(minX) - 1, width);
    box.y0 = clampTo(std::floor(minY) - 1, height);
    box.x1 = clampTo(std::ceil(maxX) + 1, width);
    box.y1 = clampTo(std::ceil(maxY) + 1, height);
    return box;
}

// A flat rectangle, or a whole picture upright and the right way round: the
// drawings every device that keeps frames clips exactly (platform.h).
bool clipsExactly(const Vertex* v, int count, const int* indices, bool textured) {
    if (count != 4) return false;
    // The corner order matters as well as the corner places, so anything but the standard two
    // triangles is refused here.
    for (int i = 0; i < 6; ++i)
        if (indices[i] != kQuadIndices[i]) return false;
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
    }
    // Written as a negated test so that a NaN extent is refused along with a flat one.
    if (!(maxX > minX && maxY > minY)) return false;
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
        const bool left = v[i].x == minX, right = v[i].x == maxX, top = v[i].y == minY, bottom = v[i].y == maxY;
        if (!(left || right) || !(top || bottom)) return false;
        // One bit per corner of the bounds: 1 for top left, 2 for top right, 4 for bottom left, 8
        // for bottom right. Two vertices on the same corner leave a bit unset, so the sum of 15
        // proves that all four corners are present.
        seen |= 1 << ((right ? 1 : 0) + (bottom ? 2 : 0));
        // Pixel y grows downwards, so the top edge must carry v = 0 and the left edge u = 0. A
        // mirrored picture, or a part cut from a larger one, fails here and is later marked to be
        // redrawn whole.
        if (textured && (v[i].u != (right ? 1.0f : 0.0f) || v[i].v != (bottom ? 1.0f : 0.0f))) return false;
    }
    return seen == 15;
}

// FNV-1a over 8-byte words (the tail bytewise): a frame hashes some 50 KB.
size_t hashBytes(size_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        unsigned long long word;
        // Copied instead of read through a cast pointer, since the data need not be aligned for an
        // 8-byte read.
        std::memcpy(&word, p + i, 8);
        h = (h ^ static_cast<size_t>(word)) * 1099511628211ull;
    }
    for (; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

}  // namespace

// Boxes that do not meet give Box{} instead of a box with swapped edges, so all empty results
// compare equal and unite() can pass over them.
Renderer::Box Renderer::Box::intersection(const Box& o) const {
    Box r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? Box{} : r;
}

// The smallest box that holds both, including the pixels between them. An empty box adds nothing;
// taking the minimum with its coordinates would otherwise pull the result towards them.
Renderer::Box Renderer::Box::unite(const Box& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return Box{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// clear() keeps the memory of the three lists, so a frame that is filled again seldom needs to
// allocate. Width, height and clear colour stay as they were; begin() sets them right after.
void Renderer::Frame::reset() {
    valid = false;
    covered = false;
    hashed = false;
    commands.clear();
    vertices.clear();
    indices.clear();
}

// Starts a new command list; nothing reaches the device until end(). Draw calls between the two go
// through record(), and last_ stays untouched because end() compares against it.
void Renderer::begin(Color4B clear) {
    quads_ = 0;
    clear_ = clear;
    // startFrame() waits for the first drawing, since that quad decides whether the target must be
    // cleared and what the bands show.
    started_ = false;
    clipStack_.clear();
    frame_.reset();
    frame_.clear = clear;
    frame_.width = static_cast<int>(std::lround(presentation_.frame.width));
    frame_.height = static_cast<int>(std::lround(presentation_.frame.height));
}

// Runs once per frame, from whichever comes first: drawQuad(), drawSquares(), pushClip() or end().
// Only drawQuad() passes a quad; the others pass null, which leaves the frame uncovered, so it is
// cleared and gets no backdrop.
void Renderer::startFrame(const Texture* texture, const Vertex* quad) {
    started_ = true;
    if (presentation_.bands) {
        // Must come before the clip is pushed: the backdrop belongs in the bands, and under the
        // design area's clip it would lose exactly those pixels.
        startWithBackdrop(texture, quad);
        // What the scene draws stays inside the design area, as on a phone's screen.
        const Rect& a = presentation_.designArea;
        const int x0 = static_cast<int>(std::lround(a.minX())), x1 = static_cast<int>(std::lround(a.maxX()));
        const int y0 = static_cast<int>(std::lround(a.minY())), y1 = static_cast<int>(std::lround(a.maxY()));
        Box area{x0, y0, x1, y1};
        // The bottom entry of the stack, so every later pushClip() is cut to it. An empty area is
        // still pushed and makes record() drop whatever follows.
        clipStack_.push_back(area.empty() ? Box{} : area);
        return;
    }
    const Rect target(0, 0, presentation_.frame.width, presentation_.frame.height);
    // A frame whose first quad is opaque and fills the target needs no clear, as no cleared pixel
    // would be seen.
    frame_.covered = quad && quadCovers(quad, target) && quadIsOpaque(texture, quad);
}

// Fills the bands beside the design area with a larger, darker copy of the first quad, provided
// that quad covers the area. Otherwise it returns without recording, covered stays false from
// reset(), and the bands show the clear colour.
void Renderer::startWithBackdrop(const Texture* texture, const Vertex* quad) {
    const Rect& area = presentation_.designArea;
    if (!quad || area.size.width <= 0 || area.size.height <= 0 || !quadCovers(quad, area)) return;
    const Size frame = presentation_.frame;
    // The larger ratio, so that both sides reach the frame's size. An area of 360 x 640 in a frame
    // of 640 x 640 gives k = 1.78: the copy is 640 wide and about 1138 high, and the surplus
    // height falls outside the target.
    const float k = std::max(frame.width / area.size.width, frame.height / area.size.height);
    const Vec2 centre(area.minX() + area.size.width * 0.5f, area.minY() + area.size.height * 0.5f);
    Vertex backdrop[4];
    for (int i = 0; i < 4; ++i) {
        backdrop[i] = quad[i];
        // Scaled about the middle of the design area, so the copy grows evenly towards both bands.
        backdrop[i].x = centre.x + (quad[i].x - centre.x) * k;
        backdrop[i].y = centre.y + (quad[i].y - centre.y) * k;
        Color4B& c = backdrop[i].color;
        c.r = static_cast<uint8_t>(c.r * kBackdropBrightness);
        c.g = static_cast<uint8_t>(c.g * kBackdropBrightness);
        c.b = static_cast<uint8_t>(c.b * kBackdropBrightness);
    }
    frame_.covered = quadIsOpaque(texture, quad);
    record(texture, backdrop, 4, kQuadIndices, 6, false);
}

// Copies one drawing into frame_ under the clip on top of the stack. Drawings that touch no pixel
// are left out, which also keeps them out of the comparison between frames. The texture is held as
// a plain pointer and used in end(), so it must live until then.
void Renderer::record(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount, bool batch) {
    Command command;
    command.clipped = !clipStack_.empty();
    if (command.clipped) {
        command.clip = clipStack_.back();
        if (command.clip.empty()) return;  // clipped away: draws nothing
    }
    command.bounds = vertexBox(vertices, vertexCount, frame_.width, frame_.height);
    // Bounds are cut to the clip because they serve as the damage: a clipped picture must not mark
    // pixels it cannot reach.
    if (command.clipped) command.bounds = command.bounds.intersection(command.clip);
    if (command.bounds.empty()) return;
    command.texture = texture;
    // The serial is stored now because last_ outlives its textures' use: comparing two frames must
    // not look into a texture that may be gone.
    command.serial = texture ? texture->serial() : 0;
    command.batch = batch;
    // True for a picture that a device may not clip to the exact pixel, such as a turned one.
    // findDamage() then widens the rectangles until they hold it entirely. Batches are left out
    // here since findDamage() treats their quads one by one.
    command.whole = !batch && !clipsExactly(vertices, vertexCount, indices, texture != nullptr);
    // Positions and not pointers, as the lists may move in memory while they grow. The indices
    // themselves stay relative to the command's first vertex.
    command.firstVertex = static_cast<int>(frame_.vertices.size());
    command.vertexCount = vertexCount;
    command.firstIndex = static_cast<int>(frame_.indices.size());
    command.indexCount = indexCount;
    frame_.vertices.insert(frame_.vertices.end(), vertices, vertices + vertexCount);
    frame_.indices.insert(frame_.indices.end(), indices, indices + indexCount);
    frame_.commands.push_back(command);
}

void Renderer::hashCommands(Frame& frame) const {
    // The hashes travel with the frame through the swap in end(), so a frame hashed as the new one
    // is not hashed again as the old one.
    if (frame.hashed) return;
    frame.hashed = true;
    // Texture, clip, vertices and indices go into the hash. The clipped and batch flags do not;
    // sameCommand() compares those directly.
    for (Command& c : frame.commands) {
        size_t h = 1469598103934665603ull;
        h = hashBytes(h, &c.serial, sizeof c.serial);
        h = hashBytes(h, &c.clip, sizeof c.clip);
        h = hashBytes(h, &frame.vertices[static_cast<size_t>(c.firstVertex)],
                      sizeof(Vertex) * static_cast<size_t>(c.vertexCount));
        h = hashBytes(h, &frame.indices[static_cast<size_t>(c.firstIndex)], sizeof(int) * static_cast<size_t>(c.indexCount));
        c.hash = h;
    }
}

// Unequal hashes settle most differences cheaply, but equal hashes prove nothing, so the data is
// compared too. The counts are checked before the memcmp calls, which read as many entries from y
// as x has. Both frames must have been hashed first.
bool Renderer::sameCommand(const Frame& a, const Command& x, const Frame& b, const Command& y) const {
    return x.hash == y.hash && x.serial == y.serial && x.clipped == y.clipped && x.clip == y.clip &&
           x.batch == y.batch && x.vertexCount == y.vertexCount && x.indexCount == y.indexCount &&
           std::memcmp(&a.vertices[static_cast<size_t>(x.firstVertex)], &b.vertices[static_cast<size_t>(y.firstVertex)],
                       sizeof(Vertex) * static_cast<size_t>(x.vertexCount)) == 0 &&
           std::memcmp(&a.indices[static_cast<size_t>(x.firstIndex)], &b.indices[static_cast<size_t>(y.firstIndex)],
                       sizeof(int) * static_cast<size_t>(x.indexCount)) == 0;
}

// Adds the pixels a command may have touched. A batch is split into its quads: two particles in
// opposite corners of the screen give two small boxes instead of one that spans the whole frame.
void Renderer::addCommandDamage(const Frame& frame, const Command& command, std::vector<Box>& damage) const {
    if (!command.batch) {
        damage.push_back(command.bounds);
        return;
    }
    const Vertex* v = &frame.vertices[static_cast<size_t>(command.firstVertex)];
    for (int quad = 0; quad + 4 <= command.vertexCount; quad += 4) {
        Box box = vertexBox(v + quad, 4, frame.width, frame.height);
        if (command.clipped) box = box.intersection(command.clip);
        if (!box.empty()) damage.push_back(box);
    }
}

namespace {

// More rectangles redraw fewer pixels but cost a pass over the list each
// (fewer, larger ones measured slower on Mesa's software GL too).
constexpr size_t kMostRectangles = 24;
// Two rectangles are drawn as one when that redraws at most this many more pixels.
constexpr long long kMergeSlack = 1024;

// Replaces the list by fewer boxes that together cover at least the same pixels. Each box joins
// the first one it fits cheaply; once there are kMostRectangles, it joins the one that grows
// least, whatever the cost.
void mergeBoxes(std::vector<Renderer::Box>& boxes) {
    std::vector<Renderer::Box> merged;
    for (const Renderer::Box& box : boxes) {
        if (box.empty()) continue;
        size_t best = merged.size();
        long long bestGrowth = 0;
        for (size_t i = 0; i < merged.size(); ++i) {
            // Pixels in the joint box that neither box asked for. Boxes of 10 x 10 at x = 0 and x
            // = 12 join to 22 x 10, so the growth is 220 - 200 = 20 and they merge. Overlap makes
            // the number smaller, even negative.
            const long long growth = merged[i].unite(box).area() - merged[i].area() - box.area();
            if (growth <= kMergeSlack) {
                best = i;
                break;
            }
            // best == merged.size() stands for "none chosen yet", so the first candidate is taken
            // whatever its growth.
            if (merged.size() >= kMostRectangles && (best == merged.size() || growth < bestGrowth)) {
                best = i;
                bestGrowth = growth;
            }
        }
        if (best < merged.size()) merged[best] = merged[best].unite(box);
        else merged.push_back(box);
    }
    // Rectangles grown by merging may now overlap others.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < merged.size() && !again; ++i) {
            for (size_t j = i + 1; j < merged.size(); ++j) {
                if (merged[i].unite(merged[j]).area() - merged[i].area() - merged[j].area() <= kMergeSlack) {
                    // The scan restarts after each merge, because the grown box may now fit one
                    // already passed over. Every round removes one box, so the loop ends.
                    merged[i] = merged[i].unite(merged[j]);
                    merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(j));
                    again = true;
                    break;
                }
            }
        }
    }
    boxes.swap(merged);
}

// Grows the rectangle that touches `box` to hold it; true when one grew.
bool growOver(std::vector<Renderer::Box>& damage, const Renderer::Box& box) {
    for (Renderer::Box& d : damage) {
        // A box that misses the rectangle, or lies wholly inside it, needs no growth; only one cut
        // by the rectangle's edge does.
        if (d.intersects(box) && !d.contains(box)) {
            d = d.unite(box);
            return true;
        }
    }
    return false;
}

}  // namespace

// Finds which pixels differ between last_ and frame_. True means damage is usable, and an empty
// list then means the frames are alike; false tells end() to draw the whole frame. The command
// lists are walked like two versions of a text, and what one has and the other lacks becomes
// damage.
bool Renderer::findDamage(std::vector<Box>& damage) {
    damage.clear();
    // Whole frames never compare, so they are hashed only here.
    hashCommands(last_);
    hashCommands(frame_);
    const std::vector<Command>& before = last_.commands;
    const std::vector<Command>& now = frame_.commands;
    // Where each command of either list appears, by hash, in order.
    std::unordered_map<size_t, std::vector<int>> inBefore, inNow;
    // Positions are added in rising order, which the binary search in `next` relies on.
    for (int i = 0; i < static_cast<int>(before.size()); ++i) inBefore[before[static_cast<size_t>(i)].hash].push_back(i);
    for (int i = 0; i < static_cast<int>(now.size()); ++i) inNow[now[static_cast<size_t>(i)].hash].push_back(i);
    // The next position at or after `from` in `list` of a command equal to `c` of `frame`.
    auto next = [this](const std::unordered_map<size_t, std::vector<int>>& where, const Frame& listFrame,
                       int from, const Frame& frame, const Command& c) {
        auto found = where.find(c.hash);
        if (found == where.end()) return -1;
        const std::vector<int>& at = found->second;
        for (auto it = std::lower_bound(at.begin(), at.end(), from); it != at.end(); ++it) {
            // Commands with the same hash may still differ, so the search goes on past those that
            // do.
            if (sameCommand(listFrame, listFrame.commands[static_cast<size_t>(*it)], frame, c)) return *it;
        }
        return -1;
    };
    // Commands common to both lists in the same order keep their pixels; a
    // pixel that only such commands touch, in both frames, is unchanged.
    int i = 0, j = 0;
    const int nb = static_cast<int>(before.size()), nn = static_cast<int>(now.size());
    while (i < nb && j < nn) {
        if (sameCommand(last_, before[static_cast<size_t>(i)], frame_, now[static_cast<size_t>(j)])) {
            ++i, ++j;
            continue;
        }
        // k is where the new command turns up later in the old list, l where the old command turns
        // up later in the new one. With no k the new command is fresh and is damage itself.
        // Otherwise the shorter skip wins. Old A B C against new B C gives k = 1 and no l, so A
        // alone is damage and B and C match. A changed picture is damaged at both its old and its
        // new place.
        const int k = next(inBefore, last_, i + 1, frame_, now[static_cast<size_t>(j)]);
        const int l = k < 0 ? -1 : next(inNow, frame_, j + 1, last_, before[static_cast<size_t>(i)]);
        if (k < 0) {
            addCommandDamage(frame_, now[static_cast<size_t>(j++)], damage);
        } else if (l < 0 || k - i <= l - j) {
            while (i < k) addCommandDamage(last_, before[static_cast<size_t>(i++)], damage);
        } else {
            while (j < l) addCommandDamage(frame_, now[static_cast<size_t>(j++)], damage);
        }
    }
    while (i < nb) addCommandDamage(last_, before[static_cast<size_t>(i++)], damage);
    while (j < nn) addCommandDamage(frame_, now[static_cast<size_t>(j++)], damage);
    if (damage.empty()) return true;
    mergeBoxes(damage);
    // Pictures redrawn whole wherever touched: the rectangles grow over them
    // until none is cut by one.
    for (int pass = 0;; ++pass) {
        // Growing and merging can feed each other; after eight passes a whole frame is drawn
        // instead.
        if (pass == 8) return false;
        bool grew = false;
        for (const Command& c : now) {
            // Any particle cut by a rectangle's edge counts as a picture to be held whole, so each
            // quad of a batch is tested on its own, within the batch's clip.
            if (c.batch) {
                const Vertex* v = &frame_.vertices[static_cast<size_t>(c.firstVertex)];
                for (int quad = 0; quad + 4 <= c.vertexCount; quad += 4) {
                    Box box = vertexBox(v + quad, 4, frame_.width, frame_.height);
                    if (c.clipped) box = box.intersection(c.clip);
                    if (!box.empty() && growOver(damage, box)) grew = true;
                }
            } else if (c.whole && growOver(damage, c.bounds)) {
                grew = true;
            }
        }
        if (!grew) break;
        // Grown rectangles may now overlap or lie close together. Merging can in turn cut other
        // pictures, hence the next pass.
        mergeBoxes(damage);
    }
    long long area = 0;
    for (const Box& d : damage) area += d.area();
    // Most of the frame changed: one whole frame is cheaper than many pieces.
    return area * 2 <= static_cast<long long>(frame_.width) * frame_.height;
}

// Turns the recorded commands into device calls by one of three ways: none at all if nothing
// changed, the damaged rectangles, or the whole frame. Returns false when nothing was drawn, so
// the device saw neither a begin nor an end.
bool Renderer::end() {
    // A frame without drawings still needs its start, which sets started_ and the covered flag.
    if (!started_) startFrame(nullptr, nullptr);
    frame_.valid = true;
    std::vector<Box> damage;
    // Pieces rely on the old pixels around them, so the device must still hold the last frame and
    // its size must match. Clear colour and covered flag must match as well: they change pixels
    // that no command accounts for.
    const bool comparable = partialAllowed_ && last_.valid && device_.holdsLastFrame() &&
                            last_.width == frame_.width && last_.height == frame_.height &&
                            last_.covered == frame_.covered && std::memcmp(&last_.clear, &frame_.clear, sizeof(Color4B)) == 0;
    bool drawn = true;
    if (comparable && findDamage(damage)) {
        if (damage.empty()) {
            stats_ = FrameStats{FrameKind::Unchanged, 0, 0};
            drawn = false;
        } else {
            drawPartial(damage);
        }
    } else {
        drawWhole();
    }
    // The frame becomes the one to compare with, even if it was not drawn, since its pixels are
    // then the same. The older lists go back to frame_, where begin() empties them for reuse.
    std::swap(last_, frame_);
    return drawn;
}

void Renderer::drawWhole() {
    stats_ = FrameStats{FrameKind::Whole, 1, static_cast<long long>(frame_.width) * frame_.height};
    if (frame_.covered) device_.beginFrameCovered();
    else device_.beginFrame(frame_.clear);
    for (const Command& c : frame_.commands) drawCommand(c, nullptr);
    device_.endFrame();
}

// Redraws the scene once per rectangle, clipped to it. Commands run in their recorded order, so
// overlapping pictures blend as in a whole frame.
void Renderer::drawPartial(const std::vector<Box>& damage) {
    stats_ = FrameStats{FrameKind::Partial, static_cast<int>(damage.size()), 0};
    // No clear is asked for here, because the pixels outside the rectangles must stay as the last
    // frame left them.
    device_.beginFrameCovered();
    for (const Box& d : damage) {
        stats_.pixels += d.area();
        // In a covered frame the first command is opaque over the whole target and hides the old
        // pixels itself.
        if (!frame_.covered) {
            // What a whole frame's clear leaves there.
            const float x0 = static_cast<float>(d.x0), y0 = static_cast<float>(d.y0);
            const float x1 = static_cast<float>(d.x1), y1 = static_cast<float>(d.y1);
            const Color4B c = frame_.clear;
            const Vertex quad[4] = {{x0, y0, 0, 0, c}, {x1, y0, 1, 0, c}, {x1, y1, 1, 1, c}, {x0, y1, 0, 1, c}};
            device_.pushClip(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
            device_.drawTriangles(nullptr, quad, 4, kQuadIndices, 6);
            device_.popClip();
        }
        for (const Command& c : frame_.commands) drawCommand(c, &d);
    }
    device_.endFrame();
}

// Sends one command to the device, cut to `inside` if that is given. The clip pushed here is
// popped at the end, so there must be no return between the two.
void Renderer::drawCommand(const Command& c, const Box* inside) {
    if (inside && !c.bounds.intersects(*inside)) return;
    Box clip = c.clip;
    bool clipped = c.clipped;
    if (inside) {
        // The command's own clip still holds, so the rectangle can narrow it but not replace it.
        clip = clipped ? clip.intersection(*inside) : *inside;
        clipped = true;
        if (clip.empty()) return;
    }
    if (clipped) device_.pushClip(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
    const Vertex* v = &frame_.vertices[static_cast<size_t>(c.firstVertex)];
    if (c.batch && inside) {
        // Only the particles that reach the rectangle.
        subsetVertices_.clear();
        subsetIndices_.clear();
        for (int quad = 0; quad + 4 <= c.vertexCount; quad += 4) {
            if (!vertexBox(v + quad, 4, frame_.width, frame_.height).intersects(clip)) continue;
            // Copied quads are packed together, so their indices start from the new position. If
            // the third quad of a batch is the first one kept, its base is 0 and not 8.
            const int base = static_cast<int>(subsetVertices_.size());
            subsetVertices_.insert(subsetVertices_.end(), v + quad, v + quad + 4);
            for (int k : kQuadIndices) subsetIndices_.push_back(base + k);
        }
        if (subsetVertices_.size() == 4 && c.vertexCount > 4) {
            // A device may draw a lone picture otherwise than a batch: one more
            // particle goes with it, one the clip leaves out entirely.
            for (int quad = 0; quad + 4 <= c.vertexCount; quad += 4) {
                if (vertexBox(v + quad, 4, frame_.width, frame_.height).intersects(clip)) continue;
                subsetVertices_.insert(subsetVertices_.end(), v + quad, v + quad + 4);
                // The extra quad lies right behind the single one, at vertices 4 to 7.
                for (int k : kQuadIndices) subsetIndices_.push_back(4 + k);
                break;
            }
        }
        if (!subsetVertices_.empty())
            device_.drawTriangles(c.texture, subsetVertices_.data(), static_cast<int>(subsetVertices_.size()),
                                  subsetIndices_.data(), static_cast<int>(subsetIndices_.size()));
    } else {
        device_.drawTriangles(c.texture, v, c.vertexCount, &frame_.indices[static_cast<size_t>(c.firstIndex)],
                              c.indexCount);
    }
    if (clipped) device_.popClip();
}

// Records one picture or, without a texture, one flat rectangle. Quads without size or with alpha
// 0 return before startFrame(), so an invisible first node cannot become the backdrop or decide
// whether the frame is cleared.
void Renderer::drawQuad(const Texture* texture, const Transform& world, const Size& size,
                        Color4B color, Rect textureRect) {
    if (size.width <= 0 || size.height <= 0 || color.a == 0) return;
    // Corners counter-clockwise from the lower left; texture v runs downwards.
    const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    const float u0 = textureRect.minX(), u1 = textureRect.maxX();
    const float v0 = textureRect.minY(), v1 = textureRect.maxY();
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    // vertices_ is working memory shared with drawSquares(); record() copies it, so the next
    // drawing may overwrite it.
    vertices_.resize(4);
    for (int i = 0; i < 4; ++i) {
        Vec2 p = toPixels(world.apply(corners[i]));
        vertices_[static_cast<size_t>(i)] = Vertex{detail::finiteOr(p.x), detail::finiteOr(p.y), us[i], vs[i], color};
    }
    // The corners must be ready by now, as startFrame() examines them and may record a backdrop
    // from them beneath this quad.
    if (!started_) startFrame(texture, vertices_.data());
    record(texture, vertices_.data(), 4, kQuadIndices, 6, false);
    ++quads_;
}

// Makes a white round dot as RGBA rows. All bytes start at 255 and only alpha is then written, so
// the colour given to the particle sets the tint.
std::vector<uint8_t> softDotPixels(int side) {
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 255);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Measured from the middle of the pixel, which makes the dot symmetric for even and
            // odd sides. d is 0 in the centre, 1 at the rim and more in the corners.
            const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Solid to 45 % of the radius, then a smoothstep down to nothing at the rim.
            const float t = std::min(1.0f, std::max(0.0f, (1.0f - d) / 0.55f));
            // At 45 % of the radius t is 1 and alpha 255; at 72.5 % t is 0.5 and alpha about 128;
            // from the rim outwards both are 0.
            const float a = t * t * (3 - 2 * t);
            rgba[(static_cast<size_t>(y) * side + x) * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    return rgba;
}

// Records all particles as one batch, four vertices each in a row. findDamage(),
// addCommandDamage() and drawCommand() step through batches by fours, so this layout must hold.
void Renderer::drawSquares(const Transform& world, const std::vector<Vec2>& centres,
                           const std::vector<float>& sizes, const std::vector<Color4B>& colours) {
    // Lists of unequal length are used as far as the shortest one reaches.
    size_t n = std::min(centres.size(), std::min(sizes.size(), colours.size()));
    if (n == 0) return;
    if (!dotAsked_) {
        // Set before the attempt, so the device is asked once even if it gives no texture.
        // Particles are then drawn as plain squares.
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
        // Half the side: a size of 10 gives 7 with the dot and 5 without it.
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
    // No quad is offered, as a batch of particles is neither a backdrop nor a cover.
    if (!started_) startFrame(nullptr, nullptr);
    record(dot_.get(), vertices_.data(), static_cast<int>(n * 4), indices_.data(), static_cast<int>(n * 6), true);
    quads_ += static_cast<int>(n);
}

// Narrows drawing to a node's rectangle until popClip(). The rectangle becomes upright bounds in
// whole pixels, cut to the clip already in force, so a nested clip can shrink the area but not
// widen it.
void Renderer::pushClip(const Transform& world, const Size& size) {
    // Must come first: with bands, startFrame() puts the design area at the bottom of the stack,
    // and this clip has to be cut to it.
    if (!started_) startFrame(nullptr, nullptr);
    Rect r = world.applyToRect(Rect(0, 0, size.width, size.height));
    // Opposite corners; a turned presentation swaps which is which on screen.
    Vec2 a = toPixels(Vec2(r.minX(), r.maxY()));
    Vec2 b = toPixels(Vec2(r.maxX(), r.minY()));
    int x0 = static_cast<int>(std::lround(detail::finiteOr(std::min(a.x, b.x))));
    int y0 = static_cast<int>(std::lround(detail::finiteOr(std::min(a.y, b.y))));
    int x1 = static_cast<int>(std::lround(detail::finiteOr(std::max(a.x, b.x))));
    int y1 = static_cast<int>(std::lround(detail::finiteOr(std::max(a.y, b.y))));
    Box box{x0, y0, std::max(x0, x1), std::max(y0, y1)};
    if (!clipStack_.empty()) box = box.intersection(clipStack_.back());
    // An empty clip is pushed too, so that the matching popClip() removes this entry and not its
    // parent's.
    clipStack_.push_back(box.empty() ? Box{} : box);
}

// Every pop must belong to one pushClip(): with bands the lowest entry is the design area itself,
// which has to stay until begin() clears the stack. On an empty stack nothing happens.
void Renderer::popClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
}

// --- TextureCache -------------------------------------------------------------------------

TextureCache& TextureCache::instance() {
    // Never destroyed: textures belong to a backend that may be gone at exit.
    static TextureCache* cache = new TextureCache;
    return *cache;
}

namespace {
// Four bytes per pixel, so 1024 x 1024 takes 4 MiB. The sides are widened before multiplying, as
// their product may not fit an int.
size_t decodedBytes(const Texture& texture) {
    return static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4;
}
}  // namespace

// Returns the picture for a name, decoding it at the first request. Entries are keyed by full
// path, so names that resolve to the same path share one texture. If a file is broken or too
// large, the next copy of that name is tried; null means that no copy could be used. usedPath
// tells which file was taken and is empty on failure.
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
        // A counter that rises with each use stands in for time; trim() drops the lowest numbers
        // first.
        found->second.lastUse = ++useClock_;
        if (usedPath) *usedPath = first;
        return found->second.texture;
    }
    std::vector<std::string> paths = {first};
    // The preferred copy already failed, so the list of all copies is needed from the start. The
    // loop skips the broken ones without decoding them again.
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
            // Remembered until clear(), so a broken file is not decoded again on each request.
            broken_[path] = true;
            // The next copy (the pack's own, behind an overlay's) is tried at once.
            if (paths.size() == 1) paths = FileUtils::instance().allPathsForFilename(fileName);
            const bool another = i + 1 < paths.size();
            warnOnce("image:" + path, fault + (another ? "; using " + FileUtils::instance().relativeToRoot(paths[i + 1])
                                                       : std::string()));
            continue;
        }
        // The same number goes into the entry and the total, so that removing the entry later
        // takes off exactly what was added.
        const size_t held = texture->bytesHeld();
        entries_[path] = Entry{texture, held, ++useClock_};
        bytes_ += held;
        newSincePurge_ = true;
        Director::getInstance()->setNeedsDrawing();
        if (usedPath) *usedPath = path;
        return texture;
    }
    return nullptr;
}

void TextureCache::refreshBytes() {
    // Backends may keep more for a picture after decoding it (scaled copies).
    bytes_ = 0;
    for (auto& entry : entries_) {
        entry.second.bytes = entry.second.texture->bytesHeld();
        bytes_ += entry.second.bytes;
    }
}

// Brings the cache back within budget_ by dropping textures nobody else holds, the longest unused
// first. Pictures in use stay, so the total may remain above the budget.
void TextureCache::trim() {
    newSincePurge_ = false;
    // Sizes may have grown since loading, so they are counted afresh before the comparison.
    refreshBytes();
    if (bytes_ <= budget_) return;
    // Iterators of a std::map stay valid when other entries are erased, so they can be collected,
    // sorted and then erased one by one.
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

// Drops every texture that only the cache holds, without regard to budget or age. A count of 1 is
// the cache's own reference.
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

// Also forgets broken files, so they are tried again, and puts the budget back to its default.
// Textures still held elsewhere live on through their shared pointers.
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
