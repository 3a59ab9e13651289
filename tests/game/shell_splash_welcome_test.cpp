// The splash hands over to the home menu after exactly 3 s; the welcome scene
// floats its play button, leads back to a fresh home menu and ends the app.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture_content.h"
#include "shell/home_layer.h"
#include "shell/splash_scene.h"
#include "shell/welcome_sceen.h"

namespace scene_test {
namespace {

// Steps the splash and welcome scenes through time and checks what they show, play and ask of the
// host, and which scene follows. Each fixture writes the content first and then starts its scene,
// because the scene is built from it. Tests move the clock with advance() and frames() at 60
// frames a second, so exact hand-over frames can be checked. Positions are fractions of the
// 768x1024 window.
constexpr float W = 768, H = 1024;

class SplashTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        writeUiContent();
        // No frame is run here, so splash tests start at time zero; the welcome fixture below runs
        // one.
        runScene(SplashScene::createScene());
    }
};

TEST_F(SplashTest, TheHomeMenuReplacesTheSplashOnTheFrameAtThreeSeconds) {
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{"Splash Screen"});
    EXPECT_TRUE(trace->audioOps().empty()) << "the splash plays nothing";
    EXPECT_EQ(hostCount("showAdBanner"), 0);
    // Stops after 179 frames, the last moment the splash may still be running.
    advance(3.0 - 1.0 / 60);
    EXPECT_EQ(runningLayerName(), "SplashScene");
    frames(1);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_NEAR(now(), 3.0, 1e-4) << "frame 180";
    EXPECT_TRUE(trace->hasLog("before home"));
}

TEST_F(SplashTest, TheLoadingBarFillsFromItsLeftEdgeInThreeSeconds) {
    auto* splash = runningLayer<SplashScene>();
    ASSERT_NE(splash, nullptr);
    tt::ProgressTimer* bar = splash->loadingBar.get();
    // With the bar inside its back, and both position and anchor at (0, 0), the lower-left corners
    // of the two coincide.
    EXPECT_EQ(bar->getParent(), splash->barBack.get());
    EXPECT_EQ(bar->getPosition(), tt::Vec2(0, 0));
    EXPECT_EQ(bar->getAnchorPoint(), tt::Vec2(0, 0));
    advance(1.5);
    EXPECT_NEAR(bar->getPercentage(), 50, 1.0);
    // One frame short of three seconds, as the splash and its bar are replaced on the next. The
    // bar then stands at 179/180, about 99.4 percent, which the tolerance of 1 allows.
    advance(1.5 - 1.0 / 60);
    EXPECT_NEAR(bar->getPercentage(), 100, 1.0);
    const tt::Vec2 back = splash->barBack->getPosition();
    EXPECT_FLOAT_EQ(back.x, 0.5f * W);
    EXPECT_FLOAT_EQ(back.y, 0.25f * H);
}

TEST_F(SplashTest, BackAndTouchesDuringTheSplashChangeNothing) {
    advance(1.0);
    back();
    tap(384, 512);
    EXPECT_EQ(runningLayerName(), "SplashScene");
    // Together with the first second this reaches the three-second mark, so the hand-over must
    // still come despite the key and the touch.
    advance(2.0);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    EXPECT_EQ(hostCount("showInterstitialAd"), 0);
}

class WelcomeTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        writeUiContent();
        runScene(WelcomeSceen::createScene());
        frames(1);
        welcome = runningLayer<WelcomeSceen>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use this
        // pointer without checking it.
        ASSERT_NE(welcome, nullptr);
    }
    WelcomeSceen* welcome = nullptr;
};

TEST_F(WelcomeTest, PlaysTheMusicAsksForTheBannerAndSendsNoScreenName) {
    EXPECT_TRUE(trace->screenNames().empty());
    EXPECT_EQ(hostCount("showAdBanner"), 1);
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"stopAll", "play welcome.mp3"}));
    EXPECT_NEAR(worldCentre(welcome->facebookButton.get()).x, 0.7f * W, 0.01);
    EXPECT_NEAR(worldCentre(welcome->googleButton.get()).x, 0.8f * W, 0.01);
    EXPECT_NEAR(worldCentre(welcome->googleButton.get()).y, 0.95f * H, 0.01);
    // The other-games button is made but never shown.
    EXPECT_EQ(welcome->otherGamesButton->getParent(), nullptr);
}

TEST_F(WelcomeTest, ThePlayButtonFloatsUpInFiveSecondsAndDownInThree) {
    const auto y = [&] { return welcome->playButton->getPositionY(); };
    EXPECT_NEAR(y(), 0.3f * H, 1.0);
    // SetUp has already run one frame, so one is taken off to land on five seconds. The button
    // goes from 307.2 to 358.4, down to 256 three seconds later, then back to 358.4 after another
    // five.
    advance(5.0 - 1.0 / 60);
    EXPECT_NEAR(y(), 0.35f * H, 0.5);
    advance(3.0);
    EXPECT_NEAR(y(), 0.25f * H, 0.5);
    advance(5.0);
    EXPECT_NEAR(y(), 0.35f * H, 0.5);
}

TEST_F(WelcomeTest, PlayOpensAFreshHomeMenuScrolledToTheTop) {
    press(welcome->playButton.get());
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    auto* home = runningLayer<HomeLayer>();
    ASSERT_NE(home, nullptr);
    // The offset is negative when the list shows its top: 972.8 - 2846.72 = -1873.92.
    EXPECT_NEAR(home->iconList->getContentOffset().y, 0.95f * H - 2.78f * H, 0.01);
}

struct WelcomeLinkCase {
    const char* name;
    tt::Ptr<CustomMenuItemImage> WelcomeSceen::*button;
    const char* hostMethod;
};

class WelcomeLink : public WelcomeTest, public ::testing::WithParamInterface<WelcomeLinkCase> {};

TEST_P(WelcomeLink, TheSocialButtonsHandOverToTheHostAndStay) {
    // Removes the calls made while the scene opened, so the count covers the press alone.
    host.clear();
    press((welcome->*GetParam().button).get());
    EXPECT_EQ(hostCount(GetParam().hostMethod), 1);
    EXPECT_EQ(runningLayerName(), "WelcomeSceen");
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, WelcomeLink,
    ::testing::Values(WelcomeLinkCase{"google", &WelcomeSceen::googleButton, "openGooglePlusLink"},
                      WelcomeLinkCase{"facebook", &WelcomeSceen::facebookButton, "openFacebookLikePage"}),
    [](const ::testing::TestParamInfo<WelcomeLinkCase>& info) { return std::string(info.param.name); });

TEST_F(WelcomeTest, BackEndsTheAppAtOnceWithoutAnInterstitial) {
    back();
    // Checked straight after back(), with no further frame run by the test.
    EXPECT_TRUE(tt::Director::getInstance()->hasEnded());
    EXPECT_EQ(hostCount("showInterstitialAd"), 0);
    EXPECT_TRUE(trace->hasLog("pause Layer Back press"));
}

TEST_F(WelcomeTest, AnotherKeyResumesTheSoundAndStays) {
    trace->clear();
    key(82);
    frames(1);
    EXPECT_FALSE(tt::Director::getInstance()->hasEnded());
    EXPECT_EQ(runningLayerName(), "WelcomeSceen");
    // Exactly two resumes are expected for one key press. The trace was cleared first, so the
    // opening stopAll and play do not appear.
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"resumeAll", "resumeAll"}));
}

}  // namespace
}  // namespace scene_test
