// Pictures of each kind of scene made by the player's headless renderer with
// the fixture content (tests/scripts/screens.txt), checked where it matters:
// what lies on top at chosen points. Set TUMBLETOT_SCREENS_DIR to keep them.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/item_colour.h"
#include "scene_fixture_content.h"
#include "support/picture_file.h"
#include "test_paths.h"

namespace scene_test {
namespace {

namespace fs = std::filesystem;

// Runs the player as a separate process on a script, reads back the pictures it saved and compares
// single pixels with the colours of the fixture content. Because the content pictures have known
// colours, the colour at a point tells which part lies on top there. The fixture prepares content,
// output folder and settings folder before starting the player, and the test then loads one
// picture per scene. Design points have their origin at the lower left while picture rows count
// from the top, so at() flips y: y = 0 reads row 1023 of a picture 1024 high.
struct Picture : test_support::RgbaPicture {
    // Pixel at a design point (origin lower left); the window is 768x1024 pixels.
    tt::Color3B at(float x, float y) const {
        return rgbAt(static_cast<int>(x), height - 1 - static_cast<int>(y));
    }
    // Whether any pixel of the box (design units) is within `tolerance` of the colour.
    bool anyNear(float x0, float y0, float x1, float y1, tt::Color3B c, int tolerance = 12) const {
        // Both ends of the box are included. Text needs such a search because the exact pixels its
        // strokes cover depend on the font.
        for (float y = y0; y <= y1; y += 1)
            for (float x = x0; x <= x1; x += 1)
                if (test_support::colourNear(at(x, y), c, tolerance)) return true;
        return false;
    }
};

bool readPicture(const fs::path& path, Picture& picture) {
    return test_support::readRgbaPicture(path.string(), picture);
}

::testing::AssertionResult near(tt::Color3B actual, tt::Color3B expected, int tolerance = 4) {
    return test_support::expectColourNear(actual, expected, tolerance);
}

// Colour of `top` with `alpha` over `below`.
tt::Color3B over(tt::Color3B top, int alpha, tt::Color3B below) {
    // Expects alpha from 0 to 255 and an opaque colour below. The integer division rounds down, by
    // less than one step, which the tolerance of 4 in near absorbs.
    auto mix = [&](int a, int b) { return static_cast<uint8_t>((a * alpha + b * (255 - alpha)) / 255); };
    return tt::Color3B(mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b));
}

using fixture_colour::kBackground;
using fixture_colour::kBar;
using fixture_colour::kNav;
using fixture_colour::kPopup;
using fixture_colour::kWelcomeBackground;

class ScreensTest : public SceneFixture {
protected:
    // This runs before each test of the fixture, so a further test would start the player and its
    // whole script again.
    void SetUp() override {
        SceneFixture::SetUp();
        // Passing true also writes the background picture, which is left out by default and which
        // many of the checks below compare with.
        writeUiContent(true);
        for (int theme : {1, 3, 6}) writeThemeContent(theme);
        const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        // The font may be absent on a machine; the checks that look for drawn text are then
        // skipped instead of failing.
        hasFont = fs::exists(font);
        if (hasFont) {
            fs::create_directories(fs::path(contentDir()) / "fonts");
            fs::copy_file(font, fs::path(contentDir()) / "fonts" / "Marker Felt.ttf");
        }

        const char* keep = std::getenv("TUMBLETOT_SCREENS_DIR");
        // An empty variable counts as unset, and the pictures then go to a folder inside the
        // test's data folder.
        out = keep && *keep ? fs::path(keep) : fs::path(useDataFolder()) / "screens";
        fs::create_directories(out);

        const fs::path player = test_paths::kPlayer;
        ASSERT_TRUE(fs::exists(player)) << "build the player first: " << player;
        const fs::path script = test_paths::script("screens.txt");
        const fs::path data = fs::path(useDataFolder()) / "settings";
        fs::create_directories(data);
        // The player starts inside the output folder, which is where picture() looks for the
        // results. The quotes keep paths with spaces in one piece.
        const std::string command = "cd '" + out.string() + "' && '" + player.string() +
                                    "' --headless --content '" + contentDir() + "' --data '" +
                                    data.string() + "' --script '" + script.string() + "' 2>/dev/null";
        // The player's error output is discarded, so the message prints the command, which can be
        // run by hand to see it.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    Picture picture(const std::string& name) {
        Picture p;
        EXPECT_TRUE(readPicture(out / name, p)) << name;
        // An unreadable picture has already been reported, without ending the test. A zero-filled
        // one of full size takes its place, so pixel reads stay within the data and the other
        // scenes are still checked.
        if (p.rgba.empty()) p = Picture{768, 1024, std::vector<uint8_t>(768 * 1024 * 4, 0)};
        return p;
    }
    fs::path out;
    bool hasFont = false;
};

// The blocks are independent: each loads its own picture, and its trace label names the scene in a
// failure.
TEST_F(ScreensTest, EachKindOfSceneShowsItsPartsInTheirPlacesAndOrder) {
    {
        SCOPED_TRACE("splash");
        const Picture p = picture("splash.png");
        EXPECT_EQ(p.width, 768);
        EXPECT_EQ(p.height, 1024);
        EXPECT_TRUE(near(p.at(384, 100), kBackground));
        EXPECT_TRUE(near(p.at(422, 717), tt::Color3B(30, 30, 90))) << "logo at (0.55 W, 0.7 H)";
        EXPECT_TRUE(near(p.at(384, 358), tt::Color3B(255, 255, 255))) << "loading text at 0.35 H";
        // At 1.5 s the bar (x 184..584 at 0.25 H) is filled on its left half only.
        EXPECT_TRUE(near(p.at(250, 256), tt::Color3B(250, 150, 20)));
        // Half of the 400 units ends at x = 384, so 250 lies in the filled part and 520 in the
        // empty one.
        EXPECT_TRUE(near(p.at(520, 256), tt::Color3B(60, 40, 20)));
    }
    {
        SCOPED_TRACE("home");
        const Picture p = picture("home.png");
        EXPECT_TRUE(near(p.at(20, 940), over(tt::Color3B(205, 106, 25), 250, kBackground)))
            << "title band";
        EXPECT_TRUE(near(p.at(614, 972), kBar)) << "settings button in the band";
        EXPECT_TRUE(near(p.at(200, 818), fixture_colour::icon(1))) << "icon 1 top left";
        EXPECT_TRUE(near(p.at(570, 818), fixture_colour::icon(2))) << "icon 2 top right";
        // One row down is 0.23 H: 818.176 - 235.52 = 582.656.
        EXPECT_TRUE(near(p.at(200, 583), fixture_colour::icon(3)));
        // This point is in the gap between the columns, so anything but the background would come
        // from the list itself.
        EXPECT_TRUE(near(p.at(384, 818), kBackground)) << "the list's container is transparent";
        // The fourth row is centred at y = 111.6 and its icons reach below y = 40, but the list's
        // window starts at 80.896. Without clipping, an icon's colour would show here.
        EXPECT_TRUE(near(p.at(200, 40), kBackground)) << "icons are clipped to the list's window";
    }
    {
        SCOPED_TRACE("popup");
        const Picture p = picture("popup.png");
        EXPECT_TRUE(near(p.at(384, 400), kPopup)) << "panel in the middle";
        EXPECT_TRUE(near(p.at(204, 687), kNav)) << "effects toggle shows on";
        EXPECT_TRUE(near(p.at(564, 687), kNav)) << "music toggle shows on";
        EXPECT_TRUE(near(p.at(654, 737), tt::Color3B(200, 30, 30))) << "close button";
        EXPECT_TRUE(near(p.at(384, 293), tt::Color3B(240, 200, 0))) << "rate us";
        // The popup's own full-window background picture covers the menu beneath.
        EXPECT_TRUE(near(p.at(200, 818), kBackground)) << "icon 1 hidden";
        // The home picture has the title band at this point and icon 1 at the one before, so
        // background at both proves the covering.
        EXPECT_TRUE(near(p.at(20, 940), kBackground)) << "title band hidden";
    }
    {
        SCOPED_TRACE("strip");
        const Picture p = picture("strip.png");
        const float stripY = 0.08f * 1024;
        const auto& strip = catalogue::theme(1).stripColour;
        // The strip's fourth component is its opacity, so the expected colour is a blend with the
        // background.
        EXPECT_TRUE(near(p.at(20, stripY + 10), over(tt::Color3B(strip[0], strip[1], strip[2]), strip[3], kBackground)));
        EXPECT_TRUE(near(p.at(132, stripY + 135), fixture_colour::item(1))) << "thumbnail a";
        EXPECT_TRUE(near(p.at(150, stripY + 35), fixture_colour::item(19))) << "thumbnail s";
        EXPECT_TRUE(near(p.at(570, stripY + 35), fixture_colour::item(26))) << "thumbnail z";
        EXPECT_TRUE(near(p.at(384, 593), fixture_colour::item(2))) << "the big picture shows item 2";
        // Item 2 has neighbours on both sides, so both arrows must look enabled; the info scene
        // below shows item 1 and has its previous arrow off.
        EXPECT_TRUE(near(p.at(153.6f, 614.4f), kNav)) << "previous enabled";
        EXPECT_TRUE(near(p.at(614.4f, 614.4f), kNav)) << "next enabled";
        EXPECT_TRUE(near(p.at(384, 972), tt::Color3B(240, 120, 200))) << "auto play in the top bar";
    }
    {
        SCOPED_TRACE("colour");
        const Picture p = picture("colour.png");
        const tt::Color3B yellow = catalogue::colourOf(2);  // the script shows the second colour
        EXPECT_TRUE(near(p.at(384, 500), yellow)) << "the patch";
        EXPECT_TRUE(near(p.at(384, 780), kBackground)) << "the top 100 units of the button stay empty";
        const float stripY = 0.08f * 1024;
        EXPECT_TRUE(near(p.at(202, stripY + 175), catalogue::colourOf(1))) << "first thumbnail";
        EXPECT_TRUE(near(p.at(427, stripY + 45), catalogue::colourOf(15))) << "last but one thumbnail";
        EXPECT_TRUE(near(p.at(502, stripY + 45), catalogue::colourOf(16))) << "last thumbnail";
        // The arrow is lower than in the strip scene, where it sits at 0.6 H = 614.4.
        EXPECT_TRUE(near(p.at(153.6f, 563.2f), kNav)) << "previous at 0.55 H";
        if (hasFont) {
            // The point at y = 780 above was plain background, so yellow found from 800 upwards
            // comes from the label and not from the patch.
            EXPECT_TRUE(p.anyNear(250, 800, 520, 860, yellow)) << "the label in the colour";
        }
    }
    {
        SCOPED_TRACE("info");
        const Picture p = picture("info.png");
        EXPECT_TRUE(near(p.at(384, 200), fixture_colour::info(1))) << "the first shape's info picture in the band";
        // Read close to the left edge, beside the info picture, where the band's own colour is
        // visible.
        EXPECT_TRUE(near(p.at(10, 200), tt::Color3B(253, 245, 182))) << "the band beside it";
        EXPECT_TRUE(near(p.at(384, 593), fixture_colour::item(1))) << "the big picture";
        EXPECT_TRUE(near(p.at(153.6f, 614.4f), fixture_colour::kOff)) << "previous disabled";
    }
    {
        SCOPED_TRACE("autoplay");
        const Picture p = picture("autoplay.png");
        EXPECT_TRUE(near(p.at(384, 512), fixture_colour::item(2))) << "the play button is transparent";
        // A width of 360 reaches 180 units from the centre, so 170 is still picture and 190 on the
        // next line is background.
        EXPECT_TRUE(near(p.at(384 + 170, 512), fixture_colour::item(2))) << "picture scaled to 360";
        EXPECT_TRUE(near(p.at(384 + 190, 512), kBackground));
        EXPECT_TRUE(near(p.at(160, 120), kBar)) << "back button";
    }
    {
        SCOPED_TRACE("autoplay colours");
        const Picture p = picture("autoplay_colours.png");
        const tt::Color3B yellow = catalogue::colourOf(2);
        EXPECT_TRUE(near(p.at(384, 512), yellow)) << "the swatch";
        // Half of 600 is 300, so the swatch reaches y = 812 and covers 800. Half of 360 is 180, so
        // its left edge is at x = 204 and 190 lies outside.
        EXPECT_TRUE(near(p.at(384, 800), yellow)) << "turned: 600 high";
        EXPECT_TRUE(near(p.at(190, 512), kBackground)) << "and 360 wide";
        if (hasFont) {
            // The box ends at x = 200, left of the swatch's edge at 204, so yellow in it can only
            // be the name.
            EXPECT_TRUE(p.anyNear(110, 420, 200, 600, yellow))
                << "the colour's name is drawn above the background";
        }
    }
    {
        SCOPED_TRACE("welcome");
        const Picture p = picture("welcome.png");
        EXPECT_TRUE(near(p.at(100, 500), kWelcomeBackground));
        EXPECT_TRUE(near(p.at(384, 317), kNav)) << "play button";
        // The two buttons sit at 0.7 W and 0.8 W, both at 0.95 H, and their different colours
        // would reveal a swap.
        EXPECT_TRUE(near(p.at(537.6f, 972.8f), tt::Color3B(60, 90, 200))) << "Facebook";
        EXPECT_TRUE(near(p.at(614.4f, 972.8f), tt::Color3B(200, 60, 60))) << "Google";
    }
}

}  // namespace
}  // namespace scene_test
