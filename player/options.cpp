#include "player/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tt/services.h"
#include "services/language.h"

#ifndef TUMBLETOT_DEFAULT_CONTENT
#define TUMBLETOT_DEFAULT_CONTENT "content"
#endif
#ifndef TUMBLETOT_FIXTURE_CONTENT
#define TUMBLETOT_FIXTURE_CONTENT "player/fixture_content"
#endif
#ifndef TUMBLETOT_INSTALLED_CONTENT
#define TUMBLETOT_INSTALLED_CONTENT "../share/tumbletot"
#endif

namespace player {

namespace {

bool parseLong(const std::string& text, long& value) {
    long long number;
    if (!parseWholeNumber(text, LONG_MIN, LONG_MAX, number)) return false;
    value = static_cast<long>(number);
    return true;
}

bool parseSize(const std::string& text, int& width, int& height) {
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w, h;
    if (!parseLong(text.substr(0, x), w) || !parseLong(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

bool parseWholeNumber(const std::string& text, long long lowest, long long highest,
                      long long& value) {
    // strtoll alone would take leading blanks and a '+', and saturate out of range.
    size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (digits >= text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || number < lowest || number > highest) return false;
    value = number;
    return true;
}

std::string describePath(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0)
        return errno == ELOOP ? "a loop of symbolic links" : "a symbolic link to nothing";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISREG(info.st_mode)) return "a file, not a folder";
    return "not a file or a folder";
}

std::string defaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/tumbletot";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/share/tumbletot";
    return {};
}

std::string programFolder() {
    // The kernel's link names the program itself with symbolic links resolved,
    // however it was started; argv[0] may be a bare name found on PATH.
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return {};
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : program.substr(0, slash);
}

std::string installedContentRelative() { return TUMBLETOT_INSTALLED_CONTENT; }

std::string contentFolderFor(const std::string& program) {
    if (!program.empty()) {
        // Lexically: the program's folder is already free of symbolic links.
        std::string folder =
            (std::filesystem::path(program) / TUMBLETOT_INSTALLED_CONTENT).lexically_normal().string();
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (tt::isFolder(folder)) return folder;
    }
    if (tt::isFolder(TUMBLETOT_DEFAULT_CONTENT)) return TUMBLETOT_DEFAULT_CONTENT;
    return TUMBLETOT_FIXTURE_CONTENT;
}

std::string defaultContentFolder() { return contentFolderFor(programFolder()); }

std::string usage() {
    return "usage: tumbletot [--headless] [--content DIR] [--data DIR] [--script FILE|-]\n"
           "                 [--trace FILE|-] [--seed N] [--size WxH] [--fullscreen]\n"
           "                 [--host desktop|jvm] [--language CODE]\n"
           "  --headless    no window and no sound device; the script alone advances the\n"
           "                clock, in frames of 1/60 s\n"
           "  --content DIR root of the packaged pictures, fonts and sounds\n"
           "                (default " + defaultContentFolder() + ")\n"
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
                         std::string& error) {
    options = Options();
    options.contentDir = defaultContentFolder();
    options.dataDir = defaultDataFolder();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            return ParseResult::Help;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--content") {
            if (!value(options.contentDir)) return ParseResult::Error;
        } else if (arg == "--data") {
            if (!value(options.dataDir)) return ParseResult::Error;
        } else if (arg == "--script") {
            if (!value(options.scriptPath)) return ParseResult::Error;
        } else if (arg == "--trace") {
            if (!value(options.tracePath)) return ParseResult::Error;
        } else if (arg == "--host") {
            if (!value(options.host)) return ParseResult::Error;
            if (options.host != "desktop" && options.host != "jvm") {
                error = "--host must be desktop or jvm, not " + tt::quoteForMessage(options.host);
                return ParseResult::Error;
            }
        } else if (arg == "--language") {
            if (!value(options.language)) return ParseResult::Error;
            if (language::candidates(options.language).empty()) {
                error = "--language needs a language code such as es or pt-BR, not '" + options.language + "'";
                return ParseResult::Error;
            }
        } else if (arg == "--seed") {
            if (!value(text)) return ParseResult::Error;
            if (!parseLong(text, options.seed)) {
                error = "--seed needs a whole number, not " + tt::quoteForMessage(text);
                return ParseResult::Error;
            }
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
    return ParseResult::Run;
}

}  // namespace player
