// The real window, driven by a script under a virtual X server: from the
// splash to a learning scene and back, with the window's picture checked both
// in the player's own screenshot and in one taken by an outside tool.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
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
#include "support/virtual_display.h"
#include "tt/json.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool load(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return false;
        SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        if (!surface) return false;
        width = surface->w;
        height = surface->h;
        rgb.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
            std::copy(row, row + width * 3, rgb.begin() + static_cast<long>(y) * width * 3);
        }
        SDL_FreeSurface(surface);
        return true;
    }
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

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
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

class PlayerWindowTest : public scene_test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        std::string error;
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
        pid_t child = fork();
        if (child == 0) {
            setenv("DISPLAY", display.display().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            tt_test::ignoreDriverLeaksInChild();
            if (chdir(work.c_str()) != 0) _exit(126);
            const std::string content = contentDir(), data = (work / "data").string();
            const std::string trace = (work / "trace.jsonl").string();
            execl(TUMBLETOT_PLAYER_PATH, TUMBLETOT_PLAYER_PATH, "--content", content.c_str(),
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

    Picture own, home;
    ASSERT_TRUE(own.load((work / "learn.png").string()));
    ASSERT_TRUE(home.load((work / "home.png").string()));
    ASSERT_EQ(own.width, 768);
    ASSERT_EQ(own.height, 1024);
    // The learning scene's top bar is orange (205, 106, 25 over the background).
    const uint8_t* bar = own.at(20, 20);
    EXPECT_NEAR(bar[0], 205, 6);
    EXPECT_NEAR(bar[1], 106, 6);
    EXPECT_NEAR(bar[2], 25, 6);
    // The learning scene and the home menu differ where the thumbnail strip lies.
    const uint8_t* strip = own.at(20, 1024 - static_cast<int>(0.1 * 1024));
    const uint8_t* menu = home.at(20, 1024 - static_cast<int>(0.1 * 1024));
    EXPECT_TRUE(strip[0] != menu[0] || strip[1] != menu[1] || strip[2] != menu[2]);

    if (!photographed) GTEST_SKIP() << "ImageMagick's import is not available";
    Picture photo;
    ASSERT_TRUE(photo.load(outside));
    ASSERT_EQ(photo.width, own.width);
    ASSERT_EQ(photo.height, own.height);
    // The window fills the virtual screen: both pictures agree on a grid of points.
    int differing = 0, sampled = 0;
    for (int y = 16; y < own.height; y += 64) {
        for (int x = 16; x < own.width; x += 64) {
            const uint8_t* a = own.at(x, y);
            const uint8_t* b = photo.at(x, y);
            ++sampled;
            if (std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8) {
                ++differing;
            }
        }
    }
    EXPECT_LE(differing, sampled / 50) << differing << " of " << sampled << " points differ";
}

}  // namespace
