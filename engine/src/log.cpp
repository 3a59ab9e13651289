// The debug log, engine warnings and formatting.
#include "tt/log.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <set>

#include "tt/trace.h"

namespace tt {

namespace {

// Measures and formats in one pass when the text fits the stack buffer, and runs a second pass
// only when it doesn't: 255 characters fit, 256 don't, since the terminator needs a byte. A null
// pattern or a formatting error gives an empty string.
std::string vformat(const char* pattern, va_list args) {
    if (!pattern) return {};
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets the copy and args stays fresh
    // for the second pass.
    va_copy(copy, args);
    char small[256];
    int needed = std::vsnprintf(small, sizeof small, pattern, copy);
    va_end(copy);
    if (needed < 0) return {};
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), pattern, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

}  // namespace

namespace {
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

void logText(const std::string& text) {
    Trace& trace = Trace::instance();
    if (!trace.active()) return;
    trace.logLine(text);
}

// The key alone decides: a second message under a used key is dropped, even if its text differs.
// The key is stored before the listener runs, so a listener that warns again with it doesn't
// recurse.
void warnOnce(const std::string& key, const std::string& message) {
    if (!warnedKeys().insert(key).second) return;
    if (warningListener()) warningListener()(key, message);
    else std::cerr << "tumbletot: warning: " << message << std::endl;
}

void setWarningListener(WarningListener listener) { warningListener() = std::move(listener); }

void resetWarnings() { warnedKeys().clear(); }

// longest counts bytes of text, not of output: "it's ok" with longest 4 gives 'it\'s'... (7
// bytes).
std::string quoteForMessage(const std::string& text, size_t longest) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "'";
    size_t shown = 0;
    for (; shown < text.size() && shown < longest; ++shown) {
        // Where char is signed, bytes from 0x80 up would be negative and index kHex out of range.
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
