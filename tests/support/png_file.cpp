/*
 * Decodes a PNG with libpng's simplified interface: the header gives the size, then the pixels are
 * converted into a buffer of that size.
 */
#include "support/png_file.h"

#include <png.h>

namespace test_support {

bool readRgbaPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE, which counts bytes by the format.
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

}  // namespace test_support
