/*
 * Records each frame as vertices, indices and commands, and hands them to the page's script in one
 * call from submit(), or in several when a frame is too large for 16-bit indices. A command is
 * five ints led by its kind: 0 starts a frame, 1 draws a run of indices with one texture, 2 sets
 * the clip. The last whole frame shown is kept, so the page can be told when a new one is
 * identical. Pictures and text live in the page and are known here by an id and a size. If the
 * canvas could not be opened, valid_ stays false and the drawing calls return early.
 */
#include "web/canvas_render_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tt/renderer.h"
#include "tt/services.h"
#include "web/media.h"

namespace tt_web {

namespace {

static_assert(sizeof(tt::Vertex) == 20, "media.js reads vertices as 4 floats and 4 bytes");

// Textures are the page's; the id names one in media.js.
class WebTexture : public tt::Texture {
public:
    WebTexture(int id, int w, int h, bool opaque) : id_(id), w_(w), h_(h), opaque_(opaque) {}
    // The object owns its id, so a copy would free the page's texture twice; it is handed out only
    // through shared_ptr.
    ~WebTexture() override { tt_media_texture_free(id_); }
    int width() const override { return w_; }
    int height() const override { return h_; }
    bool isOpaque() const override { return opaque_; }
    int id() const { return id_; }

private:
    int id_, w_, h_;
    bool opaque_;
};

constexpr int kLargestSide = 8192;
constexpr size_t kHeaderBytes = 65536;

// Reads at most the first 64 KB, enough to look for the headers without loading the picture. A
// file that cannot be opened gives an empty result, which then passes neither isPng() nor
// isJpeg().
std::vector<unsigned char> fileStart(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data(kHeaderBytes);
    if (!in) return {};
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A shorter file is cut to what was read, so the zero filling is not taken for data.
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

bool isPng(const std::vector<unsigned char>& d) {
    return d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool isJpeg(const std::vector<unsigned char>& d) {
    return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

// The picture's size from its header: PNG's IHDR, or a JPEG's frame header
// (SOFn) after the segments before it.
bool pictureSize(const std::vector<unsigned char>& d, int& w, int& h) {
    auto be16 = [&d](size_t at) { return (d[at] << 8) | d[at + 1]; };
    if (isPng(d)) {
        // The first chunk's name sits at byte 12, after the 8-byte signature and a 4-byte length;
        // width and height follow at 16 and 20, four bytes each, high byte first.
        if (d.size() < 24 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return false;
        if (d[16] || d[17] || d[20] || d[21]) return false;  // 65536 pixels or more a side
        // With the upper two bytes known to be zero, the lower two hold the whole number: 00 00 04
        // 00 at byte 16 is a width of 1024.
        w = be16(18);
        h = be16(22);
        return true;
    }
    // Starts after the two bytes FF D8. A segment is FF, a marker, then a two-byte length that
    // counts itself but not the marker. A first segment of length 16 therefore leads from 2 to 20.
    // The step is at least 2 even for a length of zero, so the loop ends.
    size_t at = 2;
    while (at + 9 < d.size()) {
        if (d[at] != 0xFF) return false;
        const unsigned char marker = d[at + 1];
        // FF may be repeated as padding before a marker; step over one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // C4, C8 and CC lie in the same range but are not frame headers. In a frame header the
        // length and one precision byte come first, so height is at 5 and width at 7; the loop
        // condition keeps both inside the data.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            h = be16(at + 5);
            w = be16(at + 7);
            return true;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the image data
        at += 2 + static_cast<size_t>(be16(at + 2));
    }
    return false;
}

// Known from the header: a JPEG, or a PNG of grey or RGB pixels with no
// transparent colour, has no pixel to see through.
bool opaqueByHeader(const std::vector<unsigned char>& d) {
    if (isJpeg(d)) return true;
    // Byte 25 is the PNG colour type, right after the size and bit depth.
    if (d.size() < 26) return false;
    const unsigned char colourType = d[25];
    if (colourType != 0 && colourType != 2) return false;
    static const char kTrns[] = "tRNS";
    // A plain byte search, not a walk over the chunks. A chance match in the image data only makes
    // the picture count as not opaque, which costs speed but not correctness.
    return std::search(d.begin(), d.end(), kTrns, kTrns + 4) == d.end();
}

}  // namespace

CanvasRenderDevice::CanvasRenderDevice() {
    valid_ = tt_media_gl_open() != 0;
    if (valid_) refreshSize();
}

void CanvasRenderDevice::refreshSize() {
    // Starts at 1 x 1, so the size is not zero if the page writes nothing.
    int size[2] = {1, 1};
    tt_media_gl_size(size);
    width_ = size[0];
    height_ = size[1];
}

bool CanvasRenderDevice::decodedSinceAsked() { return valid_ && tt_media_decoded() > 0; }

std::shared_ptr<tt::Texture> CanvasRenderDevice::loadImage(const std::string& path) {
    if (!valid_ || path.empty()) return nullptr;
    const std::vector<unsigned char> head = fileStart(path);
    // The game ships PNG and JPEG only.
    if (!isPng(head) && !isJpeg(head)) return nullptr;
    int w = 0, h = 0;
    if (!pictureSize(head, w, h) || w <= 0 || h <= 0) return nullptr;
    // The byte count is worked out in 64 bits at four bytes a pixel: 8192 x 8192 would need
    // 268,435,456.
    if (w > kLargestSide || h > kLargestSide ||
        static_cast<long long>(w) * h * 4 > static_cast<long long>(tt::TextureCache::kLargestPictureBytes)) {
        tt::warnOnce("web:too-large:" + path, "picture " + path + " is too large to draw");
        return nullptr;
    }
    const int id = tt_media_texture_new();
    // Made before the page is asked for the picture, so that on failure its destructor frees the
    // id.
    auto texture = std::make_shared<WebTexture>(id, w, h, opaqueByHeader(head));
    if (!tt_media_texture_image(id, path.c_str())) return nullptr;
    return texture;
}

std::shared_ptr<tt::Texture> CanvasRenderDevice::renderText(const std::string& fontPath, float pointSize,
                                                            const std::string& text, int wrapWidth,
                                                            const tt::TextStyle& style) {
    // Without an outline the text is white, to be tinted (the contract's rule).
    const tt::Color4B fill = style.outline > 0 ? style.fill : tt::Color4B(255, 255, 255, 255);
    return renderStyledText(fontPath, pointSize, text, wrapWidth, style.outline, style.outlineColor, fill,
                            style.direction == tt::TextDirection::RightToLeft);
}

namespace {
// Red in the top byte, alpha in the lowest: (255, 128, 0, 255) becomes 0xFF8000FF.
unsigned packed(tt::Color4B c) {
    return (static_cast<unsigned>(c.r) << 24) | (static_cast<unsigned>(c.g) << 16) |
           (static_cast<unsigned>(c.b) << 8) | c.a;
}
}  // namespace

std::shared_ptr<tt::Texture> CanvasRenderDevice::renderStyledText(const std::string& fontPath, float pointSize,
                                                                  const std::string& text, int wrapWidth,
                                                                  int outline, tt::Color4B outlineColor,
                                                                  tt::Color4B fill, bool rightToLeft) {
    // Written as a negated comparison so that a NaN size is refused too.
    if (!valid_ || text.empty() || fontPath.empty() || !(pointSize >= 1.0f)) return nullptr;
    // Capped before rounding, so a huge size cannot overflow the conversion; 12.5 becomes 13.
    const int size = static_cast<int>(std::lround(std::min(pointSize, 1000.0f)));
    const int id = tt_media_texture_new();
    int box[2] = {0, 0};
    if (!tt_media_texture_text(id, fontPath.c_str(), size, text.c_str(), std::max(wrapWidth, 0), kLargestSide, box,
                               std::clamp(outline, 0, 64), packed(outlineColor), packed(fill), rightToLeft ? 1 : 0)) {
        // No texture object owns the id yet, so it is freed by hand. On success the page has put
        // the text's size in box.
        tt_media_texture_free(id);
        return nullptr;
    }
    return std::make_shared<WebTexture>(id, box[0], box[1], false);
}

std::shared_ptr<tt::Texture> CanvasRenderDevice::createTexture(int width, int height,
                                                               const std::vector<uint8_t>& rgba) {
    // The bytes must match the size exactly, since the page is given only a pointer and the two
    // sides. The side limit is checked first, which keeps the product small.
    if (!valid_ || width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return nullptr;
    const int id = tt_media_texture_new();
    tt_media_texture_pixels(id, width, height, rgba.data());
    bool opaque = true;
    // Looks at each pixel's alpha, the fourth byte, and stops at the first that is not 255.
    for (size_t i = 3; i < rgba.size() && opaque; i += 4) opaque = rgba[i] == 255;
    return std::make_shared<WebTexture>(id, width, height, opaque);
}

// --- Frames ------------------------------------------------------------------------------

void CanvasRenderDevice::startFrame(tt::Color4B clear, bool cleared) {
    if (!valid_) return;
    // Also resets the batch, so the start command below is the first of the new frame; submit()
    // knows a whole frame by that.
    submit(true);  // anything left of an unfinished frame
    clips_.clear();
    const int command[5] = {0, clear.r, clear.g, clear.b, cleared ? 1 : 0};
    commands_.insert(commands_.end(), command, command + 5);
}

void CanvasRenderDevice::beginFrame(tt::Color4B clear) { startFrame(clear, true); }

void CanvasRenderDevice::beginFrameCovered() { startFrame(tt::Color4B(0, 0, 0, 255), false); }

// Turns the indices added since batchStart_ into one draw command: with batchStart_ at 6 and 18
// indices in the list, it covers 12 from position 6. Called before a change of texture or clip and
// before submitting; with nothing new it adds no command.
void CanvasRenderDevice::closeBatch() {
    if (indices_.size() > batchStart_ && batchTexture_ >= 0) {
        const int command[5] = {1, batchTexture_, static_cast<int>(batchStart_),
                                static_cast<int>(indices_.size() - batchStart_), 0};
        commands_.insert(commands_.end(), command, command + 5);
    }
    batchStart_ = indices_.size();
}

namespace {
// Byte for byte, from the end: what moves (particles, a progress bar) is
// usually drawn last, so a changed frame is told at once.
template <typename T>
bool sameFromEnd(const std::vector<T>& a, const std::vector<T>& b) {
    // Equal lengths are needed before one index can serve both lists.
    if (a.size() != b.size()) return false;
    for (size_t i = a.size(); i-- > 0;)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) return false;
    return true;
}
}  // namespace

// Sends what is recorded and empties it, whether or not the page drew it. Returns false only if
// the page did not draw; with nothing recorded it returns true.
bool CanvasRenderDevice::submit(bool force) {
    closeBatch();
    bool drawn = true;
    if (!commands_.empty()) {
        // A frame sent in parts has later parts that do not begin with a start command, so they
        // are never compared or kept as a full frame.
        const bool whole = commands_.front() == 0;
        const bool same = !force && whole && shownValid_ && sameFromEnd(vertices_, shownVertices_) &&
                          sameFromEnd(commands_, shownCommands_) && sameFromEnd(indices_, shownIndices_);
        drawn = tt_media_submit(vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                                static_cast<int>(indices_.size()), commands_.data(),
                                static_cast<int>(commands_.size() / 5), force ? 1 : 0, same ? 1 : 0) != 0;
        if (drawn && whole && !force) {
            if (!same) {
                // Swapping keeps the new frame for the next comparison without copying, and the
                // old buffers are cleared below for reuse. An identical frame needs no swap.
                vertices_.swap(shownVertices_);
                indices_.swap(shownIndices_);
                commands_.swap(shownCommands_);
            }
            shownValid_ = true;
        } else if (drawn) {
            shownValid_ = false;  // a forced frame or a part of one is on screen
        }
    }
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    batchStart_ = 0;
    batchTexture_ = -1;
    return drawn;
}

void CanvasRenderDevice::drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices, int vertexCount,
                                       const int* indices, int indexCount) {
    // More vertices than 65535 in one call could not be indexed even in an empty part.
    if (!valid_ || vertexCount <= 0 || indexCount <= 0 || vertexCount > 65535) return;
    int id = 0;
    if (texture) {
        const auto* own = dynamic_cast<const WebTexture*>(texture);
        if (!own) return;  // made by another device
        id = own->id();
    }
    // Indices are 16 bits: a frame with more vertices goes over in parts.
    if (vertices_.size() + static_cast<size_t>(vertexCount) > 65535) {
        // With 65000 vertices recorded, another 600 would pass the limit, so the 65000 go first.
        // The clip command is then repeated, so the next part opens with the clip in force.
        submit(true);
        clipCommand();
    }
    // Calls in a row with the same texture share one draw command. Id 0 stands for no texture, and
    // -1 is the state after submitting, so the first call always opens a batch.
    if (id != batchTexture_) {
        closeBatch();
        batchTexture_ = id;
    }
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    // A triangle with an index outside the vertices is dropped, not drawn from elsewhere.
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Tested before base is added, because afterwards a bad index could point at another
        // call's vertices. One or two indices left over at the end are ignored.
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        indices_.push_back(static_cast<uint16_t>(base + a));
        indices_.push_back(static_cast<uint16_t>(base + b));
        indices_.push_back(static_cast<uint16_t>(base + c));
    }
}

void CanvasRenderDevice::clipCommand() {
    // Triangles recorded so far must be drawn under the old clip, so their batch ends before the
    // new clip command.
    closeBatch();
    // A size of -1 means no clip. pushClip() never stores a negative size, so this cannot be
    // mistaken for an empty clip of size 0, which hides everything.
    const int command[5] = {2, clips_.empty() ? 0 : clips_.back().x, clips_.empty() ? 0 : clips_.back().y,
                            clips_.empty() ? -1 : clips_.back().w, clips_.empty() ? -1 : clips_.back().h};
    commands_.insert(commands_.end(), command, command + 5);
}

void CanvasRenderDevice::pushClip(int x, int y, int w, int h) {
    if (!valid_) return;
    Clip clip{x, y, std::max(w, 0), std::max(h, 0)};
    // Each entry is already cut to the one below it, so the top alone is the clip in force. Inside
    // (0, 0, 100, 100), pushing (80, 50, 40, 20) stores (80, 50, 20, 20); rectangles that do not
    // meet give a size of 0.
    if (!clips_.empty()) {
        const Clip& outer = clips_.back();
        const int x0 = std::max(clip.x, outer.x), y0 = std::max(clip.y, outer.y);
        const int x1 = std::min(clip.x + clip.w, outer.x + outer.w), y1 = std::min(clip.y + clip.h, outer.y + outer.h);
        clip = Clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    clips_.push_back(clip);
    clipCommand();
}

void CanvasRenderDevice::popClip() {
    if (!valid_ || clips_.empty()) return;
    clips_.pop_back();
    clipCommand();
}

void CanvasRenderDevice::endFrame() {
    if (!valid_) return;
    // held_ records that the page did not draw this frame. The force flag serves a single frame.
    held_ = !submit(forceNext_);
    forceNext_ = false;
}

bool CanvasRenderDevice::saveScreenshot(const std::string& path, std::string& error) {
    if (!valid_) {
        error = "no canvas to read";
        return false;
    }
    // The browser empties the drawing buffer once it has shown a frame.
    forceNext_ = true;
    // The redraw must come before the read, within this same call: its endFrame() sees forceNext_
    // and submits the frame even if nothing in it has changed.
    if (redraw_) redraw_();
    if (!tt_media_screenshot(path.c_str())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tt_web
