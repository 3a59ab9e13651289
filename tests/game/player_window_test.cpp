// The real window, driven by a script under a virtual X server: from the
// splash to a learning scene and back, with the window's picture checked both
// in the player's own screenshot and in one taken by an outside tool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scene_fixture_content.h"
#include "support/leak_checks.h"
#include "support/picture_file.h"
#include "support/virtual_display.h"
#include "test_paths.h"
#include "tt/json.h"

namespace fs = std::filesystem;

namespace {

// Polls every 50 ms and treats an empty file as not yet there, so a file just created does not end
// the wait.
bool waitForFile(const fs::path& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (fs::exists(path, ec) && fs::file_size(path, ec) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Waits for the child to exit; kills it after the limit. The exit code, or -1.
int waitForExit(pid_t child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG makes waitpid return 0 while the child still runs, which keeps the deadline in
        // force. A child ended by a signal gives -1, just as a timeout does.
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    // Reaps the killed child so that no zombie outlives the test.
    waitpid(child, &status, 0);
    return -1;
}

class PlayerWindowTest : public scene_test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        std::string error;
        ASSERT_TRUE(fs::exists(test_paths::kPlayer)) << "build the player first";
        if (!display.start(error, "768x1024x24")) GTEST_SKIP() << "no Xvfb: " << error;
        writeUiContent(true);
        writeThemeContent(1);
        work = fs::path(contentDir()).parent_path() / ("window-" + std::to_string(getpid()));
        fs::create_directories(work);
    }
    void TearDown() override {
        display.stop();
        std::error_code ignored;
        if (!work.empty()) fs::remove_all(work, ignored);
        SceneFixture::TearDown();
    }

    pid_t startPlayer(const std::string& script) {
        const std::string scriptPath = (work / "script.txt").string();
        std::ofstream(scriptPath) << script;
        const char* player = test_paths::kPlayer.c_str();
        pid_t child = fork();
        if (child == 0) {
            setenv("DISPLAY", display.display().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            tt_test::ignoreDriverLeaksInChild();
            if (chdir(work.c_str()) != 0) _exit(126);
            const std::string content = contentDir(), data = (work / "data").string();
            const std::string trace = (work / "trace.jsonl").string();
            execl(player, player, "--content", content.c_str(),
                  "--data", data.c_str(), "--script", scriptPath.c_str(), "--trace", trace.c_str(),
                  "--size", "768x1024", static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }

    std::vector<std::string> scenesInTrace() const {
        return tt_test::sceneNames(tt_test::readTraceFile(work / "trace.jsonl"));
    }

    tt_test::VirtualDisplay display;
    fs::path work;
};

TEST_F(PlayerWindowTest, ScriptDrivesTheWindowToALearningSceneAndBack) {
    // Icon 1 (the alphabet) is uppermost on the left; the back button is at (0.2 W, 0.95 H).
    const pid_t player = startPlayer(
        "wait 3.5\n"
        "tap 230.4 818.176\n"
        "wait 1\n"
        "screenshot learn.png\n"
        "wait 3\n"
        "tap 153.6 972.8\n"
        "wait 1\n"
        "screenshot home.png\n"
        "quit\n");
    ASSERT_GT(player, 0);

    // While the learning scene is on screen, an outside tool photographs the display.
    ASSERT_TRUE(waitForFile(work / "learn.png", std::chrono::seconds(30)))
        << "the player wrote no screenshot";
    const std::string outside = (work / "outside.png").string();
    const std::string command = "DISPLAY=" + display.display() + " import -window root '" +
                                outside + "' 2>/dev/null";
    const bool photographed = std::system(command.c_str()) == 0;

    EXPECT_EQ(waitForExit(player, std::chrono::seconds(60)), 0);
    EXPECT_EQ(scenesInTrace(),
              (std::vector<std::string>{"SplashScene", "HomeLayer", "GameSceen1", "HomeLayer"}));

    test_support::RgbaPicture own, home;
    std::string error;
    ASSERT_TRUE(test_support::readRgbaPicture((work / "learn.png").string(), own, &error)) << error;
    ASSERT_TRUE(test_support::readRgbaPicture((work / "home.png").string(), home, &error)) << error;
    ASSERT_EQ(own.width, 768);
    ASSERT_EQ(own.height, 1024);
    // The learning scene's top bar is orange (205, 106, 25 over the background).
    EXPECT_TRUE(test_support::expectColourNear(own.rgbAt(20, 20), tt::Color3B(205, 106, 25), 6));
    // The learning scene and the home menu differ where the thumbnail strip lies.
    const int stripRow = 1024 - static_cast<int>(0.1 * 1024);
    EXPECT_FALSE(test_support::colourNear(own.rgbAt(20, stripRow), home.rgbAt(20, stripRow), 0));

    if (!photographed) GTEST_SKIP() << "ImageMagick's import is not available";
    test_support::RgbaPicture photo;
    ASSERT_TRUE(test_support::readRgbaPicture(outside, photo, &error)) << error;
    ASSERT_EQ(photo.width, own.width);
    ASSERT_EQ(photo.height, own.height);
    // The window fills the virtual screen: both pictures agree on a grid of points.
    int differing = 0, sampled = 0;
    for (int y = 16; y < own.height; y += 64) {
        for (int x = 16; x < own.width; x += 64) {
            ++sampled;
            if (!test_support::colourNear(own.rgbAt(x, y), photo.rgbAt(x, y), 8)) ++differing;
        }
    }
    EXPECT_LE(differing, sampled / 50) << differing << " of " << sampled << " points differ";
}

}  // namespace
