/*
 * Turns trace lines into values that tests can compare. Live lines arrive through a listener and
 * are parsed once, on arrival; the query methods then filter the stored events, several of them by
 * way of events(). Trace files go through the same line parser, so both sources get the same
 * format checks. frameEvent reduces an event to a frame number and a short text, which lets tests
 * compare runs without looking at the JSON.
 */
#include "support/trace_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tt/services.h"

namespace tt_test {

TraceCapture::TraceCapture() {
    // The listener captures this object, so the destructor must remove it by its handle.
    handle_ = tt::Trace::instance().addListener([this](const std::string& line) { receive(line); });
}

TraceCapture::~TraceCapture() { tt::Trace::instance().removeListener(handle_); }

// Member order matters: t comes first and ev second. A line that breaks this fails the test but is
// still returned, while one that is not JSON gives a default value.
tt::JsonValue parseTraceLine(const std::string& line) {
    tt::JsonValue value;
    std::string error;
    if (!tt::parseJson(line, value, error)) {
        ADD_FAILURE() << "trace line is not JSON (" << error << "): " << line;
        return tt::JsonValue();
    }
    if (value.type != tt::JsonValue::Type::Object || value.members.size() < 2 ||
        value.members[0].first != "t" || value.members[1].first != "ev") {
        ADD_FAILURE() << "trace line does not start with t and ev: " << line;
    }
    return value;
}

std::vector<tt::JsonValue> parseTrace(const std::string& text) {
    std::vector<tt::JsonValue> events;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) events.push_back(parseTraceLine(line));
    return events;
}

// A missing file records a failure and gives an empty list, so the caller carries on.
std::vector<tt::JsonValue> readTraceFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "no trace at " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return parseTrace(text.str());
}

std::vector<std::string> sceneNames(const std::vector<tt::JsonValue>& events) {
    std::vector<std::string> out;
    for (const auto& event : events) {
        const tt::JsonValue* ev = event.get("ev");
        const tt::JsonValue* name = event.get("name");
        if (ev && ev->text == "scene" && name) out.push_back(name->text);
    }
    return out;
}

// An event of a kind not handled below still gets its ev and frame, but what is left as it was.
FrameEvent frameEvent(const tt::JsonValue& event) {
    FrameEvent out;
    const tt::JsonValue* ev = event.get("ev");
    const tt::JsonValue* t = event.get("t");
    if (!ev || !t) return out;  // a bad line, already failed
    out.ev = ev->text;
    // Time is in seconds at 60 frames a second. Rounding absorbs the decimals lost in the trace:
    // 0.517 * 60 is 31.02, so frame 31.
    out.frame = std::llround(t->number * 60);
    // A missing field reads as empty text, so it shows up as a difference and not as a crash.
    auto text = [&](const char* key) {
        const tt::JsonValue* v = event.get(key);
        return v ? scalarText(*v) : std::string();
    };
    if (out.ev == "scene") {
        out.what = "scene " + text("name");
    } else if (out.ev == "audio") {
        out.what = text("op");
        if (out.what == "play") out.what += " " + text("file");
    } else if (out.ev == "log") {
        out.what = "log " + text("text");
    } else if (out.ev == "host") {
        out.what = "host " + text("method");
        // Arguments follow the method, split by spaces: method m with "a" and true gives "host m a
        // true".
        if (const tt::JsonValue* args = event.get("args"))
            for (const auto& arg : args->items) out.what += " " + scalarText(arg);
    } else if (out.ev == "store") {
        out.what = "store " + text("key") + "=" + text("value");
    } else if (out.ev == "app") {
        out.what = "app " + text("state");
    }
    return out;
}

std::vector<FrameEvent> readFrameEvents(const std::filesystem::path& path) {
    std::vector<FrameEvent> out;
    for (const tt::JsonValue& event : readTraceFile(path)) out.push_back(frameEvent(event));
    return out;
}

// Both lists grow together, so an index means the same line in each. Parsing here reports a
// malformed line as soon as it is emitted.
void TraceCapture::receive(const std::string& line) {
    lines_.push_back(line);
    parsed_.push_back(parseTraceLine(line));
}

// An empty ev selects the whole trace, in order of arrival.
std::vector<tt::JsonValue> TraceCapture::events(const std::string& ev) const {
    std::vector<tt::JsonValue> out;
    for (const auto& event : parsed_) {
        const tt::JsonValue* kind = event.get("ev");
        if (ev.empty() || (kind && kind->text == ev)) out.push_back(event);
    }
    return out;
}

// Relies on log events carrying a text member; get() is not checked here.
std::vector<std::string> TraceCapture::logLines() const {
    std::vector<std::string> out;
    for (const auto& event : events("log")) out.push_back(event.get("text")->text);
    return out;
}

// Matches the whole text, not a part of it.
bool TraceCapture::hasLog(const std::string& text) const {
    for (const auto& line : logLines())
        if (line == text) return true;
    return false;
}

std::vector<tt::JsonValue> TraceCapture::hostCalls(const std::string& method) const {
    std::vector<tt::JsonValue> out;
    for (const auto& event : events("host"))
        if (event.get("method") && event.get("method")->text == method) out.push_back(event);
    return out;
}

// The name is the first argument of the host call; calls without arguments are left out.
std::vector<std::string> TraceCapture::screenNames() const {
    std::vector<std::string> out;
    for (const auto& call : hostCalls("changeScreenName")) {
        const tt::JsonValue* args = call.get("args");
        if (args && !args->items.empty()) out.push_back(args->items[0].text);
    }
    return out;
}

std::vector<std::string> TraceCapture::scenes() const { return sceneNames(parsed_); }

std::vector<std::string> TraceCapture::playedFiles() const {
    std::vector<std::string> out;
    for (const auto& event : events("audio"))
        if (event.get("op")->text == "play") out.push_back(event.get("file")->text);
    return out;
}

// Keeps the order of operations, so a test can check sequences. A play has its file appended, and
// other operations stay as the bare op.
std::vector<std::string> TraceCapture::audioOps() const {
    std::vector<std::string> out;
    for (const auto& event : events("audio")) {
        std::string op = event.get("op")->text;
        if (op == "play") op += " " + event.get("file")->text;
        out.push_back(op);
    }
    return out;
}

// Lists each write in order, repeats included, so the last entry is the latest value. Values come
// back as text: a stored true is "true".
std::vector<std::string> TraceCapture::storedValues(const std::string& key) const {
    std::vector<std::string> out;
    for (const auto& event : events("store"))
        if (event.get("key")->text == key) out.push_back(scalarText(*event.get("value")));
    return out;
}

// Arrays and objects have no scalar form and give "?".
std::string scalarText(const tt::JsonValue& value) {
    switch (value.type) {
        case tt::JsonValue::Type::String: return value.text;
        case tt::JsonValue::Type::Bool: return value.boolean ? "true" : "false";
        case tt::JsonValue::Type::Number: return tt::jsonNumber(value.number);
        case tt::JsonValue::Type::Null: return "null";
        default: return "?";
    }
}

}  // namespace tt_test
