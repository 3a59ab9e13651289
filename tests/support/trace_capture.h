// Captures the engine's trace in memory for the length of a test and answers
// the questions tests ask of it (which log lines, which host calls, ...).
// Every captured line must be one valid JSON object with "t" and "ev" first;
// a line that is not fails the test that captured it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tt/json.h"

namespace tt_test {

class TraceCapture {
public:
    TraceCapture();   // starts listening
    ~TraceCapture();  // stops
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // Parsed events, all of them or those with this "ev".
    std::vector<tt::JsonValue> events(const std::string& ev = "") const;
    std::vector<std::string> logLines() const;
    bool hasLog(const std::string& text) const;
    // Host calls of one method (as traced), and the texts sent as screen names.
    std::vector<tt::JsonValue> hostCalls(const std::string& method) const;
    std::vector<std::string> screenNames() const;
    std::vector<std::string> scenes() const;  // names of "scene" events in order
    // Audio "play" events' file names in order.
    std::vector<std::string> playedFiles() const;
    // Compact "op file" / "op" list of audio events: "play a.mp3", "stopAll", ...
    std::vector<std::string> audioOps() const;
    // Values written to stored settings under a key, in order.
    std::vector<std::string> storedValues(const std::string& key) const;
    void clear() { lines_.clear(); parsed_.clear(); }

private:
    void receive(const std::string& line);
    int handle_ = 0;
    std::vector<std::string> lines_;
    std::vector<tt::JsonValue> parsed_;
};

// Text of a JSON scalar as the trace wrote it: "a.mp3", "4", "true", "0.4".
std::string scalarText(const tt::JsonValue& value);

// The one reader of a trace written by a run (a file, a stream's text): every
// line parsed; a line that is not a JSON object starting with "t" and "ev"
// fails the test that reads it (and reads as an empty value).
tt::JsonValue parseTraceLine(const std::string& line);
std::vector<tt::JsonValue> parseTrace(const std::string& text);
std::vector<tt::JsonValue> readTraceFile(const std::filesystem::path& path);
// The names of the "scene" events, in order.
std::vector<std::string> sceneNames(const std::vector<tt::JsonValue>& events);

// An event as the script tests compare them: the frame it fell on (60 a second)
// and a short text: "scene X", "play F" (other audio ops by name), "log T",
// "host M a b", "store K=V", "app S"; `what` is "" for any other kind.
struct FrameEvent {
    long long frame = 0;
    std::string ev;
    std::string what;
};
FrameEvent frameEvent(const tt::JsonValue& event);
std::vector<FrameEvent> readFrameEvents(const std::filesystem::path& path);

}  // namespace tt_test
