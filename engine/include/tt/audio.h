// The audio front the game calls.
#pragma once

#include <string>

namespace tt {

// Resolves names through FileUtils, hands out ids (never reused within a run),
// traces every request and forwards to the installed backend.
class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    // Returns the id of the new sound; a missing file still gets an id and plays nothing.
    static int play2d(const std::string& file, bool loop = false, float volume = 1.0f);
    static void stop(int audioId);
    static void stopAll();
    static void pauseAll();
    static void resumeAll();
    // Restarts the ids at 1 (a new run; tests).
    static void reset();
};

}  // namespace tt
