// The JSON Lines trace: one event a line, for tests and tools.
#include "tt/trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tt/director.h"

namespace tt {

namespace {

// Shortest decimal that reads back as the same float ("0.4", not 0.4000000059604645).
std::string floatNumber(float value) {
    // JSON has no notation for infinity or NaN. The zero test after this also turns negative zero
    // into a plain "0".
    if (!std::isfinite(value)) return "0";
    if (value == 0) return "0";
    char buffer[32];
    // Nine significant digits identify any float, so the loop ends with an exact text at the
    // latest there. 0.25 gives "0.2" at precision 1, which reads back differently, then "0.25",
    // which matches.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

}  // namespace

// --- Trace -------------------------------------------------------------------------------

namespace {
// Unset, empty and "0" mean off; any other text means on.
bool echoFromEnvironment() {
    const char* value = std::getenv("TUMBLETOT_LOG");
    return value && *value && std::strcmp(value, "0") != 0;
}
}  // namespace

Trace& Trace::instance() {
    static Trace trace = [] {
        Trace t;
        t.echoLog_ = echoFromEnvironment();
        return t;
    }();
    return trace;
}

// The stream is not owned, so it must outlive its use here or be replaced first. Setting one also
// clears an earlier write failure; null switches the output off.
void Trace::setStream(std::ostream* out) {
    out_ = out;
    writeFailed_ = false;
}

// Echoing counts here but not in emit(), because the echo is written by logLine() alone and needs
// neither a stream nor a listener.
bool Trace::active() const { return out_ != nullptr || echoLog_ || !listeners_.empty(); }

// Takes the fields without their braces and puts the engine's time in front, so a body of
// "ev":"scene" becomes {"t":1.500000,"ev":"scene"}.
void Trace::emit(const std::string& body) {
    if (!out_ && listeners_.empty()) return;
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", Director::getInstance()->getTime());
    std::string line;
    line.reserve(body.size() + 24);
    line += "{\"t\":";
    line += time;
    line += ',';
    line += body;
    line += '}';
    // After a failed write the stream is left alone until setStream() or reset(); listeners still
    // receive each line.
    if (out_ && !writeFailed_) {
        *out_ << line << '\n';
        out_->flush();  // a crash must not lose the events before it
        if (!*out_) writeFailed_ = true;
    }
    // Copy: a listener may remove itself.
    auto listeners = listeners_;
    // Since the loop runs over the copy, a listener removed by an earlier one still gets this
    // line.
    for (auto& entry : listeners) entry.second(line);
}

void Trace::scene(const std::string& name) {
    emit("\"ev\":\"scene\",\"name\":" + jsonQuote(name));
}

void Trace::host(const std::string& cls, const std::string& method, const std::string& sig,
                 const std::vector<HostArg>& args) {
    // The same test as in emit(), made early to avoid building a text that nobody receives.
    if (!out_ && listeners_.empty()) return;
    std::string body = "\"ev\":\"host\",\"class\":" + jsonQuote(cls) +
                       ",\"method\":" + jsonQuote(method) + ",\"sig\":" + jsonQuote(sig) +
                       ",\"args\":[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) body += ',';
        switch (args[i].type) {
            case HostArg::Type::String: body += jsonQuote(args[i].s); break;
            case HostArg::Type::Int: body += std::to_string(args[i].i); break;
            case HostArg::Type::Float: body += floatNumber(args[i].f); break;
        }
    }
    body += ']';
    emit(body);
}

void Trace::audioPlay(const std::string& file, bool loop, float volume, int id, bool found,
                      const std::string& path) {
    if (!out_ && listeners_.empty()) return;
    std::string number = floatNumber(volume);
    // Keeps the field recognisable as a fraction: 1 is written as "1.0", while "0.4" and exponent
    // forms stay as they are.
    if (number.find_first_of(".e") == std::string::npos) number += ".0";
    emit("\"ev\":\"audio\",\"op\":\"play\",\"file\":" + jsonQuote(file) +
         ",\"loop\":" + (loop ? "true" : "false") + ",\"volume\":" + number +
         ",\"id\":" + std::to_string(id) + ",\"found\":" + (found ? "true" : "false") +
         ",\"path\":" + (path.empty() ? std::string("null") : jsonQuote(path)));
}

// Only "stop" concerns a single sound, so id is ignored for any other op.
void Trace::audioOp(const char* op, int id) {
    std::string body = std::string("\"ev\":\"audio\",\"op\":") + jsonQuote(op);
    if (std::strcmp(op, "stop") == 0) body += ",\"id\":" + std::to_string(id);
    emit(body);
}

void Trace::storeInt(const std::string& key, int value) {
    emit("\"ev\":\"store\",\"key\":" + jsonQuote(key) + ",\"type\":\"int\",\"value\":" +
         std::to_string(value));
}

void Trace::storeBool(const std::string& key, bool value) {
    emit("\"ev\":\"store\",\"key\":" + jsonQuote(key) + ",\"type\":\"bool\",\"value\":" +
         (value ? "true" : "false"));
}

void Trace::logLine(const std::string& text) {
    if (echoLog_) std::cerr << text << '\n';
    emit("\"ev\":\"log\",\"text\":" + jsonQuote(text));
}

void Trace::app(const char* state) {
    emit(std::string("\"ev\":\"app\",\"state\":") + jsonQuote(state ? state : ""));
}

// The text goes into the line unchecked, so the caller must pass finished JSON fields with their
// quoting done.
void Trace::raw(const std::string& jsonFields) { emit(jsonFields); }

// Handles count upwards and reset() does not restart them, so an old handle can never remove a
// newer listener.
int Trace::addListener(Listener listener) {
    int handle = nextListener_++;
    listeners_[handle] = std::move(listener);
    return handle;
}

void Trace::removeListener(int handle) { listeners_.erase(handle); }

void Trace::reset() {
    out_ = nullptr;
    writeFailed_ = false;
    listeners_.clear();
    echoLog_ = echoFromEnvironment();
}

}  // namespace tt
