// The program's limits, in one place. Each is far above what the game's own
// content needs and bounds what outside input (a file, a script, a damaged
// pack) can make the program read, decode, keep or repeat; what goes past one
// is refused with a warning (or, for the work of a frame, stopped there).
#pragma once

#include <cstddef>

namespace tt::limits {

// --- Files read whole ---
inline constexpr size_t kSettingsFileBytes = 1u << 20;
inline constexpr size_t kDisplayNamesFileBytes = 64u << 10;  // some dozens of short names
inline constexpr size_t kScriptFileBytes = 16u << 20;
inline constexpr int kJsonDepth = 200;                       // nesting of a JSON document

// --- Pictures ---
inline constexpr size_t kPictureFileBytes = 32u << 20;       // read whole before decoding
inline constexpr long long kPictureSide = 8192;              // pixels, either side, by the header
inline constexpr size_t kPicturePixelBytes = 16u << 20;      // decoded, 4 bytes a pixel: 2048 x 2048
inline constexpr size_t kTextureBudgetBytes = 48u << 20;     // decoded pictures kept
inline constexpr int kScaledCopySide = 4096;                 // a bilinear copy's side

// --- Sounds ---
inline constexpr size_t kSoundFileBytes = 32u << 20;         // refused before decoding
inline constexpr size_t kSoundBytes = 32u << 20;             // decoded: about three minutes of CD stereo
inline constexpr size_t kSoundCacheBytes = 96u << 20;        // decoded sounds kept for replay
inline constexpr size_t kSoundCacheEntries = 64;
inline constexpr int kMixerChannels = 256;

// --- Work in one frame ---
inline constexpr int kRepeatsPerStep = 1000;      // a zero-length action repeated
inline constexpr int kTimerCallsPerStep = 1000;   // one timer's calls catching up

// --- Scripts ---
inline constexpr double kLongestWaitSeconds = 86400;  // a day of virtual time

}  // namespace tt::limits
