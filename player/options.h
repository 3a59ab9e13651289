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

// $XDG_DATA_HOME/tumbletot, else ~/.local/share/tumbletot; "" when neither is known.
std::string defaultDataFolder();
// The build's content pack when it exists, else the fixture folder.
std::string defaultContentFolder();

}  // namespace player
