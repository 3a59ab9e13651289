/*
 * Turns command-line words into an Options record and works out the folders a run falls back on.
 * parseOptions resets the record, fills in the defaults, then walks the arguments from left to
 * right, so a later option overrides an earlier one and the first bad one ends the walk with a
 * message. The desktop's content folder is derived from where the program itself lies, its data
 * folder from the environment. Sizes and seeds go through the same strict number parser.
 */
#include "player/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tt/services.h"
#include "services/language.h"

#ifndef TUMBLETOT_INSTALLED_CONTENT
// Used when the build defines no path of its own. It is relative to the program's folder: from
// /usr/bin it leads to /usr/share/tumbletot.
#define TUMBLETOT_INSTALLED_CONTENT "../share/tumbletot"
#endif

namespace player {

namespace {

// Splits at the first x or X. A second one ends up in the height text and fails the digit check,
// so 768x1024x2 is refused. Both halves are parsed before either output is written, so a refused
// size changes neither.
bool parseSize(const std::string& text, int& width, int& height) {
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long long w, h;
    if (!parseWholeNumber(text.substr(0, x), 1, 8192, w) ||
        !parseWholeNumber(text.substr(x + 1), 1, 8192, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

bool parseWholeNumber(const std::string& text, long long lowest, long long highest,
                      long long& value) {
    // strtoll alone would take leading blanks and a '+', and saturate out of range.
    size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    // Stops an empty text and a lone '-', which the loop below would let through for want of a
    // character to reject.
    if (digits >= text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    // strtoll does not clear errno when it succeeds, so an ERANGE left by an earlier call would
    // make a good number look out of range.
    errno = 0;
    long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || number < lowest || number > highest) return false;
    value = number;
    return true;
}

std::string describePath(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, so a link whose target is gone can be told from a path that
    // does not exist.
    if (::lstat(path.c_str(), &info) != 0) return std::strerror(errno);
    // For a link, stat overwrites info with the target's details, so a link to a folder is
    // described below as a folder.
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0)
        return errno == ELOOP ? "a loop of symbolic links" : "a symbolic link to nothing";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISREG(info.st_mode)) return "a file, not a folder";
    return "not a file or a folder";
}

std::string defaultDataFolder(std::string* base) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An unset, empty or relative value is passed over. With only HOME=/home/user set, the result
    // is /home/user/.local/share/tumbletot and base becomes /home/user.
    const char* found = xdg && *xdg == '/' ? xdg : home && *home == '/' ? home : nullptr;
    if (base) *base = found ? found : "";
    if (!found) return {};
    // Comparing the pointers is enough to tell which variable was chosen, since found is a copy of
    // one of them.
    return std::string(found) + (found == xdg ? "/tumbletot" : "/.local/share/tumbletot");
}

void seedQuizzes(std::int64_t seed) {
    // Going through a signed 32-bit value gives the same number whatever the width of long:
    // 4294967295 becomes -1, and 4294967296 becomes 0.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed & 0xffffffff));
    srand48(static_cast<long>(low));
}

std::string programFolder() {
    // The kernel's link names the program itself with symbolic links resolved,
    // however it was started; argv[0] may be a bare name found on PATH.
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return {};
    // readlink adds no terminating zero, so the string is built from the returned length.
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    // For a program directly in the root, the part before the slash is empty, which callers would
    // take for an unknown folder.
    return slash == 0 ? "/" : program.substr(0, slash);
}

std::string installedContentRelative() { return TUMBLETOT_INSTALLED_CONTENT; }

const char* const kBuildContentNote = "tumbletot.build-content";

std::string contentFolderFor(const std::string& program) {
    if (program.empty()) return {};
    // Lexically: the program's folder is already free of symbolic links.
    auto beside = [&](const std::string& relative) {
        // From /opt/app/bin, "../share/" normalises to /opt/app/share/ and then loses its last
        // slash. The size test keeps a bare "/" whole.
        std::string folder = (std::filesystem::path(program) / relative).lexically_normal().string();
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    };
    std::string note, error;
    // A note that cannot be read is no error: its message is dropped and the installed location is
    // used.
    if (tt::readSmallRegularFile(beside(kBuildContentNote), 4096, note, error)) {
        std::istringstream lines(note);
        std::string line;
        // Lines are tried in order and the first existing folder wins. Absolute lines are skipped
        // because joining one to the program's folder would discard that folder.
        while (std::getline(lines, line))
            if (!line.empty() && line[0] != '/' && tt::isFolder(beside(line))) return beside(line);
    }
    return beside(TUMBLETOT_INSTALLED_CONTENT);
}

std::string defaultContentFolder() { return contentFolderFor(programFolder()); }

std::string usage() {
    // The defaults are worked out afresh, so the help shows the folders this run would use, not
    // fixed text.
    std::string contentDefault = defaultContentFolder();
    if (contentDefault.empty()) contentDefault = "none: the program's folder is unknown";
    return "usage: tumbletot [--headless] [--content DIR] [--data DIR] [--script FILE|-]\n"
           "                 [--trace FILE|-] [--seed N] [--size WxH] [--fullscreen]\n"
           "                 [--host desktop|jvm] [--language CODE]\n"
           "  --headless    no window and no sound device; the script alone advances the\n"
           "                clock, in frames of 1/60 s\n"
           "  --content DIR root of the packaged pictures, fonts and sounds\n"
           "                (default " + contentDefault + ")\n"
           "  --data DIR    folder of the stored settings" +
           (defaultDataFolder().empty() ? std::string() : "\n                (default " + defaultDataFolder() + ")") +
           "\n"
           "  --script FILE commands to run, one a line ('-' reads standard input)\n"
           "  --trace FILE  JSON Lines event trace ('-' writes standard output)\n"
           "  --seed N      seed the random generator of the quizzes\n"
           "  --size WxH    screen size in pixels (default 768x1024)\n"
           "  --fullscreen  the window fills the screen\n"
           "  --host jvm    send host calls to the Java test host in a desktop JVM\n"
           "  --language CODE  the language of the voices and pictures (es, fr, pt-BR, ...;\n"
           "                default: the locale's, else English)\n";
}

ParseResult parseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error, Program program) {
    const bool browser = program == Program::Browser;
    // Clears anything left from an earlier parse. After an error the record may be partly filled,
    // so it should be used only when Run is returned.
    options = Options();
    if (browser) {
        options.contentDir = "/content";
        options.dataDir = "/data";
    } else {
        options.contentDir = defaultContentFolder();
        options.dataDir = defaultDataFolder(&options.dataBase);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves the loop's own index forward, so the value is not read as an option on the next
        // round. A value may begin with '-', which is how a lone '-' gets through. An empty one is
        // refused and leaves out unchanged.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // The page has no window to choose, no folders and no host of its own.
        const bool desktopOnly = arg == "--headless" || arg == "--fullscreen" || arg == "--content" ||
                                 arg == "--data" || arg == "--host" || arg == "--size";
        // Tested before the chain below, so no desktop option can change the page's folders or
        // size.
        if (browser && desktopOnly) {
            error = "unknown option " + tt::quoteForMessage(arg) + " in the browser";
            return ParseResult::Error;
        }
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Ends the walk at once: a mistake after --help goes unnoticed, while one before it
            // has already been reported.
            return ParseResult::Help;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--content") {
            if (!value(options.contentDir)) return ParseResult::Error;
            options.contentGiven = true;
        } else if (arg == "--data") {
            if (!value(options.dataDir)) return ParseResult::Error;
            // The base belongs to the default folder only. Left in place, it would tie a folder
            // named by the user to XDG_DATA_HOME or the home folder.
            options.dataBase.clear();
        } else if (arg == "--script") {
            if (!value(options.scriptPath)) return ParseResult::Error;
        } else if (arg == "--trace") {
            if (!value(options.tracePath)) return ParseResult::Error;
            if (browser && options.tracePath != "-") {
                error = "--trace in the browser writes to the console only ('-'), not " +
                        tt::quoteForMessage(options.tracePath);
                return ParseResult::Error;
            }
        } else if (arg == "--host") {
            if (!value(options.host)) return ParseResult::Error;
            if (options.host != "desktop" && options.host != "jvm") {
                error = "--host must be desktop or jvm, not " + tt::quoteForMessage(options.host);
                return ParseResult::Error;
            }
        } else if (arg == "--language") {
            if (!value(options.language)) return ParseResult::Error;
            // Refused only if the text is not a plain locale and also yields no candidates.
            if (!language::isPlainLocale(options.language) && language::candidates(options.language).empty()) {
                error = "--language needs a language code such as es or pt-BR, not " +
                        tt::quoteForMessage(options.language);
                return ParseResult::Error;
            }
        } else if (arg == "--seed") {
            if (!value(text)) return ParseResult::Error;
            long long seed = 0;
            // The full 64-bit range is accepted, though seedQuizzes uses the low 32 bits, so seeds
            // 1 and 4294967297 ask the same questions.
            if (!parseWholeNumber(text, INT64_MIN, INT64_MAX, seed)) {
                error = "--seed needs a whole number, not " + tt::quoteForMessage(text);
                return ParseResult::Error;
            }
            options.seed = seed;
            options.seedGiven = true;
        } else if (arg == "--size") {
            if (!value(text)) return ParseResult::Error;
            if (!parseSize(text, options.width, options.height)) {
                error = "--size needs WIDTHxHEIGHT in pixels (1 to 8192), not " + tt::quoteForMessage(text);
                return ParseResult::Error;
            }
        } else {
            error = "unknown option " + tt::quoteForMessage(arg);
            return ParseResult::Error;
        }
    }
    // Only the wording has been checked by now. Whether a named folder, script or trace file can
    // be used is left to the caller.
    return ParseResult::Run;
}

}  // namespace player
