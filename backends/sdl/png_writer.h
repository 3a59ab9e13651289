// PNG output through libpng, tuned for speed over size: compression level 1
// and the SUB filter write a 768x1024 frame several times faster than the
// library defaults, at a modest cost in file size.
#pragma once

#include <cstdint>
#include <string>

namespace tt_sdl {

// Writes `width` x `height` RGBA pixels (4 bytes each, rows top to bottom, no
// padding) to `path`. The file is written next to `path` under a temporary name
// and renamed, so a failed write never leaves a half PNG behind. False with a
// message in `error`.
bool writePng(const std::string& path, const uint8_t* rgbaPixels, int width, int height,
              std::string& error);

}  // namespace tt_sdl
