// The player's script: one command a line, checked as a whole before any runs.
//
//   wait S | tap X Y | down X Y | move X Y | up X Y | drag X1 Y1 X2 Y2 [S]
//   key back | key CODE | background | foreground | screenshot FILE.png
//   dump FILE.json | quit            (# starts a comment; blank lines are skipped)
//
// Coordinates are design units with the origin at the lower left; times are
// seconds. File names run to the end of the line and may contain blanks.
#pragma once

#include <string>
#include <vector>

#include "tt/limits.h"

namespace player {

struct Command {
    enum class Kind { Wait, Tap, Down, Move, Up, Drag, Key, Background, Foreground, Screenshot,
                      Dump, Quit };
    Kind kind;
    int line = 0;                 // 1-based line in the script
    std::vector<double> numbers;  // wait: S; tap..up: X Y; drag: X1 Y1 X2 Y2 S
    int keyCode = 0;
    std::string path;             // screenshot, dump
};

inline constexpr double kDefaultDragSeconds = 0.25;
inline constexpr size_t kLargestScript = tt::limits::kScriptFileBytes;  // refused before it is read
inline constexpr double kLongestWait = tt::limits::kLongestWaitSeconds;

// False with "line N: message" in `error` at the first bad line.
bool parseScript(const std::string& text, std::vector<Command>& commands, std::string& error);

// Reads (a regular file of at most kLargestScript bytes, or "-": standard input)
// and checks a script; false with a message naming the script in `error`.
bool loadScript(const std::string& path, std::vector<Command>& commands, std::string& error);

}  // namespace player
