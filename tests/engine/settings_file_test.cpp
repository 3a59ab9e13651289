// The settings file as outside input: what else may stand at its name, what may
// be planted beside it, and two copies of the game writing it at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/engine_harness.h"
#include "tt/tt.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test, public tt_test::EngineHarness {
protected:
    void SetUp() override {
        setUpEngine();
        folder_ = useDataFolder();
        path_ = tt::UserDefault::instance().filePath();
    }
    void TearDown() override { tearDownEngine(); }
    // A good file holding KEY_AD_COUNT 2, written by the store itself.
    std::string goodFile() {
        tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", 2);
        return test_support::readFileBytes(path_);
    }
    std::string folder_, path_;
};

struct NotAFile {
    const char* name;
    // Puts something that is not a regular settings file at `path`.
    std::function<void(const std::string& path, const std::string& folder)> make;
    const char* reason;  // in the one warning
};

// Whatever stands at the file's name, start-up neither waits nor reads without
// end: defaults, one warning, and the thing is left as it was until a setting
// changes; then a regular file takes its place.
TEST_F(SettingsFileTest, SomethingOtherThanARegularFileReadsAsDefaultsAtOnce) {
    const NotAFile cases[] = {
        {"fifo", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"link to /dev/zero",
         [](const std::string& p, const std::string&) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"folder", [](const std::string& p, const std::string&) { fs::create_directory(p); },
         "a folder"},
        {"link loop", [](const std::string& p, const std::string&) { fs::create_symlink(p, p); },
         "symbolic links"},
        {"sparse 2 GB file",
         [](const std::string& p, const std::string&) {
             std::ofstream(p).close();
             fs::resize_file(p, 2ull << 30);
         },
         "larger than"},
        {"100 million line ends, sparse",
         [](const std::string& p, const std::string&) {
             std::ofstream(p).close();
             fs::resize_file(p, 100000000);
         },
         "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path_);
        c.make(path_, folder_);
        struct stat before;
        ASSERT_EQ(::lstat(path_.c_str(), &before), 0);
        warnings.clear();
        tt::resetWarnings();
        reloadSettings();
        EXPECT_EQ(tt::UserDefault::instance().getIntegerForKey("KEY_AD_COUNT", 4), 4);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        struct stat after;
        ASSERT_EQ(::lstat(path_.c_str(), &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino) << "left as it was";
        if (S_ISDIR(after.st_mode)) continue;  // a folder cannot be replaced by a rename
        tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", 1);
        ASSERT_EQ(::lstat(path_.c_str(), &after), 0);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        reloadSettings();
        EXPECT_EQ(tt::UserDefault::instance().getIntegerForKey("KEY_AD_COUNT", 4), 1);
    }
}

// A link planted at any name a writer might use is never written through.
TEST_F(SettingsFileTest, PlantedLinksAreNeverWrittenThrough) {
    const fs::path victim = fs::path(folder_) / "victim.txt";
    std::ofstream(victim) << "precious";
    for (const char* name : {"settings.txt.tmp", ".settings.txt.tmp", "settings.txt.part"})
        fs::create_symlink(victim, fs::path(folder_) / name);
    tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", 3);
    EXPECT_EQ(test_support::readFileBytes(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(path_));
    // The file's own name as a link: the write replaces the link, not its target.
    fs::remove(path_);
    fs::create_symlink(victim, path_);
    tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", 5);
    EXPECT_EQ(test_support::readFileBytes(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(path_));
    reloadSettings();
    EXPECT_EQ(tt::UserDefault::instance().getIntegerForKey("KEY_AD_COUNT", 4), 5);
}

TEST_F(SettingsFileTest, WritingAFileThroughATemporaryNameIsExclusiveAndComplete) {
    const fs::path target = fs::path(folder_) / "shot.png";
    const fs::path victim = fs::path(folder_) / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, fs::path(folder_) / "shot.png.part");
    std::string error;
    ASSERT_TRUE(tt::writeFileAtomically(target.string(), std::string("\x89PNG\0data", 9), error))
        << error;
    EXPECT_EQ(test_support::readFileBytes(target), std::string("\x89PNG\0data", 9));
    EXPECT_EQ(test_support::readFileBytes(victim), "precious");
    // Only the target and what was there before: no temporary file left.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3);
    EXPECT_FALSE(tt::writeFileAtomically((fs::path(folder_) / "no/such/folder/x").string(), "x",
                                         error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST_F(SettingsFileTest, ReadingIsBoundedAndOnlyOfRegularFiles) {
    const fs::path small = fs::path(folder_) / "small";
    std::ofstream(small) << std::string(100, 'a');
    struct Case {
        std::string path;
        size_t limit;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {small.string(), 100, true, ""},
        {small.string(), 99, false, "larger than 99 bytes"},
        {folder_, 1000, false, "a folder"},
        {"/dev/zero", 1000, false, "not a regular file"},
        {(fs::path(folder_) / "missing").string(), 1000, false, "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
        std::string bytes, error;
        EXPECT_EQ(tt::readSmallRegularFile(c.path, c.limit, bytes, error), c.ok);
        if (c.ok) EXPECT_EQ(bytes.size(), 100u);
        else EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The reason names what is wrong: garbage is not "truncated"; a huge file is
// refused on its size before its lines are looked at.
TEST_F(SettingsFileTest, RefusedTextsSayWhatIsWrong) {
    const std::string good = goodFile();
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"\x01\xff garbage", "line 1: not a settings file"},
        {std::string(5000, '\n'), "line 1: not a settings file"},
        {std::string(tt::kLargestSettingsFile + 1, '\n'), "larger than"},
        {good.substr(0, 10), "truncated (in the first line)"},
        {good.substr(0, good.size() - 1), "truncated (no final line end)"},
        {good.substr(0, good.rfind("checksum")), "truncated (no checksum line)"},
        {"tumbletot-settings 1\n", "truncated (no checksum line)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        tt::UserDefault::Table table;
        std::string error;
        EXPECT_FALSE(tt::UserDefault::parse(c.text, table, error));
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
    }
}

// A number stored under a switch's key (or the other way round) is ignored with
// one warning, not silently.
TEST_F(SettingsFileTest, AValueOfTheOtherTypeWarnsOnce) {
    auto& settings = tt::UserDefault::instance();
    settings.setIntegerForKey("effect_sound_key", 1);
    settings.setBoolForKey("KEY_AD_COUNT", true);
    warnings.clear();
    EXPECT_TRUE(settings.getBoolForKey("effect_sound_key", true));
    EXPECT_TRUE(settings.getBoolForKey("effect_sound_key", true));
    EXPECT_EQ(settings.getIntegerForKey("KEY_AD_COUNT", 4), 4);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("effect_sound_key is a number, not a switch"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("KEY_AD_COUNT is a switch, not a number"), std::string::npos)
        << warnings[1];
}

// Two copies of the game saving at the same time: every read in between, and the
// file at the end, is one writer's whole file.
TEST_F(SettingsFileTest, TwoWritersAtOnceNeverLeaveAnIncompleteFile) {
    goodFile();
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            tt::setWarningListener([](const std::string&, const std::string&) {});
            auto& settings = tt::UserDefault::instance();
            settings.setDataFolder(folder_);
            for (int i = 0; i < 150; ++i) {
                settings.setIntegerForKey("writer", w);
                settings.setIntegerForKey("count", i);
            }
            _exit(0);
        }
    }
    int reads = 0, refused = 0;
    std::string firstError;
    auto stillWriting = [&] {
        for (pid_t pid : writers)
            if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
        return false;
    };
    do {
        tt::UserDefault::Table table;
        std::string error;
        ++reads;
        if (!tt::UserDefault::parse(test_support::readFileBytes(path_), table, error)) {
            if (firstError.empty()) firstError = error;
            ++refused;
        }
    } while (stillWriting());
    for (pid_t pid : writers) ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(refused, 0) << "of " << reads << " reads; first: " << firstError;
    tt::UserDefault::Table table;
    std::string error;
    ASSERT_TRUE(tt::UserDefault::parse(test_support::readFileBytes(path_), table, error)) << error;
    EXPECT_EQ(table["count"].number, 149);
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename(), "settings.txt") << "left behind";
}

}  // namespace

// The browser copies the data folder to its storage after each write it is told
// of: every write that reached the file counts, one that could not be made does not.
TEST_F(SettingsFileTest, OnlyWritesThatReachTheFileAreCounted) {
    tt::UserDefault& settings = tt::UserDefault::instance();
    const unsigned long before = settings.writeCount();
    settings.setIntegerForKey("KEY_AD_COUNT", 1);
    settings.setBoolForKey("KEY_SOUND", false);
    EXPECT_EQ(settings.writeCount(), before + 2);
    EXPECT_EQ(settings.getIntegerForKey("KEY_AD_COUNT", 0), 1);

    std::ofstream(fs::path(folder_) / "in-the-way") << "a file where a folder would go";
    settings.setDataFolder((fs::path(folder_) / "in-the-way" / "data").string());
    const unsigned long unwritable = settings.writeCount();
    settings.setIntegerForKey("KEY_AD_COUNT", 2);
    EXPECT_EQ(settings.writeCount(), unwritable);
}
