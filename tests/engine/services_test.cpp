// Resource lookup, stored settings, the audio front, host calls and the trace.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/engine_harness.h"
#include "tt/tt.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

// A host with two methods, enough to tell a found call from a skipped one.
tt::HostContract testHost() {
    // A method is declared as a name plus a signature, and both must match for a call to count as
    // found: asking for showRectAd with (II)V misses, although the name is here.
    return {"com.quorvex/AppActivity", {{"showRectAd", "(FF)V"}, {"showAdBanner", "()V"}}};
}

// Joins gtest's per-test lifecycle to the engine harness, which supplies warnings, trace, audio
// and the helpers for content and data folders. gtest builds a new fixture object for each test,
// so the harness is set up and torn down around each one.
class ServicesTest : public ::testing::Test, public tt_test::EngineHarness {
protected:
    ServicesTest() : EngineHarness(testHost()) {}
    void SetUp() override { setUpEngine(); }
    void TearDown() override { tearDownEngine(); }

    // Binary mode keeps newline and odd bytes exactly as given, which matters because the settings
    // format is checked byte by byte. The stream closes on return, so the file is complete before
    // the next read.
    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Turns a found path into the form the lookup cases use. A file lying directly in the content
    // root has "." as its relative folder, which is mapped to "" to match the notation in
    // LookupCase.
    std::string folderOf(const std::string& fullPath) const {
        std::string rel = fs::relative(fs::path(fullPath).parent_path(), contentDir()).string();
        return rel == "." ? "" : rel;
    }
};

// --- Resource lookup -----------------------------------------------------------------

struct LookupCase {
    // Becomes the suffix of the generated test name, so it must be unique within the suite and
    // made of letters, digits or underscores; gtest rejects blanks here.
    const char* name;
    std::vector<std::string> filesIn;  // folders (relative to the root; "" = root) holding the file
    // Kept apart from "": an empty string means the file was found in the root itself, while "-"
    // means that the lookup must return an empty path.
    std::string expectedFolder;        // "-" when none
    std::string overlay = "";          // a language's overlay folder, "" = none
};

class SearchPathTest : public ServicesTest, public ::testing::WithParamInterface<LookupCase> {};

// Puts the same file name into several folders and checks which copy is returned. The search list
// is fixed, so the cases differ only in where the copies lie and which overlay is set.
TEST_P(SearchPathTest, FirstFolderInListOrderWins) {
    // "sound/good job" stands before its own parent "sound", so the cases can show that list order
    // decides and not folder depth. Changing this order changes the expected winners below.
    const std::vector<std::string> paths = {"fonts", "img/body part", "sound/good job", "sound"};
    tt::FileUtils::instance().setSearchPaths(paths);
    tt::FileUtils::instance().setOverlay(GetParam().overlay);
    for (const auto& folder : GetParam().filesIn)
        touchContent(folder.empty() ? "x.mp3" : folder + "/x.mp3");
    std::string found = tt::FileUtils::instance().fullPathForFilename("x.mp3");
    if (GetParam().expectedFolder == "-") {
        EXPECT_EQ(found, "");
    } else {
        // Has to be fatal: folderOf needs a real path, and an empty result would otherwise give a
        // misleading folder mismatch.
        ASSERT_NE(found, "");
        EXPECT_EQ(folderOf(found), GetParam().expectedFolder);
    }
}

// The overlay cases pin a two-stage search: the whole list is tried under the overlay before the
// pack is tried at all. With copies in "fonts" and "lang/es/sound", the overlay copy wins although
// "fonts" comes first in the list. An overlay folder counts only if its path below the overlay is
// in the list, so "lang/es/img/animal" gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Lookup, SearchPathTest,
    ::testing::Values(
        LookupCase{"OnlyInLastFolder", {"sound"}, "sound"},
        LookupCase{"EarlierFolderBeatsLater", {"sound", "sound/good job"}, "sound/good job"},
        LookupCase{"FolderWithBlankIsSearched", {"img/body part"}, "img/body part"},
        LookupCase{"FirstOfAll", {"sound", "fonts", "img/body part"}, "fonts"},
        LookupCase{"RootAfterAllFolders", {""}, ""},
        LookupCase{"FolderBeatsRoot", {"", "sound"}, "sound"},
        LookupCase{"FolderNotInListIsIgnored", {"img/animal"}, "-"},
        LookupCase{"NowhereGivesEmpty", {}, "-"},
        LookupCase{"OverlayBeatsItsPack", {"sound", "lang/es/sound"}, "lang/es/sound", "lang/es"},
        LookupCase{"AnyOverlayFolderBeatsThePacksFirst", {"fonts", "lang/es/sound"}, "lang/es/sound", "lang/es"},
        LookupCase{"FirstFolderWinsInsideTheOverlay", {"lang/es/sound", "lang/es/fonts"}, "lang/es/fonts",
                   "lang/es"},
        LookupCase{"OverlayLackingTheFileFallsBackToThePack", {"sound/good job"}, "sound/good job", "lang/es"},
        LookupCase{"AnotherLanguagesOverlayIsIgnored", {"lang/fr/fonts"}, "-", "lang/es"},
        LookupCase{"OverlayFolderOutsideTheListIsIgnored", {"lang/es/img/animal"}, "-", "lang/es"},
        LookupCase{"NoOverlayIgnoresLanguageFolders", {"lang/es/sound"}, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards against stale answers in both directions: an earlier miss must not hide a file that
// arrives later, and an earlier hit must not be returned once the file is gone.
TEST_F(ServicesTest, LookupSeesFilesAddedLaterAndForgetsRemovedOnes) {
    tt::FileUtils::instance().setSearchPaths({"a", "b"});
    auto& files = tt::FileUtils::instance();
    EXPECT_EQ(files.fullPathForFilename("late.png"), "");
    touchContent("b/late.png");
    EXPECT_EQ(folderOf(files.fullPathForFilename("late.png")), "b");
    // Deletes straight through the filesystem, without telling the lookup, so the next query has
    // to notice the loss by itself.
    fs::remove(fs::path(contentDir()) / "b/late.png");
    EXPECT_EQ(files.fullPathForFilename("late.png"), "");
}

// Both folders hold the file throughout, so only the new list order can change the answer. A
// result kept from the old list would still say "a".
TEST_F(ServicesTest, ReplacingSearchPathsChangesTheWinner) {
    auto& files = tt::FileUtils::instance();
    touchContent("a/f.png");
    touchContent("b/f.png");
    files.setSearchPaths({"a", "b"});
    EXPECT_EQ(folderOf(files.fullPathForFilename("f.png")), "a");
    files.setSearchPaths({"b", "a"});
    EXPECT_EQ(folderOf(files.fullPathForFilename("f.png")), "b");
}

TEST_F(ServicesTest, FoldersAndEmptyNamesAreNotFiles) {
    auto& files = tt::FileUtils::instance();
    files.setSearchPaths({"a"});
    // The folder carries a file-like name inside a searched folder, so a check for mere existence
    // would wrongly accept it.
    fs::create_directories(fs::path(contentDir()) / "a/sub.png");
    EXPECT_EQ(files.fullPathForFilename("sub.png"), "");
    EXPECT_EQ(files.fullPathForFilename(""), "");
}

// --- Stored settings -------------------------------------------------------------------

TEST_F(ServicesTest, SettingsSurviveARestart) {
    useDataFolder();
    auto& settings = tt::UserDefault::instance();
    settings.setIntegerForKey("KEY_AD_COUNT", 3);
    // The two ends of the int range catch a parser that loses the sign or overflows on the largest
    // magnitudes.
    settings.setIntegerForKey("low", INT_MIN);
    settings.setIntegerForKey("high", INT_MAX);
    settings.setBoolForKey("effect_sound_key", false);
    // Blank and newline separate fields and entries in the stored text and % starts an escape, so
    // this key survives only if it is escaped on writing and unescaped on reading.
    settings.setBoolForKey("with blank % and\nnewline", true);
    settings.reset();
    // The defaults passed in this test differ from the stored values, so a lost entry cannot look
    // like a successful read.
    EXPECT_EQ(settings.getIntegerForKey("KEY_AD_COUNT", 4), 4);  // forgotten in memory
    reloadSettings();
    EXPECT_EQ(settings.getIntegerForKey("KEY_AD_COUNT", 4), 3);
    EXPECT_EQ(settings.getIntegerForKey("low", 0), INT_MIN);
    EXPECT_EQ(settings.getIntegerForKey("high", 0), INT_MAX);
    EXPECT_FALSE(settings.getBoolForKey("effect_sound_key", true));
    EXPECT_TRUE(settings.getBoolForKey("with blank % and\nnewline", false));
    EXPECT_TRUE(warnings.size() <= 1u);  // at most the first "no file yet"
}

TEST_F(ServicesTest, ReadingWithTheOtherTypeGivesTheDefault) {
    auto& settings = tt::UserDefault::instance();
    settings.setBoolForKey("flag", true);
    settings.setIntegerForKey("count", 1);
    EXPECT_EQ(settings.getIntegerForKey("flag", 9), 9);
    // Asked with both defaults on purpose: converting the stored 1 to true would satisfy this line
    // but fail the next one.
    EXPECT_TRUE(settings.getBoolForKey("count", true));
    EXPECT_FALSE(settings.getBoolForKey("count", false));
}

// After a write the data folder must hold exactly one entry, the settings file itself. Anything
// left over from the way the file is replaced would raise the count or change the name.
TEST_F(ServicesTest, WritesLeaveNoTemporaryFileBehind) {
    const std::string folder = useDataFolder();
    tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", 2);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(fs::path(tt::UserDefault::instance().filePath()).filename().string(), names[0]);
}

TEST_F(ServicesTest, MissingDataFolderIsMadeOnFirstWrite) {
    const std::string parent = useDataFolder();
    const std::string nested = parent + "/deeper/tumbletot";
    // No base is passed, so creation is not limited and both missing levels, "deeper" and
    // "tumbletot", may be made.
    tt::UserDefault::instance().setDataFolder(nested);
    tt::UserDefault::instance().setBoolForKey("b", true);
    EXPECT_TRUE(fs::exists(tt::UserDefault::instance().filePath()));
}

// A folder is made only below the base it is given: a default folder under a
// home folder that is missing makes nothing (and says so once).
TEST_F(ServicesTest, AMissingDataFolderIsMadeOnlyBelowItsBase) {
    const std::string parent = useDataFolder();
    struct Case {
        const char* name;
        // base is the folder that must already exist and contain folder before missing levels are
        // created; an empty base lifts that limit.
        std::string base, folder;
        bool made;
    };
    // Only home1 and home3 are created below. Thus "home missing" fails because its base is
    // absent, while "folder outside its base" fails although its base exists, because "elsewhere"
    // does not lie under home3.
    const Case cases[] = {
        {"home exists", parent, parent + "/home1/.local/share/tumbletot", true},
        {"home missing", parent + "/home2", parent + "/home2/.local/share/tumbletot", false},
        {"folder outside its base", parent + "/home3", parent + "/elsewhere/tumbletot", false},
        {"no base: any missing folder", "", parent + "/deep/er/tumbletot", true},
    };
    fs::create_directories(parent + "/home1");
    fs::create_directories(parent + "/home3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        // Warnings are reported once until this reset. Without it, a later failing case could stay
        // silent because an earlier one had already reported the same problem.
        tt::resetWarnings();
        tt::UserDefault::instance().setDataFolder(c.folder, c.base);
        warnings.clear();  // the missing file's notice
        // Two writes, so that a folder that cannot be made is tried twice but must be reported
        // once. The value changes in between, so the second call is a real change too.
        tt::UserDefault::instance().setBoolForKey("b", true);
        tt::UserDefault::instance().setBoolForKey("b", false);
        EXPECT_EQ(fs::exists(tt::UserDefault::instance().filePath()), c.made);
        EXPECT_EQ(warnings.size(), c.made ? 0u : 1u);
    }
    // Checked after the loop because the failing cases must leave no partial folders either, not
    // just no settings file.
    EXPECT_FALSE(fs::exists(parent + "/home2")) << "the missing home folder was made";
    EXPECT_FALSE(fs::exists(parent + "/elsewhere"));
}

struct BrokenFile {
    const char* name;
    // Left null for the "Missing" case, where exists is false. It must not be called then, since
    // an empty std::function throws.
    std::function<std::string(const std::string& good)> make;  // from a good file's text
    bool exists = true;
};

// Each case spoils a file that the settings code wrote itself, so the damage follows the current
// format without a hand-written sample.
class BrokenSettingsTest : public ServicesTest, public ::testing::WithParamInterface<BrokenFile> {};

// Whatever is wrong with the file, the game starts from defaults with one
// warning, and the next write replaces the file with a good one.
TEST_P(BrokenSettingsTest, ReadsAsDefaultsWithOneWarningAndHeals) {
    const std::string folder = useDataFolder();
    auto& settings = tt::UserDefault::instance();
    // Both stored values differ from the defaults read later (2 against 4, false against true), so
    // a value rescued from a damaged file would show up as a failure.
    settings.setIntegerForKey("KEY_AD_COUNT", 2);
    settings.setBoolForKey("background_sound_key", false);
    const std::string path = settings.filePath();
    const std::string good = test_support::readFileBytes(path);
    ASSERT_FALSE(good.empty());
    if (GetParam().exists) writeFile(path, GetParam().make(good));
    else fs::remove(path);

    warnings.clear();
    // Clearing the list alone is not enough: the setup may already have used up the once-only
    // notice for a missing file, and the count of one below would then fail.
    tt::resetWarnings();
    reloadSettings();
    EXPECT_EQ(settings.getIntegerForKey("KEY_AD_COUNT", 4), 4);
    EXPECT_TRUE(settings.getBoolForKey("background_sound_key", true));
    EXPECT_EQ(warnings.size(), 1u);
    reloadSettings();  // the same problem is not reported twice
    EXPECT_EQ(warnings.size(), 1u);

    settings.setIntegerForKey("KEY_AD_COUNT", 1);
    // Memory is emptied first, so the 1 read below can come only from the file, which
    // setDataFolder loads again.
    settings.reset();
    tt::UserDefault::instance().setDataFolder(folder);
    EXPECT_EQ(settings.getIntegerForKey("KEY_AD_COUNT", 4), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BrokenSettingsTest,
    ::testing::Values(
        BrokenFile{"Missing", nullptr, false},
        BrokenFile{"Empty", [](const std::string&) { return std::string(); }},
        BrokenFile{"TruncatedMidLine",
                   [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        BrokenFile{"ChecksumLineLost",
                   [](const std::string& good) {
                       // Cuts at the last occurrence of the word, which keeps the header and the
                       // entries whole and removes just the closing line.
                       return good.substr(0, good.rfind("checksum"));
                   }},
        BrokenFile{"LastByteLost",
                   [](const std::string& good) { return good.substr(0, good.size() - 1); }},
        BrokenFile{"ValueChanged",
                   [](const std::string& good) {
                       std::string bad = good;
                       // 14 is the length of "KEY_AD_COUNT 2": twelve for the key, one blank and
                       // one digit. The result is still a well-formed entry of the same length, so
                       // only the checksum can reveal the change.
                       bad.replace(bad.find("KEY_AD_COUNT 2"), 14, "KEY_AD_COUNT 9");
                       return bad;
                   }},
        BrokenFile{"Garbage", [](const std::string&) { return std::string("\x01\xff garbage\n"); }},
        BrokenFile{"OtherFormat",
                   [](const std::string&) { return std::string("<map><KEY_AD_COUNT>2</KEY_AD_COUNT></map>\n"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Simulates a write cut off at any point. With the checksum line at the end, no shorter piece may
// pass as a complete file, not even one that stops between two entries.
TEST_F(ServicesTest, EveryProperPrefixOfAGoodFileIsRefused) {
    tt::UserDefault::Table table;
    // The first member marks a boolean entry; the second holds the number, with 0 and 1 standing
    // for false and true.
    table["KEY_AD_COUNT"] = {false, 12};
    table["effect_sound_key"] = {true, 0};
    table["background_sound_key"] = {true, 1};
    const std::string good = tt::UserDefault::serialise(table);
    tt::UserDefault::Table parsed;
    std::string error;
    ASSERT_TRUE(tt::UserDefault::parse(good, parsed, error)) << error;
    EXPECT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed["KEY_AD_COUNT"].number, 12);
    // Runs from the empty text up to one byte short of the full file. parsed still holds three
    // entries on the first pass, so the emptiness check also proves that a failed parse clears its
    // output.
    for (size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(tt::UserDefault::parse(good.substr(0, length), parsed, error))
            << "prefix of " << length << " bytes accepted";
        EXPECT_TRUE(parsed.empty());
    }
}

// With a correct checksum the entry parser itself has to refuse the content; otherwise these
// bodies would be turned away earlier and prove nothing about it.
TEST_F(ServicesTest, MalformedEntriesWithAGoodChecksumAreRefused) {
    // Files a buggy writer could produce: the checksum is right, the content is not.
    auto withChecksum = [](const std::string& body) {
        tt::UserDefault::Table empty;
        std::string reference = tt::UserDefault::serialise(empty);  // header + checksum
        // Takes the header from real output, up to and including its first newline, so the test
        // does not repeat the header text.
        std::string header = reference.substr(0, reference.find('\n') + 1);
        std::string full = header + body;
        // Recompute by round-tripping through a table is impossible for bad bodies,
        // so compute the checksum the way the format defines it.
        uint32_t hash = 2166136261u;
        // Covers header and body but not the checksum line. The bytes must be unsigned, or those
        // from 0x80 up would be sign-extended and spoil the XOR. The product wraps at 32 bits by
        // design of the unsigned type.
        for (unsigned char c : full) {
            hash ^= c;
            hash *= 16777619u;
        }
        // The text needs 19 bytes: nine for "checksum ", eight hex digits, the newline and the
        // terminator.
        char line[32];
        std::snprintf(line, sizeof line, "checksum %08x\n", hash);
        return full + line;
    };
    // In order: trailing letters, a number beyond int, a word that is no boolean, an unknown type,
    // a missing value, an extra field, a repeated key and a bad escape.
    const char* bodies[] = {
        "int KEY 12x\n", "int KEY 99999999999\n", "bool KEY yes\n", "float KEY 1.5\n",
        "int KEY\n",     "int KEY 1 2\n",         "int KEY 1\nint KEY 2\n", "int %zz 1\n",
    };
    for (const char* body : bodies) {
        tt::UserDefault::Table parsed;
        std::string error;
        EXPECT_FALSE(tt::UserDefault::parse(withChecksum(body), parsed, error)) << body;
        EXPECT_FALSE(error.empty());
    }
    // The control case: a valid body built by the same helper must be accepted. It shows that the
    // refusals above come from the bodies and not from a wrongly computed checksum.
    tt::UserDefault::Table parsed;
    std::string error;
    EXPECT_TRUE(tt::UserDefault::parse(withChecksum("int KEY -7\nbool B false\n"), parsed, error))
        << error;
    EXPECT_EQ(parsed["KEY"].number, -7);
}

// --- Audio front -----------------------------------------------------------------------

TEST_F(ServicesTest, AudioIdsCountUpAndMissingFilesPlayNothing) {
    touchContent("sound/a.mp3");
    tt::FileUtils::instance().setSearchPaths({"sound"});
    int first = tt::AudioEngine::play2d("a.mp3", false, 1.0f);
    // A missing file still uses up an id, so the next sound gets 3 and not 2. Callers can hold the
    // id as usual although nothing plays.
    int missing = tt::AudioEngine::play2d("nothing.mp3", true, 0.5f);
    int again = tt::AudioEngine::play2d("a.mp3", true, 1.0f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(again, 3);
    EXPECT_TRUE(audio.isPlaying(first));
    EXPECT_EQ(audio.sounds().count(missing), 0u);  // the device never heard of it
    tt::AudioEngine::stop(first);
    EXPECT_FALSE(audio.isPlaying(first));
    EXPECT_TRUE(audio.isPlaying(again));

    auto plays = trace->events("audio");
    // Three plays and one stop. The failed play is traced as well, with found set to false, so the
    // trace shows what was asked for and not just what sounded.
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_TRUE(plays[0].get("found")->boolean);
    EXPECT_FALSE(plays[1].get("found")->boolean);
    EXPECT_TRUE(plays[1].get("loop")->boolean);
    EXPECT_EQ(plays[1].get("volume")->number, 0.5);
    EXPECT_EQ(plays[3].get("op")->text, "stop");
    EXPECT_EQ(plays[3].get("id")->number, first);
    EXPECT_EQ(warnings.size(), 1u);  // the missing file, once
}

TEST_F(ServicesTest, AudioTraceNamesTheFileFoundRelativeToTheRoot) {
    auto& files = tt::FileUtils::instance();
    files.setSearchPaths({"sound/good job", "sound"});
    // Traced paths start at the content root and not at the overlay, so the "lang/es" part stays
    // visible and tells a translated sound from the pack's own.
    files.setOverlay("lang/es");
    touchContent("sound/x.mp3");
    touchContent("lang/es/sound/x.mp3");
    touchContent("sound/good job/y.mp3");
    tt::AudioEngine::play2d("x.mp3");
    tt::AudioEngine::play2d("y.mp3");
    tt::AudioEngine::play2d("z.mp3");
    // The same name is played again without the overlay, and must now resolve to the pack's copy
    // instead of the path found earlier.
    files.setOverlay("");
    tt::AudioEngine::play2d("x.mp3");
    auto plays = trace->events("audio");
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(plays[0].get("path")->text, "lang/es/sound/x.mp3");
    EXPECT_EQ(plays[1].get("path")->text, "sound/good job/y.mp3");
    // A file that is not found has a null path, not an empty string or a missing field.
    EXPECT_EQ(plays[2].get("path")->type, tt::JsonValue::Type::Null);
    EXPECT_EQ(plays[3].get("path")->text, "sound/x.mp3");
}

TEST_F(ServicesTest, AnOverlayCopyArrivingAfterThePacksWasFoundWinsFromThen) {
    auto& files = tt::FileUtils::instance();
    files.setSearchPaths({"fonts"});
    files.setOverlay("lang/hi");
    touchContent("fonts/label.ttf");
    EXPECT_EQ(files.relativeToRoot(files.fullPathForFilename("label.ttf")), "fonts/label.ttf");
    touchContent("lang/hi/fonts/label.ttf");
    // The pack's copy is still on disk, so checking the earlier result would not reveal that a
    // better match now exists. This call announces the new files before the next lookup.
    files.noteFilesAdded();
    EXPECT_EQ(files.relativeToRoot(files.fullPathForFilename("label.ttf")), "lang/hi/fonts/label.ttf");
}

TEST_F(ServicesTest, RelativeToRootLeavesOutsidePathsAlone) {
    auto& files = tt::FileUtils::instance();
    files.setRoot("/srv/pack");
    EXPECT_EQ(files.relativeToRoot("/srv/pack/lang/fr/img/a.png"), "lang/fr/img/a.png");
    // "/srv/package" begins with the same letters as the root but is another folder, so the match
    // must end at a separator.
    EXPECT_EQ(files.relativeToRoot("/srv/package/a.png"), "/srv/package/a.png");
    // Nothing follows the root here, so the path comes back unchanged instead of becoming empty.
    EXPECT_EQ(files.relativeToRoot("/srv/pack/"), "/srv/pack/");
    files.setRoot("/srv/pack/");
    EXPECT_EQ(files.relativeToRoot("/srv/pack/img/a.png"), "img/a.png");
}

TEST_F(ServicesTest, AudioTraceLinesKeepTheirFieldOrder) {
    tt::AudioEngine::play2d("a.mp3", false, 1.0f);
    tt::AudioEngine::pauseAll();
    tt::AudioEngine::resumeAll();
    tt::AudioEngine::stopAll();
    ASSERT_EQ(trace->lines().size(), 4u);
    // Compared as a whole string because field order and number format are part of the contract:
    // six decimals for the time, and 1.0 rather than 1 for the volume. No a.mp3 was created, hence
    // found is false and path is null.
    EXPECT_EQ(trace->lines()[0],
              "{\"t\":0.000000,\"ev\":\"audio\",\"op\":\"play\",\"file\":\"a.mp3\",\"loop\":false,"
              "\"volume\":1.0,\"id\":1,\"found\":false,\"path\":null}");
    EXPECT_EQ(trace->audioOps(),
              (std::vector<std::string>{"play a.mp3", "pauseAll", "resumeAll", "stopAll"}));
}

// --- Host calls -------------------------------------------------------------------------

TEST_F(ServicesTest, HostCallsAreTracedFoundOrNot) {
    auto found = tt::HostCall::callStatic("com.quorvex/AppActivity", "showRectAd", "(FF)V",
                                          {tt::HostArg::real(0.4f), tt::HostArg::real(0.5f)});
    auto wrongSignature =
        tt::HostCall::callStatic("com.quorvex/AppActivity", "showRectAd", "(II)V",
                                 {tt::HostArg::integer(1), tt::HostArg::integer(2)});
    auto unknown = tt::HostCall::callStatic("com.quorvex/AppActivity", "launchRocket", "()V", {});
    // Repeated to test the warning count: three calls miss, but they concern two distinct methods,
    // so two warnings are expected. All four calls still reach the trace.
    tt::HostCall::callStatic("com.quorvex/AppActivity", "launchRocket", "()V", {});
    EXPECT_TRUE(found.found);
    EXPECT_FALSE(wrongSignature.found);
    EXPECT_FALSE(unknown.found);
    ASSERT_EQ(trace->lines().size(), 4u);
    // The float 0.4f is slightly more than 0.4 once widened to double; the trace must print the
    // short form, not the widened digits.
    EXPECT_EQ(trace->lines()[0],
              "{\"t\":0.000000,\"ev\":\"host\",\"class\":\"com.quorvex/AppActivity\","
              "\"method\":\"showRectAd\",\"sig\":\"(FF)V\",\"args\":[0.4,0.5]}");
    EXPECT_EQ(warnings.size(), 2u);  // one per missing method, not per call
}

TEST_F(ServicesTest, HostCallWithoutABridgeIsSkipped) {
    // The method called next is in the test host's contract, so only the absent bridge can explain
    // a result that is not found. The call must be traced even so.
    tt::Director::getInstance()->setHostBridge(nullptr);
    auto result = tt::HostCall::callStatic("com.quorvex/AppActivity", "showAdBanner", "()V", {});
    EXPECT_FALSE(result.found);
    EXPECT_EQ(trace->hostCalls("showAdBanner").size(), 1u);
}

// --- Log and trace ------------------------------------------------------------------------

TEST_F(ServicesTest, LogLinesAreTracedWithEscapedText) {
    tt::log("addSHowing counter %d", 3);
    tt::logText("quote \" backslash \\ tab \t");
    // The byte 0xff cannot occur in UTF-8, so it has to be replaced before the text goes into a
    // JSON line.
    tt::logText(std::string("bad utf8 \xff end"));
    ASSERT_EQ(trace->logLines().size(), 3u);
    EXPECT_EQ(trace->logLines()[0], "addSHowing counter 3");
    // logLines gives the text with the escapes undone, so equality with the input proves the round
    // trip.
    EXPECT_EQ(trace->logLines()[1], "quote \" backslash \\ tab \t");
    EXPECT_EQ(trace->logLines()[2], "bad utf8 \xef\xbf\xbd end");  // U+FFFD, still valid JSON
}

TEST_F(ServicesTest, TraceTimeIsTheVirtualClock) {
    tt::Director::getInstance()->setAnimationInterval(1.0 / 60.0);
    // 181 frames of 1/60 s make 3.016667 s. The odd frame shows that each step counts: skipping
    // one would give exactly 3.000000.
    frames(181);
    tt::logText("later");
    EXPECT_EQ(trace->lines().back(),
              "{\"t\":3.016667,\"ev\":\"log\",\"text\":\"later\"}");
}

TEST_F(ServicesTest, StreamGetsTheSameLinesAsListeners) {
    std::ostringstream out;
    tt::Trace::instance().setStream(&out);
    tt::Trace::instance().app("launch");
    tt::Trace::instance().storeBool("effect_sound_key", false);
    tt::Trace::instance().scene("HomeLayer");
    // The trace keeps a pointer to a local stream, so it must be detached before out is destroyed
    // at the end of the test.
    tt::Trace::instance().setStream(nullptr);
    std::string expected;
    // Listeners receive lines without a line end, while the stream adds one newline to each.
    for (const auto& line : trace->lines()) expected += line + "\n";
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(trace->lines()[1],
              "{\"t\":0.000000,\"ev\":\"store\",\"key\":\"effect_sound_key\",\"type\":\"bool\","
              "\"value\":false}");
}

TEST_F(ServicesTest, FormatHandlesLongText) {
    // Long enough to exceed a small fixed buffer, so a cut result would lose the "-7" at the end.
    std::string long_(1000, 'x');
    EXPECT_EQ(tt::format("%s-%d", long_.c_str(), 7), long_ + "-7");
    EXPECT_EQ(tt::format("theme_%d.png", 12), "theme_12.png");
}

}  // namespace
