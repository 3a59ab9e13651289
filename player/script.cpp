/*
 * Turns script text into a list of Command values, or into one message that names the first bad
 * line. loadScript fetches the text from a file or standard input and hands it to parseScript,
 * which walks it line by line, skips what is blank once the comment is cut, and lets parseLine
 * fill one Command from each remaining line. The caller's list receives the commands only after
 * the last line has passed, so a script with a mistake near its end yields nothing to run.
 */
#include "player/script.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "tt/services.h"

namespace player {

namespace {

// The same blanks as the word splitter (isspace), so a trimmed line that is not
// empty always has a first word.
std::string trim(const std::string& text) {
    // The set leaves out the newline, which getline has already removed. The '\r' matters for
    // scripts saved with Windows line ends: without it a file name would end in ".png\r" and fail
    // its suffix check.
    size_t begin = text.find_first_not_of(" \t\r\f\v");
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\f\v");
    return text.substr(begin, end - begin + 1);
}

// A '#' at the start or after a blank begins a comment.
std::string withoutComment(const std::string& line) {
    // A '#' inside a word stays, so "dump a#1.json" keeps its whole file name, while "wait 2 #
    // pause" is cut to "wait 2 ". A file name therefore cannot hold a blank followed by '#'.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Accepts the text only if all of it is one number: "2s" fails because strtod stops at the 's'.
// The value is written on success alone.
bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    if (errno == ERANGE || end == text.c_str() || *end != '\0' || !std::isfinite(number))
        return false;
    // strtod also reads hexadecimal and "inf"; a script is written in plain decimals.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
              c == 'e' || c == 'E'))
            return false;
    value = number;
    return true;
}

// The engine computes in float: a value past its range would become infinite.
bool fitsTheEngine(double value) { return std::isfinite(static_cast<float>(value)); }

// Only the text is lowered, so the suffix must be passed in lower case: "A.PNG" then matches
// ".png".
bool endsWith(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
            suffix[i])
            return false;
    return true;
}

// How many numbers a command takes, both bounds included, and the form shown in its error
// messages.
struct Shape {
    Command::Kind kind;
    int minNumbers, maxNumbers;
    const char* usage;
};

const std::map<std::string, Shape>& numericCommands() {
    using K = Command::Kind;
    // Built on the first call and kept for the life of the program, so iterators into it stay
    // valid.
    static const std::map<std::string, Shape> shapes = {
        {"wait", {K::Wait, 1, 1, "wait SECONDS"}},
        {"tap", {K::Tap, 2, 2, "tap X Y"}},
        {"down", {K::Down, 2, 2, "down X Y"}},
        {"move", {K::Move, 2, 2, "move X Y"}},
        {"up", {K::Up, 2, 2, "up X Y"}},
        {"drag", {K::Drag, 4, 5, "drag X1 Y1 X2 Y2 [SECONDS]"}},
    };
    return shapes;
}

// The line must hold at least one word outside its comment, because words[0] is read unchecked;
// parseScript skips the other lines first. On false the command may be half filled and has to be
// dropped.
bool parseLine(const std::string& text, Command& command, std::string& error) {
    std::string body = trim(withoutComment(text));
    std::vector<std::string> words = splitWords(body);
    const std::string& name = words[0];
    // Cut from the body, not joined from the words, so blanks inside a file name survive:
    // "screenshot my shot.png" leaves "my shot.png".
    std::string rest = trim(body.substr(name.size()));

    auto shape = numericCommands().find(name);
    if (shape != numericCommands().end()) {
        command.kind = shape->second.kind;
        int given = static_cast<int>(words.size()) - 1;
        if (given < shape->second.minNumbers || given > shape->second.maxNumbers) {
            error = "'" + name + "' takes " +
                    (shape->second.minNumbers == shape->second.maxNumbers
                         ? std::to_string(shape->second.minNumbers)
                         : std::to_string(shape->second.minNumbers) + " or " +
                               std::to_string(shape->second.maxNumbers)) +
                    " numbers, got " + std::to_string(given) + " (" + shape->second.usage + ")";
            return false;
        }
        for (int i = 1; i <= given; ++i) {
            double value;
            if (!parseNumber(words[i], value)) {
                error = tt::quoteForMessage(words[i]) + " is not a number (" + shape->second.usage + ")";
                return false;
            }
            // 1e39 is a finite double but lies above the largest float, about 3.4e38, so it gets
            // past parseNumber and is refused here.
            if (!fitsTheEngine(value)) {
                error = tt::quoteForMessage(words[i]) + " is out of range (" + shape->second.usage + ")";
                return false;
            }
            command.numbers.push_back(value);
        }
        bool hasTime = command.kind == Command::Kind::Wait ||
                       (command.kind == Command::Kind::Drag && given == 5);
        // From here on a drag has five numbers, and ScriptPlayer::expand reads the fifth without
        // checking. hasTime was set from the words given, so the default skips the time checks
        // below.
        if (command.kind == Command::Kind::Drag && given == 4)
            command.numbers.push_back(kDefaultDragSeconds);
        if (hasTime) {
            // The time is the last number in both cases: the only one of a wait, the fifth of a
            // drag.
            double seconds = command.numbers.back();
            if (seconds < 0) {
                error = "'" + name + "' needs a time of 0 seconds or more";
                return false;
            }
            if (seconds > kLongestWait) {
                error = "'" + name + "' time is longer than a day (" + tt::quoteForMessage(words.back()) + " s)";
                return false;
            }
        }
        return true;
    }
    if (name == "key") {
        command.kind = Command::Kind::Key;
        if (words.size() != 2) {
            error = "'key' takes one argument: back or a key code";
            return false;
        }
        std::string which = words[1];
        // Only this argument ignores case: "key BACK" works, but "KEY back" is an unknown command.
        for (auto& c : which) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (which == "back") {
            command.keyCode = 6;
            return true;
        }
        char* end = nullptr;
        errno = 0;
        long code = std::strtol(words[1].c_str(), &end, 10);
        // strtol alone would take "+5"; the test for a leading digit refuses it. The end check
        // refuses "12a", and errno catches values too large for a long.
        if (errno != 0 || *end != '\0' || code < 0 || code > 100000 ||
            !std::isdigit(static_cast<unsigned char>(words[1][0]))) {
            error = "'key' needs back or a key code from 0 to 100000, not " + tt::quoteForMessage(words[1]);
            return false;
        }
        command.keyCode = static_cast<int>(code);
        return true;
    }
    if (name == "background" || name == "foreground" || name == "quit") {
        command.kind = name == "background"   ? Command::Kind::Background
                       : name == "foreground" ? Command::Kind::Foreground
                                              : Command::Kind::Quit;
        if (words.size() != 1) {
            error = "'" + name + "' takes no arguments";
            return false;
        }
        return true;
    }
    if (name == "screenshot" || name == "dump") {
        bool shot = name == "screenshot";
        command.kind = shot ? Command::Kind::Screenshot : Command::Kind::Dump;
        const char* suffix = shot ? ".png" : ".json";
        if (rest.empty()) {
            error = "'" + name + "' needs a file name ending in " + suffix;
            return false;
        }
        // The size test refuses a bare ".png", which has the suffix but no name before it.
        if (!endsWith(rest, suffix) || rest.size() == std::string(suffix).size()) {
            error = "'" + name + "' file name must end in " + suffix + ": " + tt::quoteForMessage(rest);
            return false;
        }
        command.path = rest;
        return true;
    }
    error = "unknown command " + tt::quoteForMessage(name);
    return false;
}

}  // namespace

// The list is emptied at the start, so after a failure it holds no commands from this script or an
// earlier one.
bool parseScript(const std::string& text, std::vector<Command>& commands, std::string& error) {
    commands.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::vector<Command> parsed;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so messages and Command::line match what an editor
        // shows.
        ++number;
        // A NUL does not split words, and strtol stops at it: without this check "key 5" followed
        // directly by a NUL and more text would pass as key 5.
        if (line.find('\0') != std::string::npos) {
            error = "line " + std::to_string(number) + ": contains a NUL byte";
            return false;
        }
        if (trim(withoutComment(line)).empty()) continue;
        Command command;
        command.line = number;
        std::string message;
        if (!parseLine(line, command, message)) {
            error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
        parsed.push_back(std::move(command));
    }
    commands = std::move(parsed);
    return true;
}

// A failed read leaves the caller's list as it was, while a failed parse leaves it empty.
bool loadScript(const std::string& path, std::vector<Command>& commands, std::string& error) {
    std::string text, reason;
    if (path == "-") {
        // A pipe has no size to check first: reading stops one byte past the limit.
        text.resize(kLargestScript + 1);
        std::cin.read(&text[0], static_cast<std::streamsize>(text.size()));
        // A short read sets the stream's fail state, which is normal here; gcount tells how much
        // came. Input of exactly kLargestScript bytes passes, and one byte more is refused.
        text.resize(static_cast<size_t>(std::cin.gcount()));
        if (text.size() > kLargestScript) {
            error = "cannot read the script - (larger than " + std::to_string(kLargestScript) + " bytes)";
            return false;
        }
    } else if (!tt::readSmallRegularFile(path, kLargestScript, text, reason)) {
        error = "cannot read the script " + tt::quoteForMessage(path, 120) + " (" + reason + ")";
        return false;
    }
    if (!parseScript(text, commands, error)) {
        error = tt::quoteForMessage(path, 120) + ": " + error;
        return false;
    }
    return true;
}

}  // namespace player
