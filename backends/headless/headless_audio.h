// A sound device that decodes nothing: it remembers what was asked to play and
// in which state each sound is, so tests and headless runs can look.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt_headless {

class HeadlessAudio : public tt::AudioBackend {
public:
    struct Sound {
        int id;
        std::string path;
        bool loop;
        float volume;
        bool paused;
    };

    bool play(int id, const std::string& path, bool loop, float volume) override;
    void stop(int id) override;
    void stopAll() override;
    void pauseAll() override;
    void resumeAll() override;

    // Sounds started and not stopped (nothing ends on its own: there is no decoding).
    const std::map<int, Sound>& sounds() const { return sounds_; }
    bool isPlaying(int id) const;               // present and not paused
    bool isPaused(int id) const;
    // Ids of present sounds whose file name (last path part) is `fileName`.
    std::vector<int> idsOf(const std::string& fileName) const;
    bool isPlayingFile(const std::string& fileName) const;
    // Every request in order, e.g. "play 3 a.mp3", "stop 3", "stopAll".
    const std::vector<std::string>& history() const { return history_; }
    void clear();

private:
    std::map<int, Sound> sounds_;
    std::vector<std::string> history_;
};

}  // namespace tt_headless
