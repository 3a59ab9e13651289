// Engine services the game calls directly: resource lookup, stored settings,
// the audio front, host calls, the debug log and the event trace.
#pragma once

#include <cstdarg>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt {

// --- Resource lookup ----------------------------------------------------------
// A bare file name is looked up in the search paths in list order, then in the
// root; the first folder that holds it wins. Folder names may contain blanks.
// With an overlay (a folder of the root, such as "lang/es"), the same search
// paths inside the overlay are tried first, so a file the overlay lacks comes
// from the root's own folders.
class FileUtils {
public:
    static FileUtils& instance();

    void setRoot(const std::string& root);           // the packaged resources
    const std::string& root() const { return root_; }
    void setSearchPaths(const std::vector<std::string>& folders);  // relative to the root
    const std::vector<std::string>& searchPaths() const { return paths_; }
    void setOverlay(const std::string& folder);       // relative to the root; "" = none
    const std::string& overlay() const { return overlay_; }
    // Full path of an existing regular file, or "" when none holds it.
    std::string fullPathForFilename(const std::string& name) const;
    // A found path relative to the root ("lang/es/sound/animal/lion.mp3"); a
    // path outside the root comes back as it is.
    std::string relativeToRoot(const std::string& fullPath) const;
    void reset();
    // Files can arrive while the game runs (a page fetching its content): a
    // picture asked for while missing is looked up again once this has moved.
    // Remembered hits are forgotten too: an overlay's copy that arrives after
    // the pack's own was found must win from then on.
    void noteFilesAdded() {
        ++arrivals_;
        cache_.clear();
    }
    unsigned arrivals() const { return arrivals_; }
    // Told each bare name that no folder holds when it is asked for (such a
    // page then fetches it first); null for none.
    void setMissingListener(std::function<void(const std::string& name)> listener) {
        missing_ = std::move(listener);
    }

private:
    std::string root_ = ".";
    std::string overlay_;
    std::vector<std::string> paths_;
    mutable std::map<std::string, std::string> cache_;
    unsigned arrivals_ = 0;
    std::function<void(const std::string&)> missing_;
};

// --- Files ------------------------------------------------------------------------
// Writes `bytes` to `path` so that a crash or a kill leaves the old file or the
// new one, never a mix: a temporary file of a name no other writer uses, in the
// same folder, created exclusively without following links, flushed, renamed.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
// Reads a regular file of at most `limit` bytes. Anything else (a folder, a FIFO,
// a device, a larger file) is refused with the reason in `error`, without waiting
// or reading past the limit.
bool readSmallRegularFile(const std::string& path, size_t limit, std::string& bytes,
                          std::string& error);
// Outside input quoted for a message: in single quotes, control characters and
// bytes past ASCII escaped, cut to about `longest` characters.
std::string quoteForMessage(const std::string& text, size_t longest = 40);

// --- Stored settings ------------------------------------------------------------
// Integers and booleans by key, kept in one file in the data folder. Every write
// goes to disk atomically (writeFileAtomically). A missing, empty or corrupt file,
// or one that is not a regular file, reads as defaults with one warning on the log.
constexpr size_t kLargestSettingsFile = 1 << 20;
class UserDefault {
public:
    static UserDefault& instance();

    // Loads the file there. A missing folder is made at the first write, but
    // only below `base` when one is given (which must exist): a default folder
    // under a missing home folder is not made, nor is the home folder.
    void setDataFolder(const std::string& folder, const std::string& base = "");
    std::string filePath() const;

    int getIntegerForKey(const std::string& key, int defaultValue) const;
    bool getBoolForKey(const std::string& key, bool defaultValue) const;
    void setIntegerForKey(const std::string& key, int value);
    void setBoolForKey(const std::string& key, bool value);
    void reset();  // forget everything in memory; no folder

    // The serialisation, exposed for tests and the fuzzer.
    struct Value {
        bool isBool = false;
        int number = 0;
    };
    using Table = std::map<std::string, Value>;
    static std::string serialise(const Table& table);
    // False (and `table` empty) when the text is not a well-formed settings file.
    static bool parse(const std::string& text, Table& table, std::string& error);

private:
    void save();
    std::string folder_;
    std::string base_;
    Table values_;
};

// --- Audio front ---------------------------------------------------------------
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

// --- Host calls ------------------------------------------------------------------
// Looks a static method up on the host class and calls it; a method that cannot
// be found is skipped (one log line), and every call is traced.
class HostCall {
public:
    static HostResult callStatic(const std::string& className, const std::string& method,
                                 const std::string& signature, const std::vector<HostArg>& args);
};

// --- Debug log and trace -----------------------------------------------------------
// The game's diagnostic lines: they carry no behaviour, but scripts read them.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logText(const std::string& text);
// Engine diagnostics (missing files, corrupt settings): written to stderr once each,
// never to the game's log.
void warnOnce(const std::string& key, const std::string& message);
// Tests watch warnings instead of stderr; an empty listener restores stderr.
using WarningListener = std::function<void(const std::string& key, const std::string& message)>;
void setWarningListener(WarningListener listener);
void resetWarnings();  // every key may warn again

// Printf-style formatting into a std::string (the engine's string-from-pattern value).
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A JSON Lines event sink. Each event carries "t" (virtual seconds since launch)
// and "ev". Disabled unless a stream is set.
class Trace {
public:
    static Trace& instance();
    void setStream(std::ostream* out);     // null disables; clears writeFailed()
    bool enabled() const { return out_ != nullptr; }
    // A line could not be written to the stream (a full disk, /dev/full). Writing
    // stops there; the caller reports it at the end.
    bool writeFailed() const { return writeFailed_; }
    void setEchoLog(bool echo) { echoLog_ = echo; }  // debug lines also to stderr
    bool echoLog() const { return echoLog_; }
    // True when a log line would go anywhere (stream, listener or echo).
    bool active() const;

    // Events; fields are written in the order given.
    void scene(const std::string& name);
    void host(const std::string& cls, const std::string& method, const std::string& sig,
              const std::vector<HostArg>& args);
    // `path`: the file found, relative to the content root ("" when none).
    void audioPlay(const std::string& file, bool loop, float volume, int id, bool found,
                   const std::string& path = "");
    void audioOp(const char* op, int id = -1);  // stop (with id), stopAll, pauseAll, resumeAll
    void storeInt(const std::string& key, int value);
    void storeBool(const std::string& key, bool value);
    void logLine(const std::string& text);
    void app(const char* state);  // launch, background, foreground, end
    // Anything else a tool wants to record ("script", "screenshot", ...): `json` is a
    // complete object body without braces, e.g. "\"ev\":\"note\",\"x\":1".
    void raw(const std::string& jsonFields);

    // Listeners see every event line (tests use them instead of parsing a file).
    using Listener = std::function<void(const std::string& line)>;
    int addListener(Listener listener);
    void removeListener(int handle);
    void reset();

private:
    void emit(const std::string& body);
    std::ostream* out_ = nullptr;
    bool writeFailed_ = false;
    bool echoLog_ = false;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

// JSON string escaping shared by the trace and the dump.
std::string jsonQuote(const std::string& text);
// Shortest round-tripping decimal for a finite value (callers never pass non-finite).
std::string jsonNumber(double value);

}  // namespace tt
