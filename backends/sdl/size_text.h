// Sizes in refusal messages: megabytes, or bytes where the megabytes of the
// size and of its limit would read alike (a file one byte over).
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace tt_sdl {

inline std::string sizeAgainstLimit(double size, double limit) {
    char shown[32], most[32];
    std::snprintf(shown, sizeof shown, "%.1f MB", size / (1 << 20));
    std::snprintf(most, sizeof most, "%.1f MB", limit / (1 << 20));
    if (std::strcmp(shown, most) == 0) {
        std::snprintf(shown, sizeof shown, "%.0f bytes", size);
        std::snprintf(most, sizeof most, "%.0f bytes", limit);
    }
    return std::string(shown) + ", limit " + most;
}

}  // namespace tt_sdl
