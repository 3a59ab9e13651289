// Engine services: resource lookup, the audio front, host calls, the debug
// log and warnings. Stored settings live in settings.cpp, the trace in trace.cpp.
//
// Index: FileUtils, AudioEngine, HostCall, Log
#include "tt/services.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>

#include "tt/director.h"
#include "engine_internal.h"

namespace tt {

namespace {

// Formats in printf style, first into a small buffer and, if the text is longer, a second time
// into a string of the right size. A null pattern or a formatting error gives an empty string.
std::string vformat(const char* pattern, va_list args) {
    if (!pattern) return {};
    va_list copy;
    // A va_list can be read once only, so the first try uses a copy and leaves args for the
    // second.
    va_copy(copy, args);
    char small[256];
    int needed = std::vsnprintf(small, sizeof small, pattern, copy);
    va_end(copy);
    if (needed < 0) return {};
    // needed does not count the closing zero: 255 characters fit the buffer, 256 take the second
    // way.
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), pattern, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

}  // namespace

// --- FileUtils ---------------------------------------------------------------------------

FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

// An empty root means the current folder. The cache holds paths found under the old root, so it is
// emptied here, as in the other setters that change the search.
void FileUtils::setRoot(const std::string& root) {
    root_ = root.empty() ? "." : root;
    cache_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& folders) {
    paths_ = folders;
    cache_.clear();
}

void FileUtils::setOverlay(const std::string& folder) {
    overlay_ = folder;
    cache_.clear();
}

// Cuts the root off a path for messages and the trace. The prefix comes from joinPath(), as the
// paths from pathsFor() do. Paths outside the root are returned unchanged.
std::string FileUtils::relativeToRoot(const std::string& fullPath) const {
    std::string prefix = detail::joinPath(root_, "");
    if (fullPath.size() > prefix.size() && fullPath.compare(0, prefix.size(), prefix) == 0)
        return fullPath.substr(prefix.size());
    return fullPath;
}

std::vector<std::string> FileUtils::allPathsForFilename(const std::string& name) const {
    return pathsFor(name, true);
}

// Lists the files that match a name, best first: the overlay, then the root, with at most one from
// each. If the overlay has the file in its second folder and the root has it in its first, the
// overlay's still leads. Without `all` the search stops at the first base that has one.
std::vector<std::string> FileUtils::pathsFor(const std::string& name, bool all) const {
    std::vector<std::string> found;
    if (name.empty()) return found;
    // An absolute path stands for itself and is not looked up in any folder.
    if (name.front() == '/') {
        if (detail::isRegularFile(name)) found.push_back(name);
        return found;
    }
    std::vector<std::string> bases;
    if (!overlay_.empty()) bases.push_back(detail::joinPath(root_, overlay_));
    bases.push_back(root_);
    for (const auto& base : bases) {
        for (const auto& folder : paths_) {
            std::string candidate = detail::joinPath(detail::joinPath(base, folder), name);
            if (detail::isRegularFile(candidate)) {
                found.push_back(candidate);
                break;  // one per base: the first folder that holds it
            }
        }
        if (!all && !found.empty()) return found;
    }
    std::string candidate = detail::joinPath(root_, name);
    // The bare root is a last resort, used when no search folder had the file. With no folders set
    // it is the sole place searched.
    if (found.empty() && detail::isRegularFile(candidate)) found.push_back(candidate);
    return found;
}

// Returns the preferred file for a name, or an empty string after telling the missing_ callback. A
// remembered path is kept as long as its file exists, so a better match that appears later is not
// seen until a setter or reset() empties the cache.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    auto hit = cache_.find(name);
    if (hit != cache_.end()) {
        // The file may have been deleted since; the entry is then dropped and the search runs
        // again.
        if (detail::isRegularFile(hit->second)) return hit->second;
        cache_.erase(hit);
    }
    const std::vector<std::string> all = pathsFor(name, false);
    const std::string found = all.empty() ? std::string() : all.front();
    // Only hits are remembered: a file that appears later is still found.
    if (!found.empty()) cache_[name] = found;
    else if (missing_) missing_(name);
    return found;
}

void FileUtils::reset() {
    root_ = ".";
    overlay_.clear();
    paths_.clear();
    cache_.clear();
    missing_ = nullptr;
}

// --- AudioEngine -------------------------------------------------------------------------

namespace {
// Ids start at 1 and begin there again after AudioEngine::reset(), so the same calls get the same
// ids in each run.
int gNextAudioId = 1;
}

// Returns a new id in every case, even if the file is missing, cannot be played or there is no
// audio backend. The trace is written before playing, so it names the first file found and not a
// replacement used below.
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
        // Starts at 1 because the first entry is the preferred file, the one that has just failed.
        // The replacement plays under the same id, so stop() works on it as usual.
        for (size_t i = 1; i < all.size(); ++i) {
            if (audio->play(id, all[i], loop, volume)) return id;
            warnOnce("audio-broken:" + all[i], "sound file cannot be played: " + all[i]);
        }
    }
    return id;
}

void AudioEngine::stop(int audioId) {
    // Traced before the backend is looked up, so the call shows in the trace even when there is no
    // audio.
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

void AudioEngine::reset() { gNextAudioId = 1; }

// --- HostCall ----------------------------------------------------------------------------

HostResult HostCall::callStatic(const std::string& className, const std::string& method,
                                const std::string& signature, const std::vector<HostArg>& args) {
    // Recorded ahead of the call, so the trace has it whether or not a bridge exists or the method
    // is found.
    Trace::instance().host(className, method, signature, args);
    HostResult result;
    if (HostBridge* host = Director::getInstance()->getHostBridge())
        result = host->callStatic(className, method, signature, args);
    // The signature is part of the key, so each overload of a method gets its own warning, once.
    if (!result.found)
        warnOnce("host-missing:" + className + "." + method + signature,
                 "host method not found, call skipped: " + className + "." + method + " " +
                     signature);
    return result;
}

// --- Log, warnings, format ---------------------------------------------------------------

namespace {
// Built at the first call, so warnings raised while other static objects are being set up already
// find it.
std::set<std::string>& warnedKeys() {
    static std::set<std::string> keys;
    return keys;
}
WarningListener& warningListener() {
    static WarningListener listener;
    return listener;
}
}  // namespace

void log(const char* pattern, ...) {
    Trace& trace = Trace::instance();
    if (!trace.active()) return;  // nobody listens: skip the formatting
    va_list args;
    va_start(args, pattern);
    std::string text = vformat(pattern, args);
    va_end(args);
    trace.logLine(text);
}

// For finished text: a percent sign in it is kept, whereas log() would read it as part of a
// pattern.
void logText(const std::string& text) {
    Trace& trace = Trace::instance();
    if (!trace.active()) return;
    trace.logLine(text);
}

void warnOnce(const std::string& key, const std::string& message) {
    // The key is stored before the listener runs, so a listener that raises the same warning again
    // does not loop. Later messages under this key are dropped, even if their text differs.
    if (!warnedKeys().insert(key).second) return;
    if (warningListener()) warningListener()(key, message);
    else std::cerr << "tumbletot: warning: " << message << std::endl;
}

// An empty listener sends warnings back to the error stream.
void setWarningListener(WarningListener listener) { warningListener() = std::move(listener); }

void resetWarnings() { warnedKeys().clear(); }

// Puts text in quotes on one line of plain ASCII, so odd bytes cannot upset a message. A letter a
// followed by a line feed becomes 'a\x0a'.
std::string quoteForMessage(const std::string& text, size_t longest) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "'";
    size_t shown = 0;
    // `longest` limits the bytes read, not the characters written: an escaped byte takes up to
    // four. Cut text is followed by its full length in bytes.
    for (; shown < text.size() && shown < longest; ++shown) {
        // Made unsigned first, as a negative char would give a wrong index into kHex.
        unsigned char c = static_cast<unsigned char>(text[shown]);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\'';
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string text = vformat(pattern, args);
    va_end(args);
    return text;
}

}  // namespace tt
