// The folders' include graph. Every quoted include is resolved to the file it
// names (beside the including file, else under the include roots the build
// sets), and the folder that file lies in must be the includer's own or one
// the includer's rule allows; platform headers (SDL, JNI, PNG, ...) only where
// the rule says so; every folder holding C++ must have a rule. The checker runs
// on the source tree, and on small planted trees to show it fails on each arrow.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* folder;                // below the source root
    std::vector<std::string> mayInclude;  // other rules' folders
    bool platformHeadersAllowed;       // <SDL.h>, <jni.h> and the like
};

// Groups of folders, so the rules below read as layers.
const std::vector<std::string> kEngine = {"engine"};
const std::vector<std::string> kBackends = {"engine", "backends/frontend", "backends/sdl",
                                            "backends/headless", "backends/web"};
const std::vector<std::string> kGame = {"services", "catalogue", "learn", "autoplay",
                                        "quiz",     "shell",     "app"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all = {
        {"engine", {}, false},
        {"backends/frontend", {"engine"}, false},
        {"backends/sdl", {"engine", "backends/frontend"}, true},
        {"backends/headless", {"engine", "backends/frontend", "backends/sdl"}, true},
        {"backends/web", {"engine", "backends/frontend", "backends/headless", "backends/sdl"}, true},
        {"services", {"engine"}, false},
        {"catalogue", {"engine", "services"}, false},
        {"learn", {"engine", "services", "catalogue"}, false},
        {"autoplay", {"engine", "services", "catalogue"}, false},
        {"quiz", {"engine", "services", "catalogue"}, false},
        {"shell", {"engine", "services", "catalogue", "learn", "autoplay", "quiz"}, false},
        {"app", {"engine", "services", "catalogue", "learn", "autoplay", "quiz", "shell"}, false},
        {"host/jni", {"engine"}, true},
        {"android", join({kEngine, kGame, {"host/jni"}}), true},
        {"player", join({kBackends, kGame, {"host/jni"}}), true},
        {"tools/content", join({kBackends, kGame}), true},
        {"tools/monkey", join({kBackends, kGame, {"player"}}), true},
        // The test support and the engine tests see no game header.
        {"tests/support", kBackends, true},
        {"tests/engine", join({kBackends, {"tests/support"}}), true},
        {"tests/game", join({kBackends, kGame, {"player", "tools/content", "fuzz", "tests/support"}}), true},
        {"bench", join({kBackends, kGame, {"player", "tests/support"}}), true},
        {"fuzz", join({kBackends, kGame, {"player"}}), true},
    };
    return all;
}

// The include roots of the build's targets (target_include_directories), in order.
const std::vector<std::string> kIncludeRoots = {"", "engine/include", "backends", "tests",
                                                "host/jni", "host/jni/tests"};

bool isPlatformHeader(const std::string& header) {
    for (const char* prefix : {"SDL", "jni", "png", "GL/", "android/", "emscripten"})
        if (header.rfind(prefix, 0) == 0) return true;
    return false;
}

bool isSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

// Folders that hold no C++ of the program (build outputs, npm packages).
bool skipped(const fs::path& relative) {
    const std::string first = relative.begin()->string();
    return first.rfind("build", 0) == 0 || first == "node_modules" || first == ".git" ||
           first == "content-src" || first == "web";
}

// The rule whose folder holds `relative` (the longest match), or null.
const Rule* ruleFor(const fs::path& relative) {
    const Rule* best = nullptr;
    size_t bestLength = 0;
    const std::string path = relative.generic_string();
    for (const Rule& rule : rules()) {
        const std::string folder = std::string(rule.folder) + "/";
        if (path.rfind(folder, 0) == 0 && folder.size() > bestLength) {
            best = &rule;
            bestLength = folder.size();
        }
    }
    return best;
}

// "file: problem" for each arrow the rules do not allow, in the tree at `root`.
std::vector<std::string> violations(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (it->is_directory() && skipped(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isSource(it->path())) continue;
        const std::string name = relative.generic_string();
        const Rule* rule = ruleFor(relative);
        if (!rule) {
            found.push_back(name + ": in a folder no rule covers");
            continue;
        }
        std::ifstream in(it->path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string header = match[2];
            if (match[1] == "<") {
                if (!rule->platformHeadersAllowed && isPlatformHeader(header))
                    found.push_back(name + ": " + line + " (a platform header)");
                continue;
            }
            fs::path target;
            if (fs::exists(it->path().parent_path() / header)) {
                target = fs::relative(it->path().parent_path() / header, root);
            } else {
                for (const std::string& base : kIncludeRoots) {
                    if (fs::exists(root / base / header)) {
                        target = fs::path(base) / header;
                        break;
                    }
                }
            }
            if (target.empty()) {
                found.push_back(name + ": " + line + " (names no file of the tree)");
                continue;
            }
            const Rule* owner = ruleFor(target.lexically_normal());
            if (owner == rule) continue;
            bool allowed = false;
            if (owner)
                for (const std::string& folder : rule->mayInclude)
                    allowed = allowed || folder == owner->folder;
            if (!allowed) found.push_back(name + ": " + line);
        }
    }
    return found;
}

TEST(Layering, NoFolderIncludesAFolderItsRuleDoesNotAllow) {
    for (const Rule& rule : rules())
        EXPECT_TRUE(fs::is_directory(test_paths::kSourceDir / rule.folder)) << rule.folder;
    for (const std::string& violation : violations(test_paths::kSourceDir)) ADD_FAILURE() << violation;
}

// A throw-away tree holding one header in every covered folder, so that any
// include between folders resolves.
class PlantedTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tumbletot-layering-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const Rule& rule : rules()) write(std::string(rule.folder) + "/own.h", "");
        write("engine/include/tt/node.h", "");
        write("backends/sdl/sdl_part.h", "");
        write("host/jni/jvm_host.h", "");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    fs::path root;
};

struct PlantCase {
    const char* file;
    const char* line;
    bool allowed;
};

// Each covered folder gets at least one include it must not have.
const std::vector<PlantCase>& plantCases() {
    static const std::vector<PlantCase> all = {
    {"engine/src/x.cpp", "#include \"services/own.h\"", false},
    {"engine/src/x.cpp", "#include <SDL.h>", false},
    {"backends/frontend/x.h", "#include \"sdl/sdl_part.h\"", false},
    {"backends/sdl/x.cpp", "#include \"player/own.h\"", false},
    {"backends/headless/x.cpp", "#include \"services/own.h\"", false},
    {"backends/web/x.cpp", "#include \"app/own.h\"", false},
    {"services/x.cpp", "#include \"catalogue/own.h\"", false},
    {"services/x.cpp", "#include <jni.h>", false},
    {"catalogue/x.cpp", "#include \"learn/own.h\"", false},
    {"learn/x.cpp", "#include \"quiz/own.h\"", false},
    {"autoplay/x.cpp", "#include \"learn/own.h\"", false},
    {"quiz/x.cpp", "#include \"autoplay/own.h\"", false},
    {"shell/x.cpp", "#include \"app/own.h\"", false},
    {"app/x.cpp", "#include \"player/own.h\"", false},
    {"host/jni/x.cpp", "#include \"app/own.h\"", false},
    {"host/jni/tests/x.cpp", "#include \"services/own.h\"", false},
    {"android/x.cpp", "#include \"player/own.h\"", false},
    {"player/x.cpp", "#include \"tools/content/own.h\"", false},
    {"tools/content/x.cpp", "#include \"player/own.h\"", false},
    {"tools/monkey/x.cpp", "#include \"tests/support/own.h\"", false},
    {"tests/support/x.cpp", "#include \"services/own.h\"", false},
    {"tests/engine/x.cpp", "#include \"catalogue/own.h\"", false},
    {"tests/game/x.cpp", "#include \"bench/own.h\"", false},
    {"bench/x.cpp", "#include \"fuzz/own.h\"", false},
    {"fuzz/x.cpp", "#include \"tests/support/own.h\"", false},
    {"uncovered/x.cpp", "", false},
    {"app/x.cpp", "#include \"missing/nothing.h\"", false},
    // Arrows the rules allow, including bare names found by the include roots.
    {"engine/src/x.cpp", "#include \"tt/node.h\"", true},
    {"app/x.cpp", "#include \"shell/own.h\"", true},
    {"player/x.cpp", "#include \"jvm_host.h\"", true},
    {"backends/web/x.cpp", "#include \"sdl/sdl_part.h\"", true},
    {"tests/engine/x.cpp", "#include \"support/own.h\"", true},
    {"learn/x.cpp", "#include \"own.h\"", true},
};
    return all;
}

TEST_F(PlantedTree, AnArrowOutOfEachFolderFailsAndAnAllowedOneDoesNot) {
    ASSERT_TRUE(violations(root).empty()) << violations(root).front();
    for (const PlantCase& c : plantCases()) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        write(c.file, std::string(c.line) + "\n");
        const std::vector<std::string> found = violations(root);
        if (c.allowed) {
            EXPECT_TRUE(found.empty()) << found.front();
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].rfind(c.file, 0), 0u) << found[0];
        }
        fs::remove(root / c.file);
    }
}

TEST(Layering, EveryRuleHasAPlantedArrowItRefuses) {
    for (const Rule& rule : rules()) {
        bool planted = false;
        for (const PlantCase& c : plantCases())
            planted = planted || (!c.allowed && ruleFor(c.file) == &rule);
        EXPECT_TRUE(planted) << rule.folder;
    }
}

}  // namespace
