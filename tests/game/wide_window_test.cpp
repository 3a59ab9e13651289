// The game in a window wider than high (1024x768), headless: the home menu
// whole between side bands, a tap at the alphabet icon's design position
// opening the alphabet, and its slide show turned upright to fill the window.
// And in a phone's tall window (412x915): the 9:16 part of the design area
// across the width, between bands above and below, every button on screen.
// And the player's one-finger rule: a script's second `down` is a new finger.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene_fixture_content.h"
#include "support/file_text.h"
#include "support/picture_file.h"
#include "test_paths.h"
#include "tt/json.h"

namespace scene_test {
namespace {

namespace fs = std::filesystem;

struct Shot : test_support::RgbaPicture {
    // Pixel at (x, y), top left origin.
    tt::Color3B at(int x, int y) const { return rgbAt(x, y); }
};

bool readShot(const fs::path& path, Shot& shot) {
    return test_support::readRgbaPicture(path.string(), shot);
}

::testing::AssertionResult near(tt::Color3B actual, tt::Color3B expected, int tolerance = 6) {
    return test_support::expectColourNear(actual, expected, tolerance);
}

using fixture_colour::kBackground;
using fixture_colour::kBar;

// Design point (origin lower left) to a pixel of the upright 1024x768 window:
// the design area at 0.75 from x = 224.
int uprightX(float x) { return static_cast<int>(224 + x * 0.75f); }
int uprightY(float y) { return static_cast<int>(768 - y * 0.75f); }

class WideWindowTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        writeUiContent(true);
        writeThemeContent(1);
        out = fs::path(useDataFolder()) / "wide";
        fs::create_directories(out);
        player = test_paths::kPlayer;
        ASSERT_TRUE(fs::exists(player)) << "build the player first: " << player;
    }
    // Runs the script in a window of `size` (1024x768 by default); the trace goes to trace.jsonl.
    void play(const std::string& script, const std::string& size = "1024x768") {
        std::ofstream(out / "script.txt") << script;
        const fs::path data = fs::path(useDataFolder()) / "settings";
        fs::create_directories(data);
        const std::string command = "cd '" + out.string() + "' && '" + player.string() +
                                    "' --headless --size " + size + " --content '" + contentDir() +
                                    "' --data '" + data.string() +
                                    "' --script script.txt --trace trace.jsonl 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::vector<std::string> scenes() const {
        return tt_test::sceneNames(tt_test::readTraceFile(out / "trace.jsonl"));
    }
    Shot shot(const std::string& name) {
        Shot s;
        EXPECT_TRUE(readShot(out / name, s)) << name;
        if (s.rgba.empty()) s = Shot{1024, 768, std::vector<uint8_t>(1024 * 768 * 4, 0)};
        return s;
    }
    tt::JsonValue dump(const std::string& name) {
        tt::JsonValue value;
        std::string error;
        EXPECT_TRUE(tt::parseJson(test_support::readFileBytes(out / name), value, error)) << name << error;
        return value;
    }
    fs::path out, player;
};

struct Box {
    std::string image;
    float x, y, w, h;
};

// The drawn, visible pictures' boxes (design units) outside scroll views, whose
// content runs beyond their window on purpose; the scroll views' own boxes too.
void collectBoxes(const tt::JsonValue& node, std::vector<Box>& out) {
    const tt::JsonValue* visible = node.get("visible");
    if (visible && !visible->boolean) return;
    const tt::JsonValue* box = node.get("bbox");
    const tt::JsonValue* image = node.get("image");
    const tt::JsonValue* kind = node.get("class");
    const bool scroll = kind && kind->text == "ScrollView";
    if (box && ((image && !image->text.empty()) || scroll))
        out.push_back({scroll ? "ScrollView" : image->text, static_cast<float>(box->get("x")->number),
                       static_cast<float>(box->get("y")->number), static_cast<float>(box->get("w")->number),
                       static_cast<float>(box->get("h")->number)});
    if (scroll) return;
    if (const tt::JsonValue* children = node.get("children"))
        for (const tt::JsonValue& child : children->items) collectBoxes(child, out);
}

TEST_F(WideWindowTest, TheAlphabetIconAtItsDesignPositionOpensTheAlphabetAndItsShowStandsUpright) {
    play("wait 4\n"
         "screenshot home.png\n"
         "tap 230.4 818.176\n"   // the alphabet icon, where a portrait window has it
         "wait 1\n"
         "tap 614.4 614.4\n"     // next: the second letter
         "wait 1\n"
         "screenshot strip.png\n"
         "tap 384 972.8\n"       // auto play
         "wait 4\n"
         "screenshot autoplay.png\n"
         "tap 160 120\n"         // the show's back button, by its design position
         "wait 1\n");
    EXPECT_EQ(scenes(), (std::vector<std::string>{"SplashScene", "HomeLayer", "GameSceen1", "GameAutoplay1",
                                                  "GameSceen1"}));
    {
        SCOPED_TRACE("home");
        const Shot s = shot("home.png");
        ASSERT_EQ(s.width, 1024);
        ASSERT_EQ(s.height, 768);
        EXPECT_TRUE(near(s.at(uprightX(200), uprightY(818)), fixture_colour::icon(1))) << "icon 1";
        EXPECT_TRUE(near(s.at(uprightX(570), uprightY(818)), fixture_colour::icon(2))) << "icon 2";
        EXPECT_TRUE(near(s.at(uprightX(614), uprightY(972)), kBar)) << "the settings button in its band";
        // The bands continue the background, dimmed; neither black nor the scene.
        const tt::Color3B dimmed(72, 114, 138);
        EXPECT_TRUE(near(s.at(10, 384), dimmed)) << "left band";
        EXPECT_TRUE(near(s.at(1013, 700), dimmed)) << "right band";
    }
    {
        SCOPED_TRACE("learning scene");
        const Shot s = shot("strip.png");
        EXPECT_TRUE(near(s.at(uprightX(384), uprightY(593)), fixture_colour::item(2))) << "the big picture";
        EXPECT_TRUE(near(s.at(uprightX(20), uprightY(500)), kBackground)) << "inside the design area";
    }
    {
        SCOPED_TRACE("slide show");
        const Shot s = shot("autoplay.png");
        // Turned a quarter clockwise at scale 1: design (x, y) is pixel (y, x).
        EXPECT_TRUE(near(s.at(512, 384), fixture_colour::item(2))) << "the picture in the middle";
        EXPECT_TRUE(near(s.at(120, 160), kBar)) << "back button: design (160, 120)";
        EXPECT_TRUE(near(s.at(2, 2), kBackground)) << "no bands: the show fills the window";
        EXPECT_TRUE(near(s.at(1021, 765), kBackground));
    }
}

TEST_F(WideWindowTest, AScriptsSecondDownIsAnotherFingerAndTheRestingOneTapsNothing) {
    play("wait 4\n"
         "down 230.4 818.176\n"  // a palm resting on the alphabet icon
         "wait 0.5\n"
         "down 537.6 818.176\n"  // a finger on the icon beside it
         "up 537.6 818.176\n"
         "up 230.4 818.176\n"    // the palm lifts: it was cancelled, so nothing
         "wait 1\n",
         "768x1024");
    const std::vector<std::string> seen = scenes();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "HomeLayer");
    EXPECT_EQ(seen[2], "GameQuiz1") << "the second icon opened, not the first";
    const std::string trace = test_support::readFileBytes(out / "trace.jsonl");
    EXPECT_EQ(trace.find("Game tag 1\""), std::string::npos);
    EXPECT_NE(trace.find("Game tag 2\""), std::string::npos);
}

// 412x915: the design area at 412/576 from x = -68.7, y = 91.3 (design x 96..672 on screen).
int tallX(float x) { return static_cast<int>((x - 96) * 412.0f / 576); }
int tallY(float y) { return static_cast<int>(91.28f + (1024 - y) * 412.0f / 576); }

TEST_F(WideWindowTest, ATallPhoneShowsTheNineBySixteenAreaWithEveryButtonOnScreen) {
    play("wait 4\n"
         "dump home.json\n"
         "screenshot home.png\n"
         "tap 230.4 818.176\n"  // the alphabet icon
         "wait 1\n"
         "dump alphabet.json\n"
         "tap 153.6 972.8\n"    // its back button, where every window has it
         "wait 1\n"
         "tap 614.4 972.8\n"    // the settings button
         "wait 1\n"
         "dump popup.json\n",
         "412x915");
    EXPECT_EQ(scenes(), (std::vector<std::string>{"SplashScene", "HomeLayer", "GameSceen1", "HomeLayer"}));
    for (const char* name : {"home.json", "alphabet.json", "popup.json"}) {
        SCOPED_TRACE(name);
        std::vector<Box> boxes;
        collectBoxes(dump(name), boxes);
        bool sawBack = false, sawSpeaker = false, sawSettings = false, sawTitle = false, sawClose = false;
        for (const Box& b : boxes) {
            if (b.image == "ScrollView") {
                EXPECT_NEAR(b.x, 96, 0.01) << "the icon list spans the 576 units on screen";
                EXPECT_NEAR(b.w, 576, 0.01);
                continue;
            }
            if (b.w >= 768) continue;  // a background, cropped at the sides as at 9:16
            sawBack |= b.image == "back.png";
            sawSpeaker |= b.image == "sound_on.png";
            sawSettings |= b.image == "setting.png";
            sawTitle |= b.image == "Game Name.png";
            sawClose |= b.image == ui::kCloseButton;
            EXPECT_GE(b.x, 96) << b.image;
            EXPECT_LE(b.x + b.w, 672) << b.image;
            EXPECT_LE(b.y + b.h, 1024) << b.image;
        }
        if (std::string(name) == "home.json") {
            EXPECT_TRUE(sawSettings);
            EXPECT_TRUE(sawTitle);
        } else if (std::string(name) == "popup.json") {
            EXPECT_TRUE(sawClose) << "the popup, shrunk to the screen, with its close button on it";
        } else {
            EXPECT_TRUE(sawBack);
            EXPECT_TRUE(sawSpeaker);
        }
    }
    const Shot s = shot("home.png");
    ASSERT_EQ(s.width, 412);
    ASSERT_EQ(s.height, 915);
    // The bands continue the background, dimmed; the bar and the icons lie between them.
    const tt::Color3B dimmed(72, 114, 138);
    EXPECT_TRUE(near(s.at(206, 10), dimmed)) << "top band";
    EXPECT_TRUE(near(s.at(30, 905), dimmed)) << "bottom band";
    EXPECT_TRUE(near(s.at(tallX(614), tallY(1010)), kBar)) << "the settings button's band, just below the top band";
    EXPECT_TRUE(near(s.at(tallX(200), tallY(818)), fixture_colour::icon(1))) << "icon 1";
    EXPECT_TRUE(near(s.at(tallX(570), tallY(818)), fixture_colour::icon(2))) << "icon 2";
}

}  // namespace
}  // namespace scene_test
