// The content tool: `check` against packs with one file removed, moved or damaged,
// and `build` end to end (complete, cached, reproducible).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/theme_catalogue.h"
#include "catalogue/content_manifest.h"
#include "support/file_text.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

// Both or neither.
const std::string kTool = test_paths::kContentSources.empty() ? "" : test_paths::kContentTool;
// Empty whenever kTool is, so testing kTool alone is enough before using either. It relies on
// kTool being defined above it, since variables in one source file are initialised in order.
const std::string kSources = kTool.empty() ? "" : test_paths::kContentSources;

// A status of -1 means the command could not be started or did not exit normally. The output holds
// standard output and standard error together.
struct ToolRun {
    int status;
    std::string output;
};

// For paths that contain no single quote, as nothing is escaped here.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

ToolRun run(const std::string& command) {
    ToolRun r{-1, ""};
    // Standard error joins standard output in the pipe, so a problem is found whichever stream the
    // tool reports it on.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    // Comes after the pipe has been read to its end. Closing it earlier could cut off a command
    // that is still writing.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Replaces the whole file, or creates it if it was removed, which lets the same call both damage a
// file and restore it.
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int problemLines(const std::string& output) {
    int count = 0;
    std::istringstream in(output);
    std::string line;
    // rfind() with position 0 matches at the start of the line alone, so a summary that mentions
    // "missing" further on, such as "nothing missing", is not counted.
    while (std::getline(in, line))
        if (line.rfind("missing: ", 0) == 0 || line.rfind("broken: ", 0) == 0) ++count;
    return count;
}

// A 0.3 s tone as 16-bit mono WAV, for lame to turn into a small real MP3.
std::string toneWav() {
    // 22050 * 3 / 10 gives 6615 samples, multiplied first so that integer division loses nothing.
    const int rate = 22050, samples = rate * 3 / 10;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // WAV stores samples with the low byte first.
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    // Writes the bytes out one at a time, lowest first, so the result does not depend on the
    // machine's byte order.
    auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size counts everything after its own field: 36 header bytes plus the data, here 36
    // + 13230 = 13266. The byte rate is rate * 2 because a mono 16-bit sample takes two bytes.
    return "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
           le32(rate * 2) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
}

// Prefers the font among the sources and otherwise takes the first .ttf met under the system's
// fonts. Which one that is does not matter, as long as it is a real font; an empty result means
// there was none.
std::string findFont() {
    const fs::path marker =
        fs::path(kSources) / "node_modules/@expo-google-fonts/permanent-marker/400Regular/PermanentMarker_400Regular.ttf";
    if (fs::exists(marker)) return marker.string();
    for (const auto& e : fs::recursive_directory_iterator("/usr/share/fonts", fs::directory_options::skip_permission_denied))
        if (e.path().extension() == ".ttf") return e.path().string();
    return "";
}

// A complete pack of tiny valid files, one for every file the game asks for.
class FixturePack : public ::testing::Test {
protected:
    // Makes one valid file of each type under .seeds, then copies the fitting one to every place
    // in requiredContent(). A skip here also skips the test body, but TearDown() still runs.
    void SetUp() override {
        if (kTool.empty()) GTEST_SKIP() << "built without the content tool";
        root_ = fs::temp_directory_path() / ("tumbletot-check-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        const fs::path seeds = root_ / ".seeds";
        fs::create_directories(seeds);

        // A picture of 4 by 3 pixels is enough: the check needs files that decode, not the real
        // artwork.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 90, 30, 255));
        ASSERT_EQ(IMG_SavePNG(surface, (seeds / "seed.png").c_str()), 0) << IMG_GetError();
        ASSERT_EQ(IMG_SaveJPG(surface, (seeds / "seed.jpg").c_str(), 90), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
        writeAll(seeds / "seed.wav", toneWav());
        // A real encoder makes the MP3, so damaging a copy later damages a file that was valid.
        const ToolRun lame = run("lame --quiet -m m -b 64 " + quoted((seeds / "seed.wav").string()) + " " +
                             quoted((seeds / "seed.mp3").string()));
        ASSERT_EQ(lame.status, 0) << lame.output;
        const std::string font = findFont();
        ASSERT_FALSE(font.empty()) << "no TrueType font to copy";
        fs::copy_file(font, seeds / "seed.ttf");

        for (const auto& f : content::requiredContent()) {
            const fs::path target = root_ / f.folder / f.file;
            fs::create_directories(target.parent_path());
            // PNG is the default. Sounds and fonts go by kind, while JPEG goes by the file's
            // extension and is tested last, so it overrides the kind.
            std::string seed = "seed.png";
            if (f.kind == content::Kind::Sound) seed = "seed.mp3";
            if (f.kind == content::Kind::Font) seed = "seed.ttf";
            if (target.extension() == ".jpg") seed = "seed.jpg";
            // copy_file throws if the target exists, so the same file listed twice in one folder
            // would stop the set-up.
            fs::copy_file(seeds / seed, target);
            folders_[f.file] = f.folder;
        }
    }
    void TearDown() override {
        std::error_code ec;
        // root_ is still empty when the set-up was skipped, and then there is nothing to remove.
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // Takes the bare name and finds its folder in the map. at() throws for a name the game does
    // not ask for, which exposes a misspelt test case.
    fs::path pathOf(const std::string& file) { return root_ / folders_.at(file) / file; }
    // Runs the tool as a separate process on the pack as it now stands on disk, so a test can
    // alter files and check again.
    ToolRun check() { return run(quoted(kTool) + " check " + quoted(root_.string())); }

    fs::path root_;
    // Bare file name to the folder it was put in, filled during set-up.
    std::map<std::string, std::string> folders_;
};

TEST_F(FixturePack, CompletePackPassesAndSaysSo) {
    const ToolRun r = check();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("nothing missing"), std::string::npos) << r.output;
    // The exit code, the closing message and the listed problems must all agree that the pack is
    // whole.
    EXPECT_EQ(problemLines(r.output), 0) << r.output;
}

// One fault per case; the check must name exactly that file and fail.
TEST_F(FixturePack, EachDamagedOrMissingFileIsNamed) {
    enum class Fault { Remove, Truncate, Empty, FlipByte, MoveOutOfPath };
    struct Case {
        const char* file;
        Fault fault;
        const char* expect;  // the line the check must print
    };
    // A missing file is reported by its bare name, as it could lie in any search folder; a broken
    // one is reported with its path.
    const Case cases[] = {
        {"theme_1.png", Fault::Remove, "missing: theme_1.png"},
        {"select_pomo.mp3", Fault::Remove, "missing: select_pomo.mp3"},  // the fruit quiz's own spelling
        {"strawberry.mp3", Fault::Remove, "missing: strawberry.mp3"},    // the autoplay's own spelling
        {"Marker Felt.ttf", Fault::Remove, "missing: Marker Felt.ttf"},
        {"theme_icon_22.png", Fault::Remove, "missing: theme_icon_22.png"},
        {"good_1.mp3", Fault::Remove, "missing: good_1.mp3"},
        {"a.mp3", Fault::Truncate, "broken: sound/alphabet/a.mp3"},
        {"BG.png", Fault::Truncate, "broken: img/themes/BG.png"},
        {"addimage.jpg", Fault::Truncate, "broken: setting/addimage.jpg"},
        {"Marker Felt.ttf", Fault::Truncate, "broken: fonts/Marker Felt.ttf"},
        {"ani_info_ant.png", Fault::FlipByte, "broken: img/animal/ani_info_ant.png"},
        {"welcome.mp3", Fault::Empty, "broken: sound/welcome.mp3"},
        {"body_info_ear.png", Fault::MoveOutOfPath, "missing: body_info_ear.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path p = pathOf(c.file);
        // Read before the damage is done, since this copy is what puts the file back.
        const std::string original = test_support::readFileBytes(p);
        switch (c.fault) {
            case Fault::Remove: fs::remove(p); break;
            // Keeps the first half, so the file still begins with a valid header and a look at its
            // first bytes would not reveal the fault.
            case Fault::Truncate: writeAll(p, original.substr(0, original.size() / 2)); break;
            case Fault::Empty: writeAll(p, ""); break;
            case Fault::FlipByte: {
                std::string damaged = original;
                // Flips four bits of the middle byte. The size and the header stay as they were,
                // so the damage shows only when the contents are examined.
                damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
                writeAll(p, damaged);
                break;
            }
            case Fault::MoveOutOfPath:  // "img/body parts" is not a resource folder
                fs::create_directories(root_ / "img/body parts");
                fs::rename(p, root_ / "img/body parts" / c.file);
                break;
        }
        const ToolRun r = check();
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << r.output;
        // Exactly one line, so the check must not blame a sound file along with the damaged one.
        EXPECT_EQ(problemLines(r.output), 1) << r.output;
        // Restore for the next case.
        if (c.fault == Fault::MoveOutOfPath) fs::remove(root_ / "img/body parts" / c.file);
        // Recreates the file at its first place whichever fault was applied, including after a
        // removal or a move.
        writeAll(p, original);
    }
    // A last clean run proves that every case was undone, so no fault carried over into a later
    // case unseen.
    EXPECT_EQ(check().status, 0);
}

// The game looks a bare name up in the 29 folders, then the root: any of them will do.
TEST_F(FixturePack, FileElsewhereOnTheSearchPathCounts) {
    struct Case {
        const char* file;
        const char* moveTo;  // "" is the root
    };
    // The cases move a picture to a sound folder, a sound to the root and a font to a deeper
    // folder: what kind a folder is meant for must not matter.
    const Case cases[] = {{"ani_info_ant.png", "sound"}, {"jan.mp3", ""}, {"Marker Felt.ttf", "sound/flower"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // An empty moveTo adds nothing to the path, so the file lands directly in root_.
        const fs::path from = pathOf(c.file), to = root_ / c.moveTo / c.file;
        fs::rename(from, to);
        const ToolRun r = check();
        EXPECT_EQ(r.status, 0) << r.output;
        // Moved back so that each case starts from a complete pack with one file out of place.
        fs::rename(to, from);
    }
}

TEST(ContentTool, CheckRefusesAFolderThatIsNotThere) {
    if (kTool.empty()) GTEST_SKIP() << "built without the content tool";
    const ToolRun r = run(quoted(kTool) + " check /nonexistent/tumbletot-pack");
    EXPECT_NE(r.status, 0);
}

// End to end: the real build makes every file, checks clean, does nothing the second
// time, and gives the same bytes when built again elsewhere with another pool size.
// Every regular file under a folder, relative to it, but the tool's own state.
std::vector<std::string> packFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(entry.path(), dir).string();
        // Whatever begins with the state's name at the top of the pack is left out, as that may
        // differ between two builds of the same content.
        if (entry.is_regular_file() && rel.rfind(".tumbletot-content", 0) != 0) out.push_back(rel);
    }
    // Directory order is not defined, and sorting lets the lists of two packs be compared
    // directly.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ContentTool, BuildIsCompleteCachedAndReproducible) {
    if (kTool.empty()) GTEST_SKIP() << "built without the content tool";
    // The pictures come from installed packages; without them the build could not succeed, so the
    // test is skipped.
    if (!fs::exists(fs::path(kSources) / "node_modules/@twemoji/svg"))
        GTEST_SKIP() << "content-src/node_modules not installed (npm ci in content-src)";
    const fs::path base = fs::temp_directory_path() / ("tumbletot-build-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // The sources with one language, so that its overlay is built, cached and reproduced
    // too without the time of all of them.
    const fs::path src = base / "src";
    fs::create_directories(src / "lang");
    std::string language;
    // Links every source but the languages, so nothing is copied and the lang folder can be filled
    // separately.
    for (const auto& entry : fs::directory_iterator(kSources))
        if (entry.path().filename() != "lang") fs::create_symlink(entry.path(), src / entry.path().filename());
    // Spanish is used if the sources have it. Otherwise language stays empty and the counts below
    // are those of English alone.
    if (fs::is_directory(fs::path(kSources) / "lang/es")) {
        language = "es";
        fs::create_directory_symlink(fs::path(kSources) / "lang/es", src / "lang/es");
    }
    const fs::path first = base / "a", second = base / "b";
    const std::string build = quoted(kTool) + " build ";
    const std::string sources = " --sources " + quoted(src.string());

    ToolRun r = run(build + quoted(first.string()) + sources + " --jobs 8");
    ASSERT_EQ(r.status, 0) << r.output;
    // "content pack DIR (en es): N files, N built, 0 unchanged, 0 failed, ..."
    const std::string languages = language.empty() ? "(en)" : "(en " + language + ")";
    const size_t at = r.output.find(languages + ": ");
    ASSERT_NE(at, std::string::npos) << r.output;
    // Skips the ": " after the languages and reads digits up to the next space: from "(en es):
    // 1200 files" it gets 1200.
    const size_t files = std::stoul(r.output.substr(at + languages.size() + 2));
    const size_t required = content::requiredContent().size();
    if (language.empty())
        EXPECT_EQ(files, required);
    else
        EXPECT_GT(files, required + 300);  // the language's voices and worded pictures
    // The folder is new, so every file must be counted as built and none as unchanged.
    EXPECT_NE(r.output.find(std::to_string(files) + " files, " + std::to_string(files) + " built"), std::string::npos)
        << r.output;

    r = run(quoted(kTool) + " check " + quoted(first.string()));
    EXPECT_EQ(r.status, 0) << r.output;

    // The same folder and sources again, so the tool's saved state should spare all the work. The
    // number of jobs is left out this time and must not count as a change.
    r = run(build + quoted(first.string()) + sources);
    EXPECT_EQ(r.status, 0) << r.output;
    // The space before the 0 matters: without it "10 built" would match too.
    EXPECT_NE(r.output.find(" 0 built, " + std::to_string(files) + " unchanged"), std::string::npos) << r.output;

    // Every file is in the manifest with a source and a licence; the licences are shipped.
    const std::string manifest = test_support::readFileBytes(first / "MANIFEST.tsv");
    // A line break before the name and a TAB after the folder pin the match to whole fields, so
    // a.mp3 is not found inside a longer name.
    for (const auto& f : content::requiredContent())
        EXPECT_NE(manifest.find("\n" + f.file + "\t" + f.folder + "\t"), std::string::npos) << f.file;
    const auto built = packFiles(first);
    // The other direction: files beyond the required ones, such as those of the language, must be
    // in the manifest as well. The manifest itself and the licences are exempt.
    for (const auto& rel : built) {
        if (rel == "MANIFEST.tsv" || rel.rfind("LICENSES/", 0) == 0) continue;
        const fs::path p(rel);
        EXPECT_NE(manifest.find("\n" + p.filename().string() + "\t" + p.parent_path().string() + "\t"),
                  std::string::npos)
            << rel << " is not in the manifest";
    }
    // More than 1000 bytes, so that an empty file or a bare title does not pass for a licence
    // text.
    for (const char* licence : {"Twemoji-CC-BY-4.0.txt", "Fredoka-OFL-1.1.txt", "PermanentMarker-Apache-2.0.txt"})
        EXPECT_GT(fs::file_size(first / "LICENSES" / licence), 1000u) << licence;

    // A new folder has no saved state, so everything is made again. With 3 jobs in place of 8 the
    // steps finish in another order, which must not show in the bytes.
    r = run(build + quoted(second.string()) + sources + " --jobs 3");
    ASSERT_EQ(r.status, 0) << r.output;
    // Names first: a file that is in one pack alone is found here, before contents are compared.
    EXPECT_EQ(packFiles(second), built);
    int differing = 0;
    for (const auto& rel : built) {
        if (test_support::readFileBytes(first / rel) != test_support::readFileBytes(second / rel)) {
            ++differing;
            ADD_FAILURE() << "differs between two builds: " << rel;
            // Stops at the sixth difference, as one common cause could make hundreds of files
            // differ.
            if (differing > 5) break;
        }
    }
    // remove_all deletes the symbolic links under src as links and does not follow them, so the
    // real sources stay.
    fs::remove_all(base);
}

}  // namespace
