/*
 * Keeps two records: a map from id to the sound's present state, and a list of the requests in
 * order. Requests change the first and append to the second, while the queries read only the map.
 */
#include "headless/headless_audio.h"

namespace tt_headless {

namespace {
std::string baseName(const std::string& path) {
    // Only '/' separates parts; a path without one is returned whole.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

bool HeadlessAudio::play(int id, const std::string& path, bool loop, float volume) {
    // Starting an id that is already present replaces its entry, which also ends a pause.
    sounds_[id] = Sound{id, path, loop, volume, false};
    history_.push_back("play " + std::to_string(id) + " " + baseName(path));
    return true;
}

void HeadlessAudio::stop(int id) {
    // An unknown id removes nothing, but the request is still recorded.
    sounds_.erase(id);
    history_.push_back("stop " + std::to_string(id));
}

void HeadlessAudio::stopAll() {
    sounds_.clear();
    history_.push_back("stopAll");
}

void HeadlessAudio::pauseAll() {
    for (auto& entry : sounds_) entry.second.paused = true;
    history_.push_back("pauseAll");
}

void HeadlessAudio::resumeAll() {
    for (auto& entry : sounds_) entry.second.paused = false;
    history_.push_back("resumeAll");
}

bool HeadlessAudio::isPlaying(int id) const {
    auto it = sounds_.find(id);
    return it != sounds_.end() && !it->second.paused;
}

bool HeadlessAudio::isPaused(int id) const {
    auto it = sounds_.find(id);
    return it != sounds_.end() && it->second.paused;
}

std::vector<int> HeadlessAudio::idsOf(const std::string& fileName) const {
    std::vector<int> ids;
    for (const auto& entry : sounds_)
        if (baseName(entry.second.path) == fileName) ids.push_back(entry.first);
    return ids;
}

bool HeadlessAudio::isPlayingFile(const std::string& fileName) const {
    // One unpaused copy is enough when several ids play the same file.
    for (int id : idsOf(fileName))
        if (isPlaying(id)) return true;
    return false;
}

void HeadlessAudio::clear() {
    sounds_.clear();
    // Unlike stopAll(), this forgets the past requests too.
    history_.clear();
}

}  // namespace tt_headless
