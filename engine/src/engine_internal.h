// Shared between the engine's own source files; not part of the public headers.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tt/node.h"

namespace tt::detail {

// The frame being stepped. Actions and timers started during a frame begin
// stepping on the next one, whatever their node's place in the tree.
struct FrameClock {
    unsigned long long serial = 0;
    bool inTick = false;
    bool startedThisFrame(unsigned long long stamp) const { return inTick && stamp == serial; }
    unsigned long long stampNow() const { return inTick ? serial : 0; }
};
FrameClock& frameClock();

// Virtual time is summed from frames of 1/60 s in double; N frames must reach
// N/60 and float durations such as 0.3f.
constexpr double kTimeEpsilon = 1e-6;

// 8-bit opacity times 8-bit opacity, rounded.
inline uint8_t multiplyOpacity(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Clamps to a finite value for output (dump, vertices).
inline float finiteOr(float v, float fallback = 0) { return v == v && v - v == 0 ? v : fallback; }

// Path helpers shared by the resource lookup and the settings store.
inline bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

inline std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace tt::detail
