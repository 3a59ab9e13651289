// Command line of the `tumbletot` player.
#pragma once

#include <string>
#include <vector>

#include "player/frontend.h"

namespace player {

enum class ParseResult { Run, Help, Error };

// Fills `options` from the arguments (argv[0] excluded). Defaults: the build's
// content pack (or the fixture folder), the user's data folder, 768x1024.
ParseResult parseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error);
std::string usage();

// A whole number written plainly (digits, an optional leading '-'; no blanks, no
// '+') within [lowest, highest].
bool parseWholeNumber(const std::string& text, long long lowest, long long highest,
                      long long& value);
// What is at `path`, for a message when it is not what was expected ("a folder",
// "a loop of symbolic links", "No such file or directory", ...).
std::string describePath(const std::string& path);

// $XDG_DATA_HOME/tumbletot, else ~/.local/share/tumbletot; "" when neither is known
// (both unset, or not absolute paths).
std::string defaultDataFolder();
// The build's content pack when it exists, else the fixture folder.
std::string defaultContentFolder();

}  // namespace player
