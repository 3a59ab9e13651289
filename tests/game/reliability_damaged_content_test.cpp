// Damaged content: every file the game can ask for is present but broken (each
// image cut to half its length, each sound replaced by garbage) and the font
// is missing. The game must still open every scene of the routing table, the
// autoplay, the welcome scene and the settings popup, draw what it can, and
// report each broken file once however often it is asked for, on the real
// decoders (the offscreen SDL surface and SDL_mixer on its dummy driver).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "autoplay/game_autoplay1.h"
#include "learn/learning_scene.h"
#include "sdl/mixer_audio_backend.h"
#include "sdl/software_render_device.h"
#include "catalogue/content_manifest.h"
#include "shell/home_layer.h"
#include "shell/setting_sceen.h"
#include "shell/splash_scene.h"
#include "shell/welcome_sceen.h"
#include "game_fixture.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

class DamagedContentTest : public tt_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(surface.valid()) << surface.error();
        tt::Director::getInstance()->setRenderDevice(&surface);
        tt::Director::getInstance()->setAudioBackend(&mixer);
        damageEveryFile();
    }
    void TearDown() override {
        tt::Director::getInstance()->setRenderDevice(nullptr);
        tt::Director::getInstance()->setAudioBackend(nullptr);
        GameFixture::TearDown();
    }

    void damageEveryFile() {
        uint32_t noise = 12345;
        for (const content::RequiredFile& file : content::requiredContent()) {
            const std::string relative = file.folder + "/" + file.file;
            switch (file.kind) {
                case content::Kind::Image: {
                    writeImage(relative, 48, 40);
                    const fs::path path = fs::path(contentDir()) / relative;
                    std::string bytes = test_support::readFileBytes(path);
                    ASSERT_GT(bytes.size(), 16u) << relative;
                    writeContent(relative, bytes.substr(0, bytes.size() / 2));
                    ++images_;
                    break;
                }
                case content::Kind::Sound: {
                    std::string garbage(400, '\0');
                    for (char& c : garbage) {
                        noise = noise * 1103515245u + 12345u;
                        c = static_cast<char>(noise >> 24);
                    }
                    writeContent(relative, garbage);
                    ++sounds_;
                    break;
                }
                case content::Kind::Font: ++fonts_; break;  // left out
            }
        }
    }

    template <typename T>
    T* layer() {
        tt::Scene* scene = runningScene();
        if (!scene) return nullptr;
        for (const auto& child : scene->getChildren())
            if (auto* found = dynamic_cast<T*>(child.get())) return found;
        return nullptr;
    }
    std::string sceneName() const { return runningScene() ? runningScene()->layerClassName() : ""; }

    // Taps over the whole screen, waits past every timer a scene starts with,
    // and draws a frame that must be saved.
    void playAround() {
        for (float y : {120.0f, 400.0f, 700.0f, 950.0f})
            for (float x : {100.0f, 384.0f, 650.0f}) tap(x, y);
        drag(384, 300, 384, 800);
        advance(4);
        screenshot();
    }

    std::vector<uint8_t> screenshot() {
        const std::string path = contentDir() + "/shot-" + std::to_string(shots_++) + ".png";
        std::string error;
        tt::Director::getInstance()->drawScene();
        EXPECT_TRUE(surface.saveScreenshot(path, error)) << sceneName() << ": " << error;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(surface.readPixels(rgba, w, h, error)) << error;
        return rgba;
    }

    // How often each file was named by a warning.
    std::map<std::string, int> warningsPerFile() const {
        std::map<std::string, int> counts;
        const std::regex named(contentDir() + "/[^\"]+|\"[^\"]+\"");
        for (const std::string& message : warnings) {
            std::smatch match;
            if (std::regex_search(message, match, named)) {
                std::string name = match.str();
                if (name.front() == '"') name = name.substr(1, name.size() - 2);
                ++counts[fs::path(name).filename().string()];
            }
        }
        return counts;
    }

    tt_sdl::SoftwareRenderDevice surface{192, 256};
    tt_sdl::MixerAudioBackend mixer;
    int images_ = 0, sounds_ = 0, fonts_ = 0, shots_ = 0;
};

TEST_F(DamagedContentTest, EveryScenePlaysDrawsWhatItCanAndNamesEachBrokenFileOnce) {
    ASSERT_GT(images_, 100);
    ASSERT_GT(sounds_, 100);
    ASSERT_GE(fonts_, 1);

    runScene(SplashScene::createScene());
    advance(3.5);
    ASSERT_EQ(sceneName(), "HomeLayer");
    // Not a picture shows, but the title band is a colour layer and is drawn.
    const std::vector<uint8_t> home = screenshot();
    bool anyColour = false;
    for (size_t i = 0; i + 3 < home.size(); i += 4)
        anyColour = anyColour || home[i] > 0 || home[i + 1] > 0 || home[i + 2] > 0;
    EXPECT_TRUE(anyColour) << "the home menu drew nothing at all";

    std::set<std::string> entered;
    // Twice round every activity: the second round asks for the same broken files again.
    for (int round = 0; round < 2; ++round) {
        for (const catalogue::Route& route : catalogue::homeRoutes()) {
            HomeLayer* homeLayer = layer<HomeLayer>();
            ASSERT_NE(homeLayer, nullptr) << "round " << round << ", before tag " << route.tag;
            homeLayer->themeIconClicked(route.tag);
            advance(0.5);
            const std::string name = sceneName();
            entered.insert(name);
            EXPECT_EQ(name, (route.kind == catalogue::Route::Kind::Learn ? "GameSceen" : "GameQuiz") +
                                std::to_string(route.number));
            playAround();
            if (auto* learning = layer<learn::LearningScene>()) {
                learning->autoPlayCall(nullptr);
                advance(0.5);
                EXPECT_EQ(sceneName(), "GameAutoplay1") << "from " << name;
                entered.insert(sceneName());
                playAround();
                advance(7);  // two more slides
                back();
                advance(0.5);
                EXPECT_EQ(sceneName(), name) << "the autoplay's Back";
            }
            back();
            advance(0.5);
            ASSERT_EQ(sceneName(), "HomeLayer") << "Back from " << name;
        }
        layer<HomeLayer>()->settingCall(nullptr);
        advance(0.5);
        EXPECT_TRUE(SettingSceen::isSettingShow);
        playAround();
        back();  // Back on the menu (under the popup) opens the welcome scene
        advance(0.5);
        ASSERT_EQ(sceneName(), "WelcomeSceen");
        entered.insert(sceneName());
        playAround();
        if (sceneName() == "WelcomeSceen") {
            layer<WelcomeSceen>()->playCall(nullptr);
            advance(0.5);
        }
        ASSERT_EQ(sceneName(), "HomeLayer");
    }
    EXPECT_EQ(entered.size(), catalogue::homeRoutes().size() + 2);

    const std::map<std::string, int> counts = warningsPerFile();
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << entry.first << " was reported " << entry.second << " times";
    // Each kind of damage was met and reported.
    EXPECT_EQ(counts.count("BG.png"), 1u);
    EXPECT_EQ(counts.count(catalogue::kFont), 1u);
    int brokenImages = 0, brokenSounds = 0;
    for (const std::string& message : warnings) {
        brokenImages += message.find("broken image") != std::string::npos;
        brokenSounds += message.find("cannot be played") != std::string::npos;
    }
    EXPECT_GT(brokenImages, 50);
    EXPECT_GT(brokenSounds, 10);
}

}  // namespace
