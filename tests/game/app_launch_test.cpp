// LearningApp: start-up entry, launch steps, and the background / foreground
// handlers with the interstitial re-arm.
#include <gtest/gtest.h>

#include "app/learning_app.h"
#include "game_fixture.h"

namespace {

class LaunchTest : public tt_test::GameFixture {
protected:
    // The application goes before the fixture's own teardown. A test may have called shutDown
    // already, so a second call has to do no harm.
    void TearDown() override {
        app::shutDown();
        GameFixture::TearDown();
    }
    // Starts the application and runs its launch steps. The pointer is good until the next startUp
    // or shutDown. EXPECT stands here because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    LearningApp* launch() {
        app::startUp(nullptr);
        LearningApp* application = app::application();
        EXPECT_NE(application, nullptr);
        EXPECT_TRUE(application->run());
        return application;
    }
    tt::Director* director() const { return tt::Director::getInstance(); }
};

// After each step app::application() and tt::Application::getInstance() must agree. If an outgoing
// application cleared the shared instance after its successor had set it, the second comparison
// would fail.
TEST_F(LaunchTest, StartUpMakesOneApplicationAndReplacesAnEarlierOne) {
    app::startUp(nullptr);
    LearningApp* first = app::application();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tt::Application::getInstance(), first);
    app::startUp(nullptr);
    LearningApp* second = app::application();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(tt::Application::getInstance(), second);
    app::shutDown();
    EXPECT_EQ(app::application(), nullptr);
    EXPECT_EQ(tt::Application::getInstance(), nullptr);
}

TEST_F(LaunchTest, AsksForTheSurfaceAttributes) {
    // The attributes are static and outlive a test, so they are zeroed first: the values found
    // below must have been set after this line.
    tt::Application::setSurfaceAttributes({0, 0, 0, 0, 0, 0});
    app::startUp(nullptr);
    app::application()->initSurfaceAttributes();
    auto attrs = tt::Application::getSurfaceAttributes();
    EXPECT_EQ((std::vector<int>{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits,
                                attrs.depthBits, attrs.stencilBits}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

TEST_F(LaunchTest, LaunchStepsInOrder) {
    // A path set beforehand shows, in the last check of this test, that the launch replaces the
    // search list and does not add to it.
    tt::FileUtils::instance().setSearchPaths({"left over"});
    launch();
    EXPECT_EQ(trace->logLines(),
              (std::vector<std::string>{"tumbletot native start-up", "after revmob delegate",
                                        "after revmob delegat001"}));
    // Compact list of the launch's events, in order.
    std::vector<std::string> order;
    // Log lines, host calls, scene changes and application states go into one list, because their
    // order relative to each other matters: the screen name is reported between the two "after
    // revmob" lines, which logLines() alone cannot show. Events of other kinds are left out.
    for (const auto& event : trace->events()) {
        std::string ev = event.get("ev")->text;
        if (ev == "log") order.push_back(event.get("text")->text);
        else if (ev == "host") order.push_back(event.get("method")->text);
        else if (ev == "scene") order.push_back("scene " + event.get("name")->text);
        else if (ev == "app") order.push_back("app " + event.get("state")->text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"tumbletot native start-up", "app launch",
                                               "after revmob delegate", "changeScreenName",
                                               "after revmob delegat001", "scene SplashScene"}));
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{"Splash Screen"});
    ASSERT_NE(runningScene(), nullptr);
    EXPECT_EQ(runningScene()->layerClassName(), "SplashScene");

    // The expected value is a float widened to double. The comparison is exact, so 1.0 / 60 worked
    // out in double would not equal it.
    EXPECT_EQ(director()->getAnimationInterval(), static_cast<double>(0.016666668f));
    EXPECT_EQ(director()->getWinSize(), tt::Size(768, 1024));
    EXPECT_EQ(tt::FileUtils::instance().searchPaths(), catalogue::resourceFolders());
}

TEST_F(LaunchTest, TheTwentyNineFoldersAsWritten) {
    launch();
    const auto& paths = tt::FileUtils::instance().searchPaths();
    ASSERT_EQ(paths.size(), 29u);
    // Positions count from 1, hence the - 1 below: {25, "sound"} is paths[24].
    const std::pair<int, const char*> spotChecks[] = {
        {1, "fonts"},           {2, "setting"},      {3, "img/themes"},   {7, "img/vechical"},
        {9, "img/body part"},   {11, "img/calander"}, {15, "sound/alphabet"},
        {21, "sound/body part"}, {25, "sound"},      {26, "sound/good job"},
        {27, "sound/bad job"},  {29, "sound/flower"}};
    for (const auto& check : spotChecks) EXPECT_EQ(paths[check.first - 1], check.second);
    for (const auto& folder : paths) {
        EXPECT_NE(folder.back(), '/') << folder;
        EXPECT_NE(folder.front(), '/') << folder;
    }
}

TEST_F(LaunchTest, LookupOrderDecidesBetweenTwoFoldersAfterLaunch) {
    touchContent("sound/good job/good_1.mp3");
    touchContent("sound/good_1.mp3");      // "sound" comes before "sound/good job"
    touchContent("img/body part/eye.png");
    touchContent("eye.png");                // the root comes last
    launch();
    auto& files = tt::FileUtils::instance();
    // "sound" is folder 25 and "sound/good job" folder 26, so the file in the earlier one is found
    // although both exist.
    EXPECT_EQ(files.fullPathForFilename("good_1.mp3"), contentDir() + "/sound/good_1.mp3");
    EXPECT_EQ(files.fullPathForFilename("eye.png"), contentDir() + "/img/body part/eye.png");
}

TEST_F(LaunchTest, AnExistingViewIsKeptAndGetsTheDesignResolution) {
    // The ratios to the 768 x 1024 design are 1080 / 768 = 1.41 and 1920 / 1024 = 1.875; the
    // larger one becomes the scale.
    auto view = tt::make<tt::View>("platform view", tt::Size(1080, 1920));
    director()->setView(view);
    launch();
    EXPECT_EQ(director()->getView(), view.get());
    EXPECT_EQ(view->getTitle(), "platform view");
    EXPECT_EQ(view->getDesignResolutionSize(), tt::Size(768, 1024));
    // No border: scaled by the larger ratio (1920 / 1024), the width cropped equally.
    EXPECT_FLOAT_EQ(view->getScale(), 1920.0f / 1024.0f);
    // 1080 / 1.875 = 576 design units of the 768 stay visible, so the visible area starts at (768
    // - 576) / 2 = 96.
    EXPECT_FLOAT_EQ(view->getVisibleSize().width, 1080.0f / (1920.0f / 1024.0f));
    EXPECT_FLOAT_EQ(view->getVisibleSize().height, 1024.0f);
    EXPECT_FLOAT_EQ(view->getVisibleOrigin().x, (768.0f - view->getVisibleSize().width) / 2);
}

TEST_F(LaunchTest, WithoutAViewOneIsMadeWithTheGameTitle) {
    // With no view set, the launch has to ask the factory for one.
    director()->setView(nullptr);
    std::string askedTitle;
    tt::View::setFactory([&askedTitle](const std::string& title) {
        askedTitle = title;
        // The ratios are 1536 / 768 = 2 and 1024 / 1024 = 1. Here the smaller one is the scale,
        // unlike in the portrait case above, so nothing of the design area is cropped.
        return tt::make<tt::View>(title, tt::Size(1536, 1024));  // wider than 3:4
    });
    launch();
    // The factory is static and its lambda refers to the local askedTitle, so it must be removed
    // before this test returns.
    tt::View::setFactory(nullptr);
    EXPECT_EQ(askedTitle, "Tumbletot");
    ASSERT_NE(director()->getView(), nullptr);
    EXPECT_EQ(director()->getView()->getTitle(), "Tumbletot");
    // Wider than high: the whole design area at the height's scale, between side bands.
    EXPECT_FLOAT_EQ(director()->getView()->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(director()->getVisibleSize().width, 768.0f);
    EXPECT_FLOAT_EQ(director()->getVisibleSize().height, 1024.0f);
}

TEST_F(LaunchTest, AdvertisingPluginIsInitialisedOnceFirst) {
    std::vector<std::string> seen;
    LearningApp::setAdvertisingPluginInit([&] { seen.push_back("plugin"); });
    // The listener sees the raw trace line. The escaped quote in the search text ties the match to
    // the end of the logged text.
    tt::Trace::instance().addListener([&](const std::string& line) {
        if (line.find("after revmob delegate\"") != std::string::npos) seen.push_back("log");
    });
    launch();
    LearningApp::setAdvertisingPluginInit(nullptr);
    // Comparing the whole list proves both the order and that the plugin was initialised just
    // once.
    EXPECT_EQ(seen, (std::vector<std::string>{"plugin", "log"}));
}

TEST_F(LaunchTest, BackgroundStopsDrawingOnlyAndForegroundReArmsTheCounter) {
    touchContent("sound/welcome.mp3");
    LearningApp* application = launch();
    SoundController::playBackGroundMusic(1);
    // Drops the events of the launch and of the music's start, so that the audio and stored-value
    // checks below see only what the two handlers do.
    trace->clear();
    application->enterBackground();
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_TRUE(trace->audioOps().empty());  // music neither paused nor stopped
    EXPECT_TRUE(audio.isPlayingFile("welcome.mp3"));
    application->enterForeground();
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_TRUE(trace->audioOps().empty());  // nor resumed
    EXPECT_TRUE(audio.isPlayingFile("welcome.mp3"));
    // The return to the foreground stores 4 once, and going to the background stores nothing under
    // this key.
    EXPECT_EQ(trace->storedValues("KEY_AD_COUNT"), std::vector<std::string>{"4"});
}

TEST_F(LaunchTest, SplashWaitsWhileInTheBackground) {
    LearningApp* application = launch();
    advance(1.0);
    application->enterBackground();
    // Were this time counted, the splash would have had 6 seconds and the home menu would be
    // showing. Only 1.0 + 2.1 = 3.1 seconds pass in the foreground.
    advance(5.0);
    EXPECT_EQ(runningScene()->layerClassName(), "SplashScene");
    application->enterForeground();
    advance(2.1);
    EXPECT_EQ(runningScene()->layerClassName(), "HomeLayer");
}

struct RearmCase {
    const char* name;
    int storedBefore;  // -1: fresh installation
    bool viaForeground;
};

// Inherits the launch helper and the shutdown in TearDown, and adds the case as a parameter.
class InterstitialRearmTest : public LaunchTest,
                              public ::testing::WithParamInterface<RearmCase> {};

// Whatever the counter held, the first request after a return from the
// background, or after a fresh installation, reaches the host.
TEST_P(InterstitialRearmTest, NextRequestShowsAnAdvertisement) {
    LearningApp* application = launch();
    // Written after the launch, so that nothing done at start-up can overwrite it. For -1 nothing
    // is written and the counter stays as the launch left it.
    if (GetParam().storedBefore >= 0)
        tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", GetParam().storedBefore);
    if (GetParam().viaForeground) {
        application->enterBackground();
        application->enterForeground();
    }
    Common::showInterstitial(1);
    EXPECT_EQ(host.countOf("showInterstitialAd"), 1);
    // The count is a running total: still 1 after this call means that the second request was held
    // back, so the first one had started the rhythm anew.
    Common::showInterstitial(1);
    EXPECT_EQ(host.countOf("showInterstitialAd"), 1);
}

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores and wants each to be unique.
INSTANTIATE_TEST_SUITE_P(Rearm, InterstitialRearmTest,
                         ::testing::Values(RearmCase{"FreshInstallation", -1, false},
                                           RearmCase{"RightAfterAnInterstitial", 1, true},
                                           RearmCase{"MidRhythm", 2, true},
                                           RearmCase{"AlreadyDue", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, StoredSoundSwitchesHoldAtTheNextLaunch) {
    // Comes before the switches are set, so that they are saved in a folder from which they can be
    // read back.
    useDataFolder();
    tt::UserDefault::instance().setBoolForKey("background_sound_key", false);
    tt::UserDefault::instance().setBoolForKey("effect_sound_key", false);
    // Clears the settings held in memory, so the two switches found off after the launch must have
    // come from the file.
    tt::UserDefault::instance().reset();
    reloadSettings();
    launch();
    EXPECT_FALSE(SoundController::isBackgroundOn);
    EXPECT_FALSE(SoundController::isEffectOn);
    advance(3.1);  // the home menu asks for its music: none plays
    // Makes sure that the home menu was reached; without it, an empty list of played files could
    // just mean that the splash was still showing.
    EXPECT_EQ(runningScene()->layerClassName(), "HomeLayer");
    EXPECT_TRUE(trace->playedFiles().empty());
}

}  // namespace
