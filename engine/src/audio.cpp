// The audio front: ids, the trace, then the installed backend.
#include "tt/audio.h"

#include "tt/director.h"
#include "tt/file_utils.h"
#include "tt/log.h"
#include "tt/trace.h"

namespace tt {

namespace {
int gNextAudioId = 1;
}

// Hands out an id even when the file is missing, no backend is installed or playback fails, so
// callers cannot tell failure from the result. The trace line is written before the backend is
// asked and does not show whether it could play.
int AudioEngine::play2d(const std::string& file, bool loop, float volume) {
    int id = gNextAudioId++;
    std::string path = FileUtils::instance().fullPathForFilename(file);
    bool found = !path.empty();
    Trace::instance().audioPlay(file, loop, volume, id, found,
                                found ? FileUtils::instance().relativeToRoot(path) : std::string());
    if (!found) {
        warnOnce("audio-missing:" + file, "sound file not found: " + file);
        return id;
    }
    if (AudioBackend* audio = Director::getInstance()->getAudioBackend()) {
        if (audio->play(id, path, loop, volume)) return id;
        warnOnce("audio-broken:" + path, "sound file cannot be played: " + path);
        // A damaged overlay voice gives way to the pack's own.
        const auto all = FileUtils::instance().allPathsForFilename(file);
        // Entry 0 is taken to be the path tried above. The substitute plays under the same id, so
        // stop(id) reaches it.
        for (size_t i = 1; i < all.size(); ++i) {
            if (audio->play(id, all[i], loop, volume)) return id;
            warnOnce("audio-broken:" + all[i], "sound file cannot be played: " + all[i]);
        }
    }
    return id;
}

// Traced with or without a backend, and with no check that the id is still playing.
void AudioEngine::stop(int audioId) {
    Trace::instance().audioOp("stop", audioId);
    if (AudioBackend* audio = Director::getInstance()->getAudioBackend()) audio->stop(audioId);
}

void AudioEngine::stopAll() {
    Trace::instance().audioOp("stopAll");
    if (AudioBackend* audio = Director::getInstance()->getAudioBackend()) audio->stopAll();
}

void AudioEngine::pauseAll() {
    Trace::instance().audioOp("pauseAll");
    if (AudioBackend* audio = Director::getInstance()->getAudioBackend()) audio->pauseAll();
}

void AudioEngine::resumeAll() {
    Trace::instance().audioOp("resumeAll");
    if (AudioBackend* audio = Director::getInstance()->getAudioBackend()) audio->resumeAll();
}

// Sounds are not stopped here, and the ids handed out earlier come round again.
void AudioEngine::reset() { gNextAudioId = 1; }

}  // namespace tt
