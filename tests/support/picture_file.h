// Pictures as the tests read them: 8-bit RGBA rows, top row first, from a file
// (a screenshot the player wrote, a picture of the pack: PNG or JPEG), a
// surface or a drawing device; and the one way the tests compare colours.
#pragma once

#include <gtest/gtest.h>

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

inline tt::Color3B rgbOf(tt::Color4B c) { return tt::Color3B(c.r, c.g, c.b); }

struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    tt::Color4B at(int x, int y) const {
        return rgbaPixel(rgba.data(), static_cast<size_t>(width) * 4, x, y);
    }
    tt::Color3B rgbAt(int x, int y) const { return rgbOf(at(x, y)); }
};

// False (and an empty picture) when the file is missing or no picture; the
// reason is in `error` when one is given.
bool readRgbaPicture(const std::string& path, RgbaPicture& picture, std::string* error = nullptr);

// Red, green and blue each within `tolerance`; alpha is not compared.
bool colourNear(tt::Color3B actual, tt::Color3B expected, int tolerance);
::testing::AssertionResult expectColourNear(tt::Color3B actual, tt::Color3B expected, int tolerance);

}  // namespace test_support
