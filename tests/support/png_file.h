// Pictures as the tests read them: 8-bit RGBA rows, top row first, from a PNG
// the player wrote (a screenshot), a surface or a drawing device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tt/geometry.h"

namespace test_support {

// The one pixel reader: (x, y) from the top left of RGBA rows `pitch` bytes apart.
inline tt::Color4B rgbaPixel(const void* rows, size_t pitch, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(rows) + static_cast<size_t>(y) * pitch +
                       static_cast<size_t>(x) * 4;
    return tt::Color4B(p[0], p[1], p[2], p[3]);
}

struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    tt::Color4B at(int x, int y) const {
        return rgbaPixel(rgba.data(), static_cast<size_t>(width) * 4, x, y);
    }
};

bool readRgbaPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
inline bool readRgbaPng(const std::string& path, RgbaPicture& picture) {
    return readRgbaPng(path, picture.width, picture.height, picture.rgba);
}

}  // namespace test_support
