// Command line of the `tumbletot` player.
#pragma once

#include <string>
#include <vector>

#include "tt/presentation.h"

namespace player {

struct Options {
    bool headless = false;
    std::string contentDir;   // root of the packaged resources
    std::string language;     // --language CODE; "" = from the locale
    std::string dataDir;      // where stored settings live
    std::string scriptPath;   // "" none, "-" standard input
    std::string tracePath;    // "" none, "-" standard output
    bool seedGiven = false;
    long seed = 0;
    int width = tt::kDesignWidth, height = tt::kDesignHeight;  // screen pixels
    bool fullscreen = false;
    std::string host = "desktop";    // "desktop" or "jvm"
};

enum class ParseResult { Run, Help, Error };

// Fills `options` from the arguments (argv[0] excluded). Defaults: the installed or build's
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
// The pack installed beside the running program (see contentFolderFor).
std::string defaultContentFolder();
// The pack of an installed program whose folder is `programFolder`: the folder
// installedContentRelative() from it when that exists; else the build's pack
// when it exists; else the fixture folder.
std::string contentFolderFor(const std::string& programFolder);
// The folder of the running program ("" when the system does not say).
std::string programFolder();
// Where `cmake --install` puts the pack, relative to the program's folder.
std::string installedContentRelative();

}  // namespace player
