// The folders' include graph: game code only includes folders below it, the
// backends never include the player or the game, the engine only itself and
// the system's headers, and no game or engine file includes SDL or JNI.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#ifdef TUMBLETOT_SOURCE_DIR
namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* folder;               // below the source root
    std::set<std::string> mayInclude; // first path part of a quoted include; a bare name is the folder's own
    bool platformHeadersAllowed;      // <SDL.h>, <jni.h> and the like
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all = {
        {"engine", {"tt"}, false},
        {"backends/frontend", {"tt"}, false},
        {"backends/sdl", {"tt", "frontend", "sdl"}, true},
        {"backends/headless", {"tt", "frontend", "headless", "sdl"}, true},
        {"backends/web", {"tt", "frontend", "headless", "sdl", "web"}, true},
        {"services", {"tt", "services"}, false},
        {"catalogue", {"tt", "services", "catalogue"}, false},
        {"learn", {"tt", "services", "catalogue", "learn"}, false},
        {"autoplay", {"tt", "services", "catalogue", "autoplay"}, false},
        {"quiz", {"tt", "services", "catalogue", "quiz"}, false},
        {"shell", {"tt", "services", "catalogue", "learn", "autoplay", "quiz", "shell"}, false},
        {"app", {"tt", "services", "catalogue", "learn", "autoplay", "quiz", "shell", "app"}, false},
    };
    return all;
}

bool isPlatformHeader(const std::string& header) {
    for (const char* prefix : {"SDL", "jni", "png", "GL/", "android/", "emscripten"})
        if (header.rfind(prefix, 0) == 0) return true;
    return false;
}

// "file: #include ..." for each include the rule does not allow.
std::vector<std::string> violations(const Rule& rule) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> found;
    const fs::path root = fs::path(TUMBLETOT_SOURCE_DIR) / rule.folder;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string header = match[2];
            bool allowed;
            if (match[1] == "<") {
                allowed = rule.platformHeadersAllowed || !isPlatformHeader(header);
            } else {
                const size_t slash = header.find('/');
                allowed = slash == std::string::npos ||
                          rule.mayInclude.count(header.substr(0, slash)) > 0;
            }
            if (!allowed)
                found.push_back(fs::relative(entry.path(), TUMBLETOT_SOURCE_DIR).string() + ": " +
                                line);
        }
    }
    return found;
}

TEST(Layering, NoFolderIncludesAFolderAboveIt) {
    for (const Rule& rule : rules()) {
        SCOPED_TRACE(rule.folder);
        ASSERT_TRUE(fs::is_directory(fs::path(TUMBLETOT_SOURCE_DIR) / rule.folder));
        for (const std::string& violation : violations(rule)) ADD_FAILURE() << violation;
    }
}

}  // namespace
#endif
