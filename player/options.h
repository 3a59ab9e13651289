// Command line of the `tumbletot` player, and of the browser page (whose
// address parameters the page hands over as the same options).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tt/presentation.h"

namespace player {

struct Options {
    bool headless = false;
    std::string contentDir;   // root of the packaged resources
    bool contentGiven = false;  // --content, rather than the pack beside the program
    std::string language;     // --language CODE; "" = from the locale
    std::string dataDir;      // where stored settings live
    std::string dataBase;     // an existing folder the missing part of dataDir is made
                              // below; "" = any that is missing (--data DIR)
    std::string scriptPath;   // "" none, "-" standard input
    std::string tracePath;    // "" none, "-" standard output
    bool seedGiven = false;
    std::int64_t seed = 0;    // the same range in every build (see seedQuizzes)
    int width = tt::kDesignWidth, height = tt::kDesignHeight;  // screen pixels
    bool fullscreen = false;
    std::string host = "desktop";    // "desktop" or "jvm"
};

enum class ParseResult { Run, Help, Error };

// Desktop: every option. Browser: --seed, --script, --language and --trace -
// (the console), with the page's folders (/content, /data) as defaults.
enum class Program { Desktop, Browser };

// Fills `options` from the arguments (argv[0] excluded). Defaults: the installed or build's
// content pack (or the fixture folder), the user's data folder, 768x1024.
ParseResult parseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error, Program program = Program::Desktop);
std::string usage();

// A language wish longer than this (a hostile ?lang=) is cut before it is read.
inline constexpr size_t kLongestLanguageWish = 512;

// Seeds the quizzes' generator from a --seed value. The generator takes the
// low 32 bits of a seed; they are handed over explicitly so that builds whose
// `long` is narrower (WebAssembly) ask the same questions for the same seed.
void seedQuizzes(std::int64_t seed);

// A whole number written plainly (digits, an optional leading '-'; no blanks, no
// '+') within [lowest, highest].
bool parseWholeNumber(const std::string& text, long long lowest, long long highest,
                      long long& value);
// What is at `path`, for a message when it is not what was expected ("a folder",
// "a loop of symbolic links", "No such file or directory", ...).
std::string describePath(const std::string& path);

// $XDG_DATA_HOME/tumbletot, else ~/.local/share/tumbletot; "" when neither is known
// (both unset, or not absolute paths). `base` gets the folder that must already
// exist for it to be made: $XDG_DATA_HOME, or the home folder.
std::string defaultDataFolder(std::string* base = nullptr);
// The pack installed beside the running program (see contentFolderFor).
std::string defaultContentFolder();
// The pack of a program whose folder is `programFolder`: installedContentRelative()
// from it, whether or not that exists (the player then says what is there).
// A program in the build tree has a note beside it (kBuildContentNote) naming,
// relative to its folder, the build's pack and the fixture folder: the first
// of those that is a folder. "" when the program's folder is unknown.
std::string contentFolderFor(const std::string& programFolder);
extern const char* const kBuildContentNote;
// The folder of the running program ("" when the system does not say).
std::string programFolder();
// Where `cmake --install` puts the pack, relative to the program's folder.
std::string installedContentRelative();

}  // namespace player
