// Command line of the `tumbletot` player.
#pragma once

#include <string>
#include <vector>

namespace player {

struct Options {
    bool headless = false;
    std::string contentDir;   // root of the packaged resources
    std::string dataDir;      // where stored settings live
    std::string scriptPath;   // "" none, "-" standard input
    std::string tracePath;    // "" none, "-" standard output
    bool seedGiven = false;
    long seed = 0;
    int width = 768, height = 1024;  // screen pixels
    bool fullscreen = false;
    std::string host = "desktop";    // "desktop" or "jvm"
};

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
