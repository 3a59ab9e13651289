// Where the game's tests find the source tree and what the build made: the
// compile definitions of tests/CMakeLists.txt and tools/content/CMakeLists.txt
// (not __FILE__: the compiler cache makes file names relative). Each is ""
// when the build has none (no player, content off); tests skip on that.
#pragma once

#include <filesystem>
#include <string>

namespace test_paths {

#ifdef TUMBLETOT_SOURCE_DIR
inline const std::filesystem::path kSourceDir = TUMBLETOT_SOURCE_DIR;
#else
inline const std::filesystem::path kSourceDir;
#endif
#ifdef TUMBLETOT_PLAYER_PATH
inline const std::string kPlayer = TUMBLETOT_PLAYER_PATH;
#else
inline const std::string kPlayer;
#endif
#ifdef TUMBLETOT_CONTENT_PACK
inline const std::string kPack = TUMBLETOT_CONTENT_PACK;  // the pack this build made
#else
inline const std::string kPack;
#endif
#ifdef TUMBLETOT_CONTENT_TOOL
inline const std::string kContentTool = TUMBLETOT_CONTENT_TOOL;
#else
inline const std::string kContentTool;
#endif
#ifdef TUMBLETOT_CONTENT_SOURCES
inline const std::string kContentSources = TUMBLETOT_CONTENT_SOURCES;
#else
inline const std::string kContentSources;
#endif

// A script of tests/scripts.
inline std::filesystem::path script(const std::string& name) {
    return kSourceDir / "tests" / "scripts" / name;
}

}  // namespace test_paths
