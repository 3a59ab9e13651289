// The slide show: its timeline, what each theme shows and says, pause and
// resume by the picture and the play button, the restart, and the way back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "autoplay/game_autoplay1.h"
#include "scene_fixture_content.h"

namespace scene_test {
namespace {

// Plays the slide show on a simulated clock and checks which picture, sound, item number and
// play-button opacity it has at given times. open() has to come first: it writes the content,
// notes the start time, runs the scene and keeps a pointer to the layer. The tests then move time
// with advance() or frames(), tap the picture or the play button, and read either the layer's
// fields or the trace. Sound times are counted from the noted start, so they can be compared with
// the three-second step directly.
constexpr float W = 768, H = 1024;
// Stopping one frame short of a moment and then running one more frame shows that a change falls
// on that exact frame.
constexpr double kFrame = 1.0 / 60;

class AutoplayTest : public SceneFixture {
protected:
    // The files have to exist before the scene is created, because the first item is shown and
    // spoken while the show is built. The start time is taken just before that, so the first sound
    // lies at about 0 s. A failed ASSERT leaves only this helper, not the calling test.
    void open(int theme) {
        writeUiContent();
        writeThemeContent(theme);
        start = now();
        runScene(GameAutoplay1::createScene(theme));
        show = runningLayer<GameAutoplay1>();
        ASSERT_NE(show, nullptr);
    }
    // Without a normal image this gives an empty string, so a comparison fails with a readable
    // message instead of reading through a null pointer.
    std::string picture() const {
        tt::Sprite* normal = show->pictureButton->getNormalImage();
        return normal ? normal->getFileName() : "";
    }
    // Seconds since the show was built at which each sound started.
    std::vector<std::pair<double, std::string>> soundTimes() const {
        std::vector<std::pair<double, std::string>> out;
        for (const auto& event : trace->events("audio"))
            if (event.get("op")->text == "play")
                out.emplace_back(event.get("t")->number - start, event.get("file")->text);
        return out;
    }
    // Off the play button, which covers the middle of the picture.
    void tapPicture() {
        // The centre is asked for on each tap in world coordinates, so the point follows the
        // button's real place and does not depend on its rotation or parent.
        const tt::Vec2 centre = worldCentre(show->pictureButton.get());
        tap(centre.x + 130, centre.y);
    }
    void tapPlay() {
        const tt::Vec2 centre = worldCentre(show->playButton.get());
        tap(centre.x, centre.y);
    }
    double start = 0;
    // Borrowed from the running scene. Once a test has left the show it asks for the running
    // layer's name and no longer reads this pointer.
    GameAutoplay1* show = nullptr;
};

TEST_F(AutoplayTest, DaysShowAnItemEveryThreeSecondsThenFadeInThePlayButton) {
    open(10);
    EXPECT_EQ(picture(), "day_1.png");
    // Thirty seconds would hold ten steps, but the theme has seven items, so seven sounds and a
    // final index of 7 show that the steps stop moving on at the end.
    advance(30.0);
    const std::vector<std::string> days = {"sun.mp3", "mon.mp3", "tue.mp3", "wed.mp3",
                                           "thu.mp3", "fri.mp3", "sat.mp3"};
    const auto times = soundTimes();
    ASSERT_EQ(times.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        // Item i, counted from 0, starts at 3 * i seconds: "wed.mp3" is number 3 and starts at 9
        // s. The tolerance is far below one frame of about 0.0167 s, so a sound one frame late
        // fails.
        EXPECT_NEAR(times[i].first, 3.0 * i, 1e-4) << days[i];
        EXPECT_EQ(times[i].second, days[i]);
    }
    EXPECT_EQ(picture(), "day_7.png");
    EXPECT_EQ(show->currentIndex, 7);
    EXPECT_TRUE(show->isPlaying);
}

TEST_F(AutoplayTest, TheLastDayComesOnTheFrameAtEighteenSecondsAndThePlayButtonAtTwentyOne) {
    open(10);
    // The first item is there at 0 s, so the seventh comes after six steps: 6 * 3 = 18 s.
    advance(18.0 - kFrame);
    EXPECT_EQ(show->currentIndex, 6);
    frames(1);
    EXPECT_EQ(show->currentIndex, 7);
    EXPECT_EQ(picture(), "day_7.png");
    advance(3.0 - kFrame);
    EXPECT_EQ(show->playButton->getOpacity(), 0);
    frames(1);  // 21 s: the fade-in starts
    advance(0.25);
    // The fade takes half a second, so after 0.25 s it stands near 255 / 2 = 127.5. One frame
    // changes the opacity by about 8.5, more than the tolerance of 6.
    EXPECT_NEAR(show->playButton->getOpacity(), 127, 6);
    advance(0.25);
    EXPECT_EQ(show->playButton->getOpacity(), 255);
    // Three more steps' worth of time, in which neither the index nor the picture may change.
    advance(9.0);
    EXPECT_EQ(show->currentIndex, 7);
    EXPECT_EQ(picture(), "day_7.png");
}

struct ItemCase {
    int theme;
    // Counted from 1, like currentIndex.
    int item;
    const char* picture;
    const char* sound;
};

class AutoplayItem : public AutoplayTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(AutoplayItem, EachItemShowsItsPictureAndSaysItsName) {
    open(GetParam().theme);
    // Item n appears after n - 1 steps, so item 1 is checked without waiting and item 26 after 75
    // s.
    advance(3.0 * (GetParam().item - 1));
    EXPECT_EQ(show->currentIndex, GetParam().item);
    EXPECT_EQ(picture(), GetParam().picture);
    EXPECT_EQ(trace->playedFiles().back(), GetParam().sound);
}

// Some themes number their picture files and others name them after the item, and the sound name
// need not match the picture's, so each row gives both. The spellings are the file names as they
// stand.
INSTANTIATE_TEST_SUITE_P(
    Themes, AutoplayItem,
    ::testing::Values(ItemCase{1, 1, "theme_1.png", "a.mp3"}, ItemCase{1, 2, "theme_2.png", "b.mp3"},
                      ItemCase{1, 26, "theme_26.png", "z.mp3"}, ItemCase{2, 20, "number_20.png", "20.mp3"},
                      ItemCase{4, 24, "animal_24.png", "pig.mp3"},
                      ItemCase{5, 4, "vechical_4.png", "halicopter.mp3"},
                      ItemCase{6, 12, "shape_12.png", "triangle.mp3"},
                      ItemCase{7, 15, "fruit_15.png", "pome.mp3"},
                      ItemCase{7, 17, "fruit_17.png", "strawberry.mp3"},
                      ItemCase{8, 1, "ear.png", "ear.mp3"}, ItemCase{8, 2, "elbow.png", "elbow.mp3"},
                      ItemCase{9, 12, "month_12.png", "dec.mp3"},
                      ItemCase{11, 12, "patato.png", "patato.mp3"},
                      ItemCase{12, 14, "whiterose.png", "whiterose.mp3"}),
    [](const ::testing::TestParamInfo<ItemCase>& info) {
        // Test names have to be unique within the suite, so a theme and item pair may appear only
        // once in the list above.
        return "theme" + std::to_string(info.param.theme) + "_item" + std::to_string(info.param.item);
    });

struct ScreenCase {
    int theme;
    const char* screenName;
};

class AutoplayScreen : public AutoplayTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(AutoplayScreen, HidesTheBannerReportsItsScreenAndGoesBackToItsLearningScene) {
    open(GetParam().theme);
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{GetParam().screenName});
    EXPECT_EQ(hostCount("hideAdBanner"), 1);
    EXPECT_EQ(hostCount("showAdBanner"), 0);
    // Forgets the calls made while the show opened, so the interstitial counted below belongs to
    // the way back.
    host.clear();
    back();
    // The new scene is looked for one frame after the key.
    frames(1);
    EXPECT_EQ(runningLayerName(), "GameSceen" + std::to_string(GetParam().theme));
    // ASSERT, because the next line reads the argument of the last interstitial and needs one to
    // exist.
    ASSERT_EQ(hostCount("showInterstitialAd"), 1);
    EXPECT_EQ(lastInterstitialArgument(), 2);
}

// Covers each theme from 1 to 12. Themes 11 and 12 report a screen name without the leading
// "auto".
INSTANTIATE_TEST_SUITE_P(
    Themes, AutoplayScreen,
    ::testing::Values(ScreenCase{1, "auto alphabet screen"}, ScreenCase{2, "auto number screen"},
                      ScreenCase{3, "auto color screen"}, ScreenCase{4, "auto animal screen"},
                      ScreenCase{5, "auto vechical screen"}, ScreenCase{6, "auto shape screen"},
                      ScreenCase{7, "auto fruit screen"}, ScreenCase{8, "auto bodypart screen"},
                      ScreenCase{9, "auto month screen"}, ScreenCase{10, "auto day screen"},
                      ScreenCase{11, "vegetable screen"}, ScreenCase{12, "flower screen"}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) {
        return "theme" + std::to_string(info.param.theme);
    });

TEST_F(AutoplayTest, TheBackButtonLeadsToTheLearningSceneWithArgumentTwo) {
    open(4);
    host.clear();
    // The on-screen button has to end in the same place as the Back key, with the same
    // interstitial argument.
    press(show->backButton.get());
    EXPECT_EQ(runningLayerName(), "GameSceen4");
    EXPECT_EQ(lastInterstitialArgument(), 2);
}

TEST_F(AutoplayTest, OtherKeysAreIgnored) {
    open(2);
    // Drops the first item's sound, so the empty list below speaks for the key alone. The single
    // frame that follows is far short of the next item at 3 s.
    trace->clear();
    key(82);
    frames(1);
    EXPECT_EQ(runningLayerName(), "GameAutoplay1");
    EXPECT_TRUE(trace->audioOps().empty());
}

TEST_F(AutoplayTest, TheShowIsDrawnSidewaysWithAnInvisiblePlayButton) {
    open(1);
    EXPECT_EQ(show->pictureButton->getRotation(), 270);
    EXPECT_FLOAT_EQ(show->pictureButton->getScale(), 1.2f);
    EXPECT_FLOAT_EQ(show->pictureButton->getSavedScale(), 1.2f);
    EXPECT_FALSE(show->pictureButton->isAutoSelectionEnabled());
    EXPECT_EQ(show->playButton->getOpacity(), 0);
    EXPECT_EQ(show->playButton->getPosition(), tt::Vec2(0.5f * W, 0.5f * H));
    EXPECT_EQ(show->backButton->getRotation(), 270);
    EXPECT_EQ(show->backButton->getPosition(),
              tt::Vec2(2.0f * UiSizes::kBarButton, 1.5f * UiSizes::kBarButton));
}

TEST_F(AutoplayTest, WithEffectsOffThePicturesAdvanceSilently) {
    // Set before the show opens, because the first item would otherwise already have been spoken.
    SoundController::isEffectOn = false;
    open(8);
    // Two steps lead to the third item, so the timeline does not wait for sounds to be played.
    advance(6.0);
    EXPECT_EQ(picture(), "eye.png");
    EXPECT_TRUE(trace->playedFiles().empty());
}

TEST_F(AutoplayTest, TheColoursShowNameAndSwatchAboveTheBackground) {
    open(3);
    EXPECT_EQ(show->colorLabel->getString(), "Red");
    EXPECT_EQ(show->colorLabel->getColor(), tt::Color3B(255, 0, 0));
    EXPECT_EQ(show->colorSwatch->getColor(), tt::Color3B(255, 0, 0));
    EXPECT_EQ(show->colorLabel->getPosition(), tt::Vec2(0.2f * W, 0.5f * H));
    EXPECT_EQ(show->colorLabel->getRotation(), 270);
    // As a child of the picture button the swatch is placed in the button's own space, so (100, 0)
    // is an offset there and not a place on the screen.
    EXPECT_EQ(show->colorSwatch->getParent(), show->pictureButton.get());
    EXPECT_EQ(show->colorSwatch->getPosition(), tt::Vec2(100, 0));
    EXPECT_EQ(show->colorSwatch->getContentSize(), tt::Size(300, 500));
    EXPECT_EQ(trace->playedFiles(), std::vector<std::string>{"red.mp3"});

    // Drawing order: the background first, the label after it.
    int backgroundAt = -1, labelAt = -1;
    const auto& children = show->getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        auto* sprite = dynamic_cast<tt::Sprite*>(children[i].get());
        if (sprite && sprite->getFileName() == "BG.png") backgroundAt = static_cast<int>(i);
        if (children[i].get() == show->colorLabel.get()) labelAt = static_cast<int>(i);
    }
    // ASSERT keeps a missing background out of the next check: with backgroundAt still at -1, a
    // label at any index would count as drawn after it.
    ASSERT_GE(backgroundAt, 0);
    EXPECT_GT(labelAt, backgroundAt);

    advance(3.0);
    EXPECT_EQ(show->colorLabel->getString(), "yellow");
    // Yellow and white use 225 where red uses 255, and the comparison is exact.
    EXPECT_EQ(show->colorLabel->getColor(), tt::Color3B(225, 225, 0));
    EXPECT_EQ(show->colorSwatch->getColor(), tt::Color3B(225, 225, 0));
    // 3 + 18 = 21 s, which is seven steps, so the eighth colour is showing.
    advance(18.0);
    EXPECT_EQ(show->colorLabel->getString(), "white");
    EXPECT_EQ(show->colorLabel->getColor(), tt::Color3B(225, 225, 225));
    EXPECT_EQ(trace->playedFiles().back(), "white.mp3");
}

TEST_F(AutoplayTest, ThePicturePausesAndThePlayButtonResumes) {
    open(10);
    advance(1.0);
    tapPicture();
    // The tap takes effect 0.3 s later. One frame before that the show still counts as playing,
    // and the next frame pauses it.
    advance(0.3 - kFrame);
    EXPECT_TRUE(show->isPlaying);
    frames(1);
    EXPECT_FALSE(show->isPlaying);
    advance(0.5);
    EXPECT_EQ(show->playButton->getOpacity(), 255);
    // Six seconds hold two steps whatever the phase, so an index still at 1 shows that they passed
    // without effect.
    advance(6.0);
    EXPECT_EQ(show->currentIndex, 1) << "paused: the steps do nothing";

    tapPlay();
    advance(0.3);
    EXPECT_TRUE(show->isPlaying);
    advance(0.5);
    EXPECT_EQ(show->playButton->getOpacity(), 0);
    EXPECT_EQ(show->currentIndex, 1) << "the next item waits for the next step";
    const double resumedAt = now() - start;
    // The step timer kept running through the pause, so the next item comes at the next multiple
    // of 3 s from the start and not 3 s after the resume. Any span of 3 s holds one such step.
    advance(3.0);
    EXPECT_EQ(show->currentIndex, 2);
    const auto times = soundTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1].second, "mon.mp3");
    EXPECT_LE(times[1].first, resumedAt + 3.0 + 1e-4);
    // std::remainder gives the signed distance to the nearest multiple, so a sound at 8.99999 s
    // counts as -0.00001 and not as nearly 3, which std::fmod would return.
    EXPECT_NEAR(std::remainder(times[1].first, 3.0), 0.0, 1e-4) << "steps keep their 3 s rhythm";
}

TEST_F(AutoplayTest, AfterTheEndThePlayButtonRestartsTheShowFromItemOne) {
    open(10);
    // The play button starts its fade at 21 s and needs half a second to reach full opacity.
    advance(21.5);
    ASSERT_EQ(show->playButton->getOpacity(), 255);
    // At the end the show still counts as playing, so the first tap only pauses it and the second
    // one resumes it.
    tapPlay();
    advance(0.5);
    EXPECT_FALSE(show->isPlaying);
    EXPECT_EQ(picture(), "day_7.png") << "the last picture stays while paused";
    tapPlay();
    advance(0.5);
    EXPECT_TRUE(show->isPlaying);
    // From here the trace holds only what follows the resume, so the single sound found after 3 s
    // is the restart's first item.
    trace->clear();
    const double resumed = now();
    advance(3.0);
    const auto played = trace->playedFiles();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], "sun.mp3");
    EXPECT_EQ(picture(), "day_1.png");
    EXPECT_EQ(show->currentIndex, 1);
    advance(3.0);
    EXPECT_EQ(trace->playedFiles().back(), "mon.mp3");
    EXPECT_EQ(picture(), "day_2.png");
    EXPECT_LE(now() - resumed, 6.0 + 1e-4);
}

TEST_F(AutoplayTest, AfterTheEndThePictureOnlyPausesAndResumingReturnsToTheEnd) {
    open(10);
    advance(21.5);
    tapPicture();
    advance(0.5);
    EXPECT_FALSE(show->isPlaying);
    // This second tap resumes like the play button's in the test above, but the index stays at 7.
    // The three steps in the next 9 s therefore find nothing to show or say.
    tapPicture();
    advance(0.5);
    EXPECT_TRUE(show->isPlaying);
    trace->clear();
    advance(9.0);
    EXPECT_TRUE(trace->playedFiles().empty());
    EXPECT_EQ(picture(), "day_7.png");
    EXPECT_EQ(show->currentIndex, 7);
}

// Themes run from 1 to 12, so 0 and 13 are the nearest numbers outside. No fixture is needed,
// since no layer comes into being and no content is written.
TEST(AutoplayCreate, AThemeNumberOutsideTheCatalogueMakesNoLayer) {
    EXPECT_EQ(GameAutoplay1::create(0), nullptr);
    EXPECT_EQ(GameAutoplay1::create(13), nullptr);
}

}  // namespace
}  // namespace scene_test
