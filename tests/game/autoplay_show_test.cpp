// The slide show: its timeline, what each theme shows and says, pause and
// resume by the picture and the play button, the restart, and the way back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "autoplay/game_autoplay1.h"
#include "catalogue/item_colour.h"
#include "scene_fixture_content.h"
#include "screen_names.h"
#include "services/language.h"

namespace scene_test {
namespace {

// Runs the GameAutoplay1 slide show on a simulated clock and compares it with what the catalogue
// prescribes. A test calls open(), which writes the theme's content, fixes the expected order and
// the zero of time, and starts the scene; it then advances time, taps or presses keys, and reads
// the layer's fields. Sounds, screen names and ad calls are read back from the trace and the host
// record that SceneFixture keeps. The parameterised suites repeat the checks for themes 1 to 12,
// and the others pin exact frames on themes picked for them.
constexpr float W = 768, H = 1024;
// One step of the simulated clock. Tests advance to a boundary less kFrame, check that nothing has
// changed, then run one frame to see the change land on that very frame.
constexpr double kFrame = 1.0 / 60;

// Its helpers speak of places, counted from 1 in presentation order, while the show's currentIndex
// holds an item number of the catalogue. The two agree only where the order is 1, 2, 3 and so on.
class AutoplayTest : public SceneFixture {
protected:
    // The ASSERT at the end returns from open() alone, not from the test that called it, so a test
    // would go on with a null show.
    void open(int theme) {
        writeUiContent();
        writeThemeContent(theme);
        data = &catalogue::theme(theme);
        // The first weekday decides where the week begins, so the order is asked for here and not
        // assumed.
        order = data->presentationOrder(language::firstWeekday());
        // Read before the scene is built, so the first sound, played while the show is built,
        // lands at about 0 s.
        start = now();
        runScene(GameAutoplay1::createScene(theme));
        show = runningLayer<GameAutoplay1>();
        ASSERT_NE(show, nullptr);
    }
    // The catalogue's picture and sound of the item the show presents `place`-th (from 1).
    std::string pictureAt(int place) const { return data->autoplayPictureOf(order.at(place - 1)); }
    // at() throws for place 0 or a place past the last item, so a wrong place fails loudly instead
    // of reading out of bounds.
    std::string soundAt(int place) const { return data->autoplaySoundOf(order.at(place - 1)); }
    // Gives an empty name when the button has no normal image, which turns a missing picture into
    // a failed comparison and not a crash.
    std::string picture() const {
        tt::Sprite* normal = show->pictureButton->getNormalImage();
        return normal ? normal->getFileName() : "";
    }
    // Seconds since the show was built at which each sound started.
    std::vector<std::pair<double, std::string>> soundTimes() const {
        std::vector<std::pair<double, std::string>> out;
        // The audio events hold other operations besides "play"; those are passed over, so the
        // list has one entry for each sound started, in trace order.
        for (const auto& event : trace->events("audio"))
            if (event.get("op")->text == "play")
                out.emplace_back(event.get("t")->number - start, event.get("file")->text);
        return out;
    }
    // Off the play button, which covers the middle of the picture.
    void tapPicture() {
        const tt::Vec2 centre = worldCentre(show->pictureButton.get());
        tap(centre.x + 130, centre.y);
    }
    void tapPlay() {
        const tt::Vec2 centre = worldCentre(show->playButton.get());
        tap(centre.x, centre.y);
    }
    // Clock reading that soundTimes() subtracts to get seconds since the show was built.
    double start = 0;
    const catalogue::Theme* data = nullptr;
    // Item numbers from 1, by place from 0: order[0] is the item shown first.
    std::vector<int> order;
    // Points at the running layer and is not deleted here. It must not be used once the scene has
    // changed.
    GameAutoplay1* show = nullptr;
};

TEST_F(AutoplayTest, DaysShowAnItemEveryThreeSecondsThenFadeInThePlayButton) {
    open(10);
    EXPECT_EQ(picture(), pictureAt(1));
    // The seventh and last sound is due at 18 s, so 30 s leaves room for surplus steps; one that
    // spoke again would break the size check below.
    advance(30.0);
    const auto times = soundTimes();
    ASSERT_EQ(times.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Place 1 is due at 0 s, place 2 at 3 s, place 7 at 18 s.
        EXPECT_NEAR(times[i].first, 3.0 * i, 1e-4) << "place " << i + 1;
        EXPECT_EQ(times[i].second, soundAt(static_cast<int>(i) + 1));
    }
    EXPECT_EQ(picture(), pictureAt(7));
    EXPECT_EQ(show->currentIndex, 7);
    // Reaching the end does not pause the show: isPlaying stays true though nothing more is shown.
    EXPECT_TRUE(show->isPlaying);
}

TEST_F(AutoplayTest, TheLastDayComesOnTheFrameAtEighteenSecondsAndThePlayButtonAtTwentyOne) {
    open(10);
    // Six steps of 3 s bring the seventh item, so one frame before 18 s the sixth must still be
    // showing.
    advance(18.0 - kFrame);
    EXPECT_EQ(show->currentIndex, 6);
    frames(1);
    EXPECT_EQ(show->currentIndex, 7);
    EXPECT_EQ(picture(), pictureAt(7));
    advance(3.0 - kFrame);
    EXPECT_EQ(show->playButton->getOpacity(), 0);
    frames(1);  // 21 s: the fade-in starts
    advance(0.25);
    // Halfway through a half-second fade the opacity is about 127 of 255. One frame moves it by
    // 8.5, so a tolerance of 6 catches a fade that starts a frame early or late.
    EXPECT_NEAR(show->playButton->getOpacity(), 127, 6);
    advance(0.25);
    EXPECT_EQ(show->playButton->getOpacity(), 255);
    // Three more step intervals pass; the show must neither wrap round nor run past the last item.
    advance(9.0);
    EXPECT_EQ(show->currentIndex, 7);
    EXPECT_EQ(picture(), pictureAt(7));
}

// Adds a theme number to the fixture. AutoplayTest itself stays free of parameters, so it can
// serve the TEST_F cases too.
class AutoplayTheme : public AutoplayTest, public ::testing::WithParamInterface<int> {};

// Every three seconds the next item in the catalogue's order: its picture (the
// colours: its colour and name) and its sound from the show's own name list.
TEST_P(AutoplayTheme, ShowsAndSaysEveryItemInTheCataloguesOrder) {
    open(GetParam());
    const bool colours = data->presentation == catalogue::Presentation::Colour;
    for (size_t place = 1; place <= order.size(); ++place) {
        const int item = order[place - 1];
        SCOPED_TRACE("place " + std::to_string(place) + ", item " + std::to_string(item));
        // The first item is there as soon as the scene opens, so place n is checked at 3(n - 1)
        // seconds.
        if (place > 1) advance(3.0);
        EXPECT_EQ(show->currentIndex, item);
        // back() on an empty list is undefined, hence an ASSERT before it.
        ASSERT_FALSE(trace->playedFiles().empty());
        EXPECT_EQ(trace->playedFiles().back(), soundAt(static_cast<int>(place)));
        if (!colours) {
            EXPECT_EQ(picture(), pictureAt(static_cast<int>(place)));
        } else if (place > 1) {  // the first colour is shown apart, see below
            EXPECT_EQ(show->colorSwatch->getColor(), catalogue::colourOf(item));
            // Items count from 1 and the name list from 0.
            EXPECT_EQ(show->colorLabel->getString(), data->autoplayNames.at(item - 1));
        }
    }
    // Looking at the latest sound alone would miss an extra one played between two steps; the
    // total shows there was one for each item.
    EXPECT_EQ(trace->playedFiles().size(), order.size());
}

// Range leaves out its end, so this runs themes 1 to 12.
INSTANTIATE_TEST_SUITE_P(Themes, AutoplayTheme, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ from one another.
                             return "theme" + std::to_string(info.param);
                         });

// Built like AutoplayTheme, but a class of its own makes a separate suite with its own
// instantiation.
class AutoplayScreen : public AutoplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutoplayScreen, HidesTheBannerReportsItsScreenAndGoesBackToItsLearningScene) {
    open(GetParam());
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{screen_names::kThemes[GetParam() - 1].autoplay});
    EXPECT_EQ(hostCount("hideAdBanner"), 1);
    EXPECT_EQ(hostCount("showAdBanner"), 0);
    // Forgets the host calls made while opening, so the interstitial counted below must come from
    // going back.
    host.clear();
    back();
    frames(1);
    EXPECT_EQ(runningLayerName(), "GameSceen" + std::to_string(GetParam()));
    ASSERT_EQ(hostCount("showInterstitialAd"), 1);
    EXPECT_EQ(lastInterstitialArgument(), 2);
}

INSTANTIATE_TEST_SUITE_P(Themes, AutoplayScreen, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "theme" + std::to_string(info.param);
                         });

TEST_F(AutoplayTest, TheBackButtonLeadsToTheLearningSceneWithArgumentTwo) {
    open(4);
    host.clear();
    // The on-screen button must take the same way out as the back key in the test above.
    press(show->backButton.get());
    EXPECT_EQ(runningLayerName(), "GameSceen4");
    EXPECT_EQ(lastInterstitialArgument(), 2);
}

TEST_F(AutoplayTest, OtherKeysAreIgnored) {
    open(2);
    // Drops the first item's sound, which would otherwise count as a reaction to the key.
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
    // The middle of the 768 by 1024 screen, that is (384, 512).
    EXPECT_EQ(show->playButton->getPosition(), tt::Vec2(0.5f * W, 0.5f * H));
    EXPECT_EQ(show->backButton->getRotation(), 270);
    EXPECT_EQ(show->backButton->getPosition(),
              tt::Vec2(2.0f * UiSizes::kBarButton, 1.5f * UiSizes::kBarButton));
}

TEST_F(AutoplayTest, WithEffectsOffThePicturesAdvanceSilently) {
    // Set before open() because the first sound belongs to building the show.
    SoundController::isEffectOn = false;
    open(8);
    // Two steps of 3 s, so the third place is showing.
    advance(6.0);
    EXPECT_EQ(picture(), pictureAt(3));
    EXPECT_TRUE(trace->playedFiles().empty());
}

TEST_F(AutoplayTest, TheColoursShowNameAndSwatchAboveTheBackground) {
    open(3);
    // The first colour is compared with literal values, not the catalogue's; the catalogue takes
    // over from the second colour below.
    EXPECT_EQ(show->colorLabel->getString(), "Red");
    EXPECT_EQ(show->colorLabel->getColor(), tt::Color3B(255, 0, 0));
    EXPECT_EQ(show->colorSwatch->getColor(), tt::Color3B(255, 0, 0));
    EXPECT_EQ(show->colorLabel->getPosition(), tt::Vec2(0.2f * W, 0.5f * H));
    EXPECT_EQ(show->colorLabel->getRotation(), 270);
    EXPECT_EQ(show->colorSwatch->getParent(), show->pictureButton.get());
    EXPECT_EQ(show->colorSwatch->getPosition(), tt::Vec2(100, 0));
    EXPECT_EQ(show->colorSwatch->getContentSize(), tt::Size(300, 500));
    EXPECT_EQ(trace->playedFiles(), std::vector<std::string>{soundAt(1)});

    // Drawing order: the background first, the label after it.
    int backgroundAt = -1, labelAt = -1;
    // Children are taken to be drawn in list order, so a higher index lies on top.
    const auto& children = show->getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        auto* sprite = dynamic_cast<tt::Sprite*>(children[i].get());
        if (sprite && sprite->getFileName() == ui::kBackground) backgroundAt = static_cast<int>(i);
        if (children[i].get() == show->colorLabel.get()) labelAt = static_cast<int>(i);
    }
    // Without this a missing background would leave -1, and the label would pass the next check
    // wherever it stood.
    ASSERT_GE(backgroundAt, 0);
    EXPECT_GT(labelAt, backgroundAt);

    // From the second colour on, the table's colours and the names as written.
    advance(3.0);
    EXPECT_EQ(show->colorLabel->getString(), data->nameOf(2));
    EXPECT_EQ(show->colorLabel->getColor(), catalogue::colourOf(2));
    EXPECT_EQ(show->colorSwatch->getColor(), catalogue::colourOf(2));
}

TEST_F(AutoplayTest, ThePicturePausesAndThePlayButtonResumes) {
    open(10);
    advance(1.0);
    tapPicture();
    // The tap takes effect 0.3 s later, so a frame before that the show still counts as playing.
    advance(0.3 - kFrame);
    EXPECT_TRUE(show->isPlaying);
    frames(1);
    EXPECT_FALSE(show->isPlaying);
    advance(0.5);
    EXPECT_EQ(show->playButton->getOpacity(), 255);
    // By now about 7.8 s have passed, so the steps due at 3 s and 6 s both fell within the pause.
    advance(6.0);
    EXPECT_EQ(show->currentIndex, 1) << "paused: the steps do nothing";

    tapPlay();
    advance(0.3);
    EXPECT_TRUE(show->isPlaying);
    advance(0.5);
    EXPECT_EQ(show->playButton->getOpacity(), 0);
    EXPECT_EQ(show->currentIndex, 1) << "the next item waits for the next step";
    // About 8.6 s after the start. The next 3 s therefore hold one step, at 9 s, and the one at 12
    // s is still to come.
    const double resumedAt = now() - start;
    advance(3.0);
    EXPECT_EQ(show->currentIndex, 2);
    const auto times = soundTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1].second, soundAt(2));
    EXPECT_LE(times[1].first, resumedAt + 3.0 + 1e-4);
    // remainder() measures to the nearest multiple of 3, so 8.9999 gives -0.0001; fmod would give
    // 2.9999 and fail.
    EXPECT_NEAR(std::remainder(times[1].first, 3.0), 0.0, 1e-4) << "steps keep their 3 s rhythm";
}

TEST_F(AutoplayTest, AfterTheEndThePlayButtonRestartsTheShowFromItemOne) {
    open(10);
    // The button starts to fade in at 21 s and needs half a second to be fully visible.
    advance(21.5);
    ASSERT_EQ(show->playButton->getOpacity(), 255);
    // isPlaying is still true at the end, so this first tap pauses; it takes the second tap to set
    // the show going again from item one.
    tapPlay();
    advance(0.5);
    EXPECT_FALSE(show->isPlaying);
    EXPECT_EQ(picture(), pictureAt(7)) << "the last picture stays while paused";
    tapPlay();
    advance(0.5);
    EXPECT_TRUE(show->isPlaying);
    trace->clear();
    const double resumed = now();
    // Resumed at about 22.5 s, the show meets the step at 24 s within this wait and the one at 27
    // s within the next.
    advance(3.0);
    const auto played = trace->playedFiles();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], soundAt(1));
    EXPECT_EQ(picture(), pictureAt(1));
    EXPECT_EQ(show->currentIndex, 1);
    advance(3.0);
    EXPECT_EQ(trace->playedFiles().back(), soundAt(2));
    EXPECT_EQ(picture(), pictureAt(2));
    EXPECT_LE(now() - resumed, 6.0 + 1e-4);
}

TEST_F(AutoplayTest, AfterTheEndThePictureOnlyPausesAndResumingReturnsToTheEnd) {
    open(10);
    advance(21.5);
    // Same two taps as in the test above, but on the picture: they pause and resume without
    // sending the show back to item one.
    tapPicture();
    advance(0.5);
    EXPECT_FALSE(show->isPlaying);
    tapPicture();
    advance(0.5);
    EXPECT_TRUE(show->isPlaying);
    trace->clear();
    // Three step intervals with no sound and no new picture show that the resumed show is still at
    // its end.
    advance(9.0);
    EXPECT_TRUE(trace->playedFiles().empty());
    EXPECT_EQ(picture(), pictureAt(7));
    EXPECT_EQ(show->currentIndex, 7);
}

// 0 and 13 are the nearest numbers on either side of the valid 1 to 12. No scene is needed, so
// this is a plain TEST.
TEST(AutoplayCreate, AThemeNumberOutsideTheCatalogueMakesNoLayer) {
    EXPECT_EQ(GameAutoplay1::create(0), nullptr);
    EXPECT_EQ(GameAutoplay1::create(13), nullptr);
}

}  // namespace
}  // namespace scene_test
