// The home menu: icon and list geometry, tap versus drag, routing, the
// settings button and the Back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene_fixture_content.h"
#include "shell/home_layer.h"
#include "shell/setting_sceen.h"

namespace scene_test {
namespace {

// Drives the real home menu through simulated touches, wheel steps and keys, then reads the
// outcome from the running layer's name, the recorded log and audio operations, and the counted
// host calls. The fixture writes the pictures and sounds, opens the menu and keeps a pointer to
// its layer, which the helpers use to find icons and popups. That pointer belongs to the scene
// opened in SetUp, so once a tap or Back has switched scenes the tests ask only for the running
// layer's name. Coordinates are design units with the origin at the lower left, and expected
// positions are fractions of these two sizes.
constexpr float W = 768, H = 1024;

class HomeTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The flag is static and outlives a scene, so it is reset before the menu is built and
        // again after teardown; a popup left open by one test would otherwise affect the next.
        SettingSceen::isSettingShow = false;
        writeUiContent();
        // The routing tests open scenes of many themes, so the content has to exist before any
        // icon is tapped.
        for (int theme = 1; theme <= 12; ++theme) writeThemeContent(theme);
        runScene(HomeLayer::createScene());
        frames(1);
        home = runningLayer<HomeLayer>();
        // A fatal failure in SetUp makes the test body be skipped, so the tests can use home
        // without checking it.
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override {
        SceneFixture::TearDown();
        SettingSceen::isSettingShow = false;
    }

    // Icons are children of the list's inner container, so their positions are relative to the
    // scrolled content and not to the screen.
    tt::Node* icon(int tag) const { return home->iconList->getContainer()->getChildByTag(tag); }
    // Scrolls the list so that the icon sits in the middle of the list's window.
    void bringIntoView(int tag) {
        const float middle = 0.5f * home->iconList->getViewSize().height;
        // For icon 1 the offset is 419.84 - 2611.2 = -2191.36, which puts it at 80.896 + 419.84 =
        // 500.736 on the screen. Passing false skips the animation, so a position read straight
        // afterwards is already final.
        home->iconList->setContentOffset(tt::Vec2(0, middle - icon(tag)->getPositionY()), false);
    }
    // Looks at direct children of the layer only, and counts them so that a doubled popup is
    // noticed.
    int popupCount() const {
        int count = 0;
        for (const auto& child : home->getChildren())
            if (dynamic_cast<SettingSceen*>(child.get())) ++count;
        return count;
    }
    // Gives the first popup found, or null when none is open.
    SettingSceen* popup() const {
        for (const auto& child : home->getChildren())
            if (auto* p = dynamic_cast<SettingSceen*>(child.get())) return p;
        return nullptr;
    }

    HomeLayer* home = nullptr;
};

TEST_F(HomeTest, BuildReportsTheScreenStartsTheMusicTwiceAndAsksForTheBanner) {
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{"new home screen "});
    const auto ops = trace->audioOps();
    const std::vector<std::string> expected = {"stopAll", "play welcome.mp3", "stopAll",
                                               "play welcome.mp3"};
    // The whole list is compared, so an extra, missing or reordered operation fails.
    EXPECT_EQ(ops, expected);
    EXPECT_EQ(hostCount("showAdBanner"), 1);
}

TEST_F(HomeTest, IconsFormTwoColumnsOfElevenRowsAndTheListOpensOnTheTopRows) {
    const tt::Size view = home->iconList->getViewSize();
    EXPECT_FLOAT_EQ(view.width, W);
    EXPECT_FLOAT_EQ(view.height, 0.82f * H);
    EXPECT_FLOAT_EQ(home->iconList->getPositionX(), 0);
    EXPECT_FLOAT_EQ(home->iconList->getPositionY(), 0.079f * H);
    const float top = 2.78f * H;
    EXPECT_NEAR(home->iconList->getContentSize().height, 0.95f * top, 0.01);
    // In numbers 972.8 - 2846.72 = -1873.92: the content is moved down so that its upper end shows
    // first.
    EXPECT_NEAR(home->iconList->getContentOffset().y, 0.95f * H - top, 0.01);

    for (int tag = 1; tag <= 22; ++tag) {
        tt::Node* node = icon(tag);
        ASSERT_NE(node, nullptr) << "icon " << tag;
        // Rows are counted from the bottom, since y grows upwards. Tag 22 gives 0, the lowest row
        // on the right; tag 1 gives 21, which is odd and so on the left, in row 10 at 0.25 + 2.3 =
        // 2.55 H.
        const int i = 22 - tag;
        EXPECT_FLOAT_EQ(node->getPositionX(), (i % 2 == 0 ? 0.7f : 0.3f) * W) << "icon " << tag;
        EXPECT_NEAR(node->getPositionY(), (0.25f + (i / 2) * 0.23f) * H, 0.01) << "icon " << tag;
        EXPECT_FLOAT_EQ(node->getScale(), 1.5f);
    }
    // Icon 1, top left: 0.079 H + (0.95 H - 2.78 H) + 2.55 H.
    const tt::Vec2 first = icon(1)->convertToWorldSpace(tt::Vec2(60, 50));
    // The local point (60, 50) lands exactly on the icon's position, so the scale of 1.5 does not
    // shift it. The sum for y is 80.896 - 1873.92 + 2611.2.
    EXPECT_NEAR(first.x, 230.4, 0.01);
    EXPECT_NEAR(first.y, 818.176, 0.01);
}

// A touch that starts on icon 1 and takes this path before it ends.
struct TouchPathCase {
    const char* name;
    std::vector<tt::Vec2> moves;  // offsets from the start, in order
    bool opens;
};

class HomeTapOrDrag : public HomeTest, public ::testing::WithParamInterface<TouchPathCase> {};

// One percent of 768 is 7.68 units, measured as a straight distance: (-4, 5) is 6.4 away and still
// a tap, (6, 6) is 8.49 away and not. The farthest point counts, so a finger that goes 20 units
// out and returns to its start opens nothing.
TEST_P(HomeTapOrDrag, OnlyATouchThatNeverWentFartherThanOnePercentOfTheWidthOpens) {
    const tt::Vec2 start(230, 818);
    down(start.x, start.y);
    for (const tt::Vec2& offset : GetParam().moves) {
        // A frame passes before each move, so the path is delivered as separate steps over time.
        frames(1);
        move(start.x + offset.x, start.y + offset.y);
    }
    frames(1);
    // The finger lifts where the last move left it, or at the start when there were no moves, so
    // the release adds no distance of its own.
    const tt::Vec2 last = GetParam().moves.empty() ? tt::Vec2() : GetParam().moves.back();
    up(start.x + last.x, start.y + last.y);
    frames(1);
    if (GetParam().opens) {
        EXPECT_EQ(runningLayerName(), "GameSceen1");
        const auto lines = trace->logLines();
        // A single tap writes this line twice, so the exact count also shows that the icon did not
        // fire a second time.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Game tag 1"), 2);
    } else {
        EXPECT_EQ(runningLayerName(), "HomeLayer");
        EXPECT_FALSE(trace->hasLog("Game tag 1"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HomeTapOrDrag,
    ::testing::Values(TouchPathCase{"still", {}, true},
                      TouchPathCase{"wobble_within_slop", {{3, 2}, {-4, 5}, {7.5f, 0}}, true},
                      TouchPathCase{"vertical_within_slop", {{0, 7.6f}}, true},
                      TouchPathCase{"just_beyond_slop", {{7.8f, 0}}, false},
                      TouchPathCase{"out_and_back", {{0, 20}, {0, 10}, {0, 0}}, false},
                      TouchPathCase{"diagonal_beyond", {{6, 6}}, false}),
    [](const ::testing::TestParamInfo<TouchPathCase>& info) { return std::string(info.param.name); });

TEST_F(HomeTest, ADragBetweenIconsScrollsAndOpensNothing) {
    const float before = home->iconList->getContentOffset().y;
    // x = 384 lies midway between the columns at 230.4 and 537.6. Moving the finger up raises the
    // content, so the offset grows.
    drag(384, 500, 384, 700);
    advance(1.0);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_GT(home->iconList->getContentOffset().y, before);
}

TEST_F(HomeTest, TheWheelScrollsTheMenuAndOpensNothingBehindThePopup) {
    const float before = home->iconList->getContentOffset().y;
    // Over an icon: a wheel is no tap.
    tt::Director::getInstance()->scroll(tt::Vec2(230, 818), tt::Vec2(0, 120));
    advance(1.0);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_FALSE(trace->hasLog("Game tag 1"));
    // The wheel's 120 units are added to the offset one for one, from -1873.92 to -1753.92.
    EXPECT_NEAR(home->iconList->getContentOffset().y, before + 120, 0.01);
    press(home->settingButton.get());
    ASSERT_EQ(popupCount(), 1);
    tt::Director::getInstance()->scroll(tt::Vec2(384, 500), tt::Vec2(0, 120));
    advance(1.0);
    EXPECT_NEAR(home->iconList->getContentOffset().y, before + 120, 0.01) << "the popup keeps the wheel";
}

TEST_F(HomeTest, ARestingFingerOnAnIconGivesWayToATapOnAnother) {
    // A palm rests on icon 1; a finger then taps icon 2: the frontends cancel the palm's touch.
    tt::Director::getInstance()->touchBegan(0, tt::Vec2(230, 818));
    frames(30);
    tt::Director::getInstance()->touchCancelled(0, tt::Vec2(230, 818));
    // This is the centre of icon 2, in the same row as icon 1: 0.7 W and 818.176.
    tap(537.6f, 818.176f);
    advance(1.0);
    EXPECT_FALSE(trace->hasLog("Game tag 1"));
    EXPECT_TRUE(trace->hasLog("Game tag 2"));
}

TEST_F(HomeTest, AnIconScrolledAboveTheListWindowCannotBeTapped) {
    // Icon 1 pushed up under the title band, above the top of the list's window.
    const float windowTop = 0.079f * H + 0.82f * H;
    home->iconList->setContentOffset(
        tt::Vec2(0, 960 - home->iconList->getPositionY() - icon(1)->getPositionY()), false);
    const tt::Vec2 hidden = worldCentre(icon(1));
    ASSERT_NEAR(hidden.y, 960, 0.01);
    // The window ends at 0.899 H = 920.576, so a centre at 960 is outside it. The first check
    // confirms that the scrolling really put the icon there; without it the test could pass by
    // tapping an empty place.
    ASSERT_GT(hidden.y, windowTop);
    tap(hidden.x, hidden.y);
    frames(1);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_FALSE(trace->hasLog("Game tag 1"));
}

// Every icon of the catalogue's home table opens the scene it names.
class HomeRouting : public HomeTest, public ::testing::WithParamInterface<catalogue::Route> {};

TEST_P(HomeRouting, TappingTheIconOpensItsActivityAfterStoppingTheMusic) {
    const catalogue::Route& route = GetParam();
    const std::string scene =
        (route.kind == catalogue::Route::Kind::Learn ? "GameSceen" : "GameQuiz") + std::to_string(route.number);
    bringIntoView(route.tag);
    const tt::Vec2 at = worldCentre(icon(route.tag));
    // Building the menu has already recorded stopAll and music, so the trace is emptied to make
    // the first operation below one that the tap caused.
    trace->clear();
    tap(at.x, at.y);
    frames(1);
    EXPECT_EQ(runningLayerName(), scene);
    const auto ops = trace->audioOps();
    ASSERT_FALSE(ops.empty());
    // Only the first operation is fixed, because the opened scene may add its own sounds after it.
    EXPECT_EQ(ops.front(), "stopAll");
    EXPECT_TRUE(trace->hasLog("Game tag " + std::to_string(route.tag)));
}

INSTANTIATE_TEST_SUITE_P(Table, HomeRouting, ::testing::ValuesIn(catalogue::homeRoutes()),
                         [](const ::testing::TestParamInfo<catalogue::Route>& info) {
                             return "icon" + std::to_string(info.param.tag);
                         });

TEST_F(HomeTest, ATagOutsideTheTableOnlyStopsTheMusic) {
    trace->clear();
    // There are 22 icons, so tag 23 cannot be reached by a tap and the handler is called directly.
    // The tag is logged and the music stopped even though no scene follows.
    home->themeIconClicked(23);
    frames(1);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_EQ(trace->audioOps(), std::vector<std::string>{"stopAll"});
    EXPECT_TRUE(trace->hasLog("Game tag 23"));
}

TEST_F(HomeTest, TheSettingsButtonOpensOnePopupAtATimeAndAgainAfterClosing) {
    const tt::Vec2 settings = worldCentre(home->settingButton.get());
    EXPECT_NEAR(settings.x, 0.8f * W, 0.01);
    EXPECT_NEAR(settings.y, 0.95f * H, 0.01);
    tap(settings.x, settings.y);
    advance(0.1);
    tap(settings.x, settings.y);  // second quick tap, before the first callback
    // The wait gives both taps time to take effect, so a second popup would exist by now if the
    // second tap had been accepted.
    advance(0.5);
    EXPECT_EQ(popupCount(), 1);
    EXPECT_TRUE(SettingSceen::isSettingShow);
    EXPECT_EQ(hostCount("showRectAd"), 1);

    press(popup()->closeButton.get());
    EXPECT_EQ(popupCount(), 0);
    EXPECT_FALSE(SettingSceen::isSettingShow);
    EXPECT_EQ(hostCount("hideRectAd"), 1);

    press(home->settingButton.get());
    EXPECT_EQ(popupCount(), 1);
    // Host calls add up over the test, so 2 means one more request after reopening.
    EXPECT_EQ(hostCount("showRectAd"), 2);
}

TEST_F(HomeTest, TheOpenPopupKeepsTouchesFromTheMenuBeneath) {
    press(home->settingButton.get());
    ASSERT_EQ(popupCount(), 1);
    // The offset is taken with the popup already open, and must be unchanged after a tap and a
    // drag that would both act on the bare menu.
    const float offset = home->iconList->getContentOffset().y;
    tap(230, 818);  // icon 1, under the dimmed area
    frames(1);
    drag(384, 300, 384, 600);
    advance(1.0);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_FALSE(trace->hasLog("Game tag 1"));
    EXPECT_FLOAT_EQ(home->iconList->getContentOffset().y, offset);
}

// Back on the home menu: the stored interstitial counter decides the advert.
struct BackCase {
    const char* name;
    int storedCount;  // -1: nothing stored
    bool advert;
    int countAfter;
};

class HomeBack : public HomeTest, public ::testing::WithParamInterface<BackCase> {};

// The cases trace a cycle of three: nothing stored shows the advert and stores 1, then 1 becomes 2
// and 2 becomes 3 without one, and 3 shows it again and restarts at 1. A stored 4 behaves like 3.
TEST_P(HomeBack, BackAsksForAnInterstitialThenOpensTheWelcomeScene) {
    if (GetParam().storedCount >= 0)
        tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", GetParam().storedCount);
    // Calls made while the menu was built are dropped, so the counts below belong to the Back key
    // alone.
    host.clear();
    back();
    frames(1);
    EXPECT_EQ(runningLayerName(), "WelcomeSceen");
    EXPECT_EQ(hostCount("showInterstitialAd"), GetParam().advert ? 1 : 0);
    if (GetParam().advert) {
        EXPECT_EQ(lastInterstitialArgument(), 2);
    }
    // The default of -1 tells a counter that was never written apart from a real value.
    EXPECT_EQ(tt::UserDefault::instance().getIntegerForKey("KEY_AD_COUNT", -1), GetParam().countAfter);
    EXPECT_TRUE(trace->hasLog("pause Layer Back press"));
}

INSTANTIATE_TEST_SUITE_P(Counter, HomeBack,
                         ::testing::Values(BackCase{"absent", -1, true, 1}, BackCase{"one", 1, false, 2},
                                           BackCase{"two", 2, false, 3}, BackCase{"three", 3, true, 1},
                                           BackCase{"after_foreground", 4, true, 1}),
                         [](const ::testing::TestParamInfo<BackCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(HomeTest, BackWithThePopupOpenLeadsToTheWelcomeSceneAndHidesTheRectangleAdvert) {
    press(home->settingButton.get());
    ASSERT_EQ(popupCount(), 1);
    back();
    frames(2);
    EXPECT_EQ(runningLayerName(), "WelcomeSceen");
    EXPECT_TRUE(trace->hasLog("back Call"));
    // No counter is stored in this test, which is the case that shows the advert.
    EXPECT_EQ(hostCount("showInterstitialAd"), 1);
    EXPECT_EQ(hostCount("hideRectAd"), 1);
    // The popup was not closed by its own button, yet the flag must be down, or the settings could
    // not be opened on a later visit.
    EXPECT_FALSE(SettingSceen::isSettingShow);
}

TEST_F(HomeTest, AnotherKeyResumesSoundAndStays) {
    trace->clear();
    key(82);
    frames(1);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"resumeAll", "resumeAll"}));
}

}  // namespace
}  // namespace scene_test
