/*
 * Gives layouts texture sizes without decoding or drawing. loadImage reads the start of a file,
 * tries it as PNG and then as JPEG, and wraps the size found in a texture that holds nothing else.
 * renderText works out a size from the point size and text length, and drawing calls add to a
 * triangle count that beginFrame resets.
 */
#include "support/measuring_render_device.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace tt_test {

namespace {

class MeasuredTexture : public tt::Texture {
public:
    MeasuredTexture(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }

private:
    int w_, h_;
};

// The casts come before the shifts because a plain byte would become a signed int, and 0x80 or
// more shifted by 24 would reach its sign bit. Bytes 0, 0, 1, 64 give 320.
uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The size sits at bytes 16 to 23, after the signature, the chunk length and the IHDR name, hence
// the minimum of 24 bytes. The outputs are written only on success.
bool measurePng(const std::vector<unsigned char>& data, int& width, int& height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data.size() < 24) return false;
    for (int i = 0; i < 8; ++i)
        if (data[i] != kSignature[i]) return false;
    if (data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R') return false;
    uint32_t w = bigEndian32(&data[16]), h = bigEndian32(&data[20]);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Walks the segments after the start marker until it meets a frame header.
bool measureJpeg(const std::vector<unsigned char>& data, int& width, int& height) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    size_t i = 2;
    while (i + 4 <= data.size()) {
        if (data[i] != 0xFF) return false;
        unsigned char marker = data[i + 1];
        // A marker may be preceded by extra 0xFF fill bytes; skip one and look again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
        size_t length = (size_t(data[i + 2]) << 8) | data[i + 3];
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2) return false;
        // C0 to CF mark frame headers, except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic coding).
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                     marker != 0xCC;
        if (frame) {
            // After marker and length comes one precision byte, then the height before the width.
            if (i + 9 > data.size()) return false;
            int h = (data[i + 5] << 8) | data[i + 6];
            int w = (data[i + 7] << 8) | data[i + 8];
            if (w == 0 || h == 0) return false;
            width = w;
            height = h;
            return true;
        }
        // The length leaves out the two marker bytes: a segment at 2 with length 16 puts the next
        // marker at 20.
        i += 2 + length;
    }
    return false;
}

}  // namespace

bool MeasuringRenderDevice::measureImage(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Frame headers of ordinary JPEG files sit well inside the first 64 KiB.
    std::vector<unsigned char> data(65536);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A short file ends the read early; trimming to the bytes received keeps the parsers' size
    // checks true.
    data.resize(static_cast<size_t>(in.gcount()));
    return measurePng(data, width, height) || measureJpeg(data, width, height);
}

std::shared_ptr<tt::Texture> MeasuringRenderDevice::loadImage(const std::string& path) {
    int w = 0, h = 0;
    if (!measureImage(path, w, h)) return nullptr;
    return std::make_shared<MeasuredTexture>(w, h);
}

std::shared_ptr<tt::Texture> MeasuringRenderDevice::renderText(const std::string& fontPath,
                                                               float pointSize,
                                                               const std::string& text,
                                                               int wrapWidth,
                                                               const tt::TextStyle& style) {
    // The font is checked to be a regular file but is not opened.
    struct stat info;
    if (text.empty() || ::stat(fontPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    // An estimate: average glyph width 0.55 em, line height 1.2 em.
    float lineHeight = std::ceil(pointSize * 1.2f);
    // Counts bytes, so a UTF-8 character of several bytes is measured wider. For example, 10 bytes
    // at 24 points are about 132 wide; wrapped at 50 they take 3 lines of 29, and an outline of 2
    // makes the texture 54 by 91.
    float advance = pointSize * 0.55f;
    float width = advance * static_cast<float>(text.size());
    int lines = 1;
    if (wrapWidth > 0 && width > wrapWidth) {
        lines = static_cast<int>(std::ceil(width / wrapWidth));
        width = static_cast<float>(wrapWidth);
    }
    // The outline, held to 0 to 64, adds to both sides, so at most 128 in each direction.
    const int ring = 2 * std::max(0, std::min(style.outline, 64));
    return std::make_shared<MeasuredTexture>(static_cast<int>(std::ceil(width)) + ring,
                                             static_cast<int>(lineHeight) * lines + ring);
}

void MeasuringRenderDevice::beginFrame(tt::Color4B) { triangles_ = 0; }

void MeasuringRenderDevice::drawTriangles(const tt::Texture*, const tt::Vertex*, int,
                                          const int*, int indexCount) {
    // Three indices make a triangle, so a quad of 6 adds 2.
    triangles_ += indexCount / 3;
}

bool MeasuringRenderDevice::saveScreenshot(const std::string& path, std::string& error) {
    error = "this drawing target has no pixels (measuring only)";
    return false;
}

}  // namespace tt_test
