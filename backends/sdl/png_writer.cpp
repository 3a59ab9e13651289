/*
 * Encodes an RGBA picture to PNG in memory with libpng, then hands the finished bytes to
 * tt::writeFileAtomically, so a failed encode touches no file. One PngErrorState, owned by
 * writePng, serves the libpng callbacks as both output buffer and error slot. A libpng error jumps
 * back into encode, which frees the structs and returns false.
 */
#include "sdl/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tt/services.h"

namespace tt_sdl {

namespace {

struct PngErrorState {
    std::string message;
    std::string bytes;  // the encoded file
};

void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngErrorState*>(png_get_io_ptr(png));
    state->bytes.append(reinterpret_cast<const char*>(data), length);
}

// Appending to memory leaves nothing to flush, but a null callback would select libpng's stdio
// default, which takes the io pointer for a FILE*.
void onPngFlush(png_structp) {}

void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (state) state->message = message ? message : "libpng error";
    // libpng requires that an error handler never return; the 1 is what setjmp yields in encode.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// libpng longjmps out of this function on error; keep it free of C++ objects
// with destructors so nothing is skipped.
bool encode(const uint8_t* pixels, int width, int height, PngErrorState* state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, onPngError, onPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Both pointers are set before setjmp and not changed until cleanup, so they still hold valid
    // values after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, onPngWrite, onPngFlush);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Widened before multiplying, so row offsets are computed in size_t: at width 768 a row takes
    // 3072 bytes and row 2 starts at 6144.
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        png_write_row(png, const_cast<png_bytep>(pixels + stride * static_cast<size_t>(row)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* rgbaPixels, int width, int height,
              std::string& error) {
    // Rejecting negative sizes here matters because encode casts both to unsigned.
    if (!rgbaPixels || width <= 0 || height <= 0) {
        error = "no pixels to write";
        return false;
    }
    PngErrorState state;
    if (!encode(rgbaPixels, width, height, &state)) {
        error = "cannot write " + path + ": " +
                (state.message.empty() ? std::string("encoder failed") : state.message);
        return false;
    }
    // Never through an existing name or a planted link: a new file renamed into place.
    return tt::writeFileAtomically(path, state.bytes, error);
}

}  // namespace tt_sdl
