// The event trace (JSON Lines).
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt {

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
