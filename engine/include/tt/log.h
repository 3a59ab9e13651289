// The debug log, engine warnings and message formatting.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tt {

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

// Outside input quoted for a message: in single quotes, control characters and
// bytes past ASCII escaped, cut to about `longest` characters.
std::string quoteForMessage(const std::string& text, size_t longest = 40);

}  // namespace tt
