/*
 * Loads a picture through SDL_image, converts it to RGBA whatever its stored format, and copies it
 * into a tightly packed buffer. The colour check below compares pixels taken from such pictures.
 */
#include "support/picture_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>

namespace test_support {

bool readRgbaPicture(const std::string& path, RgbaPicture& picture, std::string* error) {
    // Cleared first, so a failed load leaves no earlier picture behind.
    picture = RgbaPicture();
    SDL_Surface* loaded = IMG_Load(path.c_str());
    SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!rgba) {
        // IMG_GetError reads SDL's own error text, so this covers a failed conversion as well.
        if (error) *error = path + ": " + IMG_GetError();
        return false;
    }
    picture.width = rgba->w;
    picture.height = rgba->h;
    const size_t row = static_cast<size_t>(rgba->w) * 4;
    picture.rgba.resize(row * static_cast<size_t>(rgba->h));
    // SDL may pad its rows, while RgbaPicture::at expects exactly width * 4 bytes a row.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&picture.rgba[static_cast<size_t>(y) * row],
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch, row);
    SDL_FreeSurface(rgba);
    return true;
}

bool colourNear(tt::Color3B actual, tt::Color3B expected, int tolerance) {
    // The limit is inclusive: 250 against 255 passes with tolerance 5.
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

::testing::AssertionResult expectColourNear(tt::Color3B actual, tt::Color3B expected, int tolerance) {
    if (colourNear(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    // Without int() the channels would print as characters.
    return ::testing::AssertionFailure()
           << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
           << ") is not near (" << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b)
           << ") within " << tolerance;
}

}  // namespace test_support
