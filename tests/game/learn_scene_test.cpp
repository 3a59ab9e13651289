// The learning scenes: entry state of every theme, previous and next, thumbnail
// jumps, sounds, the sound button, the way back and the way to the slide show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoplay/game_autoplay1.h"
#include "learn/learning_scenes.h"
#include "scene_fixture_content.h"

namespace scene_test {
namespace {

// Opens learning scenes by theme number and checks them through three views: the scene's own
// nodes, the trace of sounds and screen names, and the calls made to the host. LearnTest::open
// writes the content, creates the scene and runs a frame; the tests then press buttons and compare
// the state left behind. Tables of cases drive the entry, back, navigation and colour tests, while
// single tests cover timing, the sound button and layout. The trace and the host record from the
// opening on, so a test that looks at one action alone clears them after open.
constexpr float W = 768, H = 1024;

// Opens nothing in SetUp, so that a test can choose the theme and change shared state, such as the
// effects flag, before the scene exists.
class LearnTest : public SceneFixture {
protected:
    // The content has to be written before the scene is created from it. The function must return
    // void, because ASSERT_NE leaves it with a plain return on failure.
    void open(int theme, tt::Size thumbnail = tt::Size(60, 50)) {
        writeUiContent();
        writeThemeContent(theme, tt::Size(300, 300), thumbnail);
        runScene(learn::createLearningScene(theme));
        frames(1);
        scene = runningLayer<learn::LearningScene>();
        ASSERT_NE(scene, nullptr);
    }
    // Gives "" when the button has no normal image, which is what the colour scene's entry case
    // expects.
    std::string picture() const {
        tt::Sprite* normal = scene->pictureButton->getNormalImage();
        return normal ? normal->getFileName() : "";
    }
    // Gives "" when nothing has been played, since back() on an empty list is undefined.
    std::string lastPlayed() const {
        const auto played = trace->playedFiles();
        return played.empty() ? "" : played.back();
    }
    learn::LearningScene* scene = nullptr;
};

// One row per theme. The strings are compared literally, so their spelling has to match what the
// scene reports, odd or not.
struct EntryCase {
    int theme;
    const char* className;
    const char* screenName;
    const char* firstPicture;  // "" for the colours
    const char* firstSound;
};

class LearnEntry : public LearnTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(LearnEntry, OpensOnItemOneWithPreviousDisabled) {
    const EntryCase& c = GetParam();
    open(c.theme);
    EXPECT_EQ(runningLayerName(), c.className);
    // Compares the whole list, so a second screen name sent while opening would fail too; the
    // sounds below are held to the same rule.
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{c.screenName});
    EXPECT_EQ(trace->playedFiles(), std::vector<std::string>{c.firstSound});
    // Opening differs here from a later change of item, where stopAll comes before the new sound.
    EXPECT_EQ(trace->audioOps().front(), std::string("play ") + c.firstSound)
        << "nothing is stopped before the first sound";
    EXPECT_EQ(hostCount("showAdBanner"), 1);
    EXPECT_EQ(picture(), c.firstPicture);
    EXPECT_EQ(scene->currentIndex, 1);
    EXPECT_FALSE(scene->previousButton->isEnabled());
    EXPECT_TRUE(scene->nextButton->isEnabled());
    EXPECT_EQ(scene->previousButton->getDisabledImage()->getFileName(), "disable pre.png");
    // The background is the first child, so everything else is drawn over it.
    auto* background = dynamic_cast<tt::Sprite*>(scene->getChildren().front().get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getFileName(), "BG.png");
    // Top bar across the top with back, auto play and sound.
    EXPECT_EQ(scene->topBar->getPosition(), tt::Vec2(0, 0.9f * H));
    // Centres are taken in world coordinates, so the check holds whatever node a button hangs
    // from. 0.2 W is 153.6 and 0.95 H is 972.8.
    EXPECT_NEAR(worldCentre(scene->backButton.get()).x, 0.2f * W, 0.01);
    EXPECT_NEAR(worldCentre(scene->autoPlayButton.get()).x, 0.5f * W, 0.01);
    EXPECT_NEAR(worldCentre(scene->soundButton.get()).y, 0.95f * H, 0.01);
    // The big picture in the middle of its 550x600 panel.
    const tt::Vec2 centre = worldCentre(scene->pictureButton.get());
    EXPECT_NEAR(centre.x, 0.5f * W, 0.01);
    // The height 0.6 H = 614.4 falls at 0.535 of the panel's height, which puts the panel's foot
    // at 614.4 - 321 = 293.4 and its middle 300 higher, at 593.4.
    EXPECT_NEAR(centre.y, 0.6f * H - 0.535f * 600 + 300, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, LearnEntry,
    ::testing::Values(EntryCase{1, "GameSceen1", "alphabet screen", "theme_1.png", "a.mp3"},
                      EntryCase{2, "GameSceen2", "number screen", "number_1.png", "1.mp3"},
                      EntryCase{3, "GameSceen3", "color screen", "", "red.mp3"},
                      EntryCase{4, "GameSceen4", "animal screen", "animal_1.png", "ant.mp3"},
                      EntryCase{5, "GameSceen5", "vechical screen", "vechical_1.png", "bicycle.mp3"},
                      EntryCase{6, "GameSceen6", "shape screen", "shape_1.png", "circle.mp3"},
                      EntryCase{7, "GameSceen7", "fruit screen", "fruit_1.png", "apple.mp3"},
                      EntryCase{8, "GameSceen8", "body part screen", "ear.png", "ear.mp3"},
                      EntryCase{9, "GameSceen9", "month screen", "month_1.png", "jan.mp3"},
                      EntryCase{10, "GameSceen10", "day screen", "day_1.png", "sun.mp3"},
                      EntryCase{11, "GameSceen11", "vegetable screen", "broccoli.png", "broccoli.mp3"},
                      EntryCase{12, "GameSceen12", "flower screen", "camomile.png", "camomile.mp3"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.className; });

struct BackCase {
    int theme;
    // Value the interstitial request must carry: 2 for themes 8 and 10, 1 for the other themes.
    int argument;
    // True leaves by the back key, false by the button in the top bar; both must end in the same
    // state.
    bool byKey;
};

class LearnBack : public LearnTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(LearnBack, BackReturnsToANewHomeMenuWithTheScenesInterstitialArgument) {
    open(GetParam().theme);
    // Drops the calls made while opening, so the counts below cover the way back alone.
    host.clear();
    if (GetParam().byKey) {
        back();
    } else {
        press(scene->backButton.get());
    }
    // The home menu has taken over by now, so the checks below go through the running layer and
    // the host and no longer touch scene.
    frames(1);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    ASSERT_EQ(hostCount("showInterstitialAd"), 1);
    EXPECT_EQ(lastInterstitialArgument(), GetParam().argument);
    // The home menu is built (its screen name sent) before the interstitial request.
    const auto& calls = host.calls();
    // At least one call must come before the interstitial request; otherwise the check for the
    // last call would say nothing about order.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().method, "showInterstitialAd");
}

INSTANTIATE_TEST_SUITE_P(
    Themes, LearnBack,
    ::testing::Values(BackCase{1, 1, false}, BackCase{2, 1, false}, BackCase{3, 1, false},
                      BackCase{4, 1, false}, BackCase{5, 1, false}, BackCase{6, 1, false},
                      BackCase{7, 1, false}, BackCase{8, 2, false}, BackCase{9, 1, false},
                      BackCase{10, 2, false}, BackCase{11, 1, false}, BackCase{12, 1, false},
                      BackCase{1, 1, true}, BackCase{8, 2, true}, BackCase{10, 2, true}),
    [](const ::testing::TestParamInfo<BackCase>& info) {
        // Themes 1, 8 and 10 are listed twice, so the suffix is needed to keep the names unique,
        // as GoogleTest demands: theme8_button and theme8_key.
        return "theme" + std::to_string(info.param.theme) + (info.param.byKey ? "_key" : "_button");
    });

// Steps through the alphabet and the state they must leave.
enum class Step { Next, Previous, Thumbnail1, Thumbnail13, Thumbnail25, Thumbnail26 };

struct NavigationCase {
    const char* name;
    std::vector<Step> steps;
    // Item number after the last step, counted from 1.
    int index;
    // Previous is off on item 1 and next is off on item 26; anywhere between both are on.
    bool previousEnabled, nextEnabled;
    const char* picture;
    const char* lastSound;
};

class LearnNavigation : public LearnTest, public ::testing::WithParamInterface<NavigationCase> {
protected:
    // Thumbnails are stored from 0 while items count from 1, so letter 13 is element 12. Elements
    // up to 25 are used, which needs a theme with at least 26 thumbnails, such as the alphabet.
    void run(Step step) {
        switch (step) {
            case Step::Next: press(scene->nextButton.get()); break;
            case Step::Previous: press(scene->previousButton.get()); break;
            case Step::Thumbnail1: press(scene->thumbnailButtons[0].get()); break;
            case Step::Thumbnail13: press(scene->thumbnailButtons[12].get()); break;
            case Step::Thumbnail25: press(scene->thumbnailButtons[24].get()); break;
            case Step::Thumbnail26: press(scene->thumbnailButtons[25].get()); break;
        }
    }
};

TEST_P(LearnNavigation, PreviousAndNextFollowTheStateTable) {
    const NavigationCase& c = GetParam();
    // The trace is not cleared afterwards, so the case without steps finds the entry sound as the
    // last one played.
    open(1);
    for (Step step : c.steps) run(step);
    EXPECT_EQ(scene->currentIndex, c.index);
    EXPECT_EQ(scene->previousButton->isEnabled(), c.previousEnabled);
    EXPECT_EQ(scene->nextButton->isEnabled(), c.nextEnabled);
    EXPECT_EQ(picture(), c.picture);
    EXPECT_EQ(lastPlayed(), c.lastSound);
    // The case without steps is left out because the first sound has no stopAll before it.
    if (!c.steps.empty()) {
        // Every change stops what plays before speaking the item.
        const auto ops = trace->audioOps();
        ASSERT_GE(ops.size(), 2u);
        // The last operation is the play of the item, so the stop must be the one just before it.
        // In the case next_at_the_last_stays the disabled button adds nothing, and the pair still
        // comes from thumbnail 26.
        EXPECT_EQ(ops[ops.size() - 2], "stopAll");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alphabet, LearnNavigation,
    ::testing::Values(
        NavigationCase{"entry", {}, 1, false, true, "theme_1.png", "a.mp3"},
        NavigationCase{"next", {Step::Next}, 2, true, true, "theme_2.png", "b.mp3"},
        NavigationCase{"next_then_previous", {Step::Next, Step::Previous}, 1, false, true,
                       "theme_1.png", "a.mp3"},
        NavigationCase{"next_to_the_last", {Step::Thumbnail25, Step::Next}, 26, true, false,
                       "theme_26.png", "z.mp3"},
        NavigationCase{"previous_from_the_last", {Step::Thumbnail26, Step::Previous}, 25, true, true,
                       "theme_25.png", "y.mp3"},
        NavigationCase{"thumbnail_last", {Step::Thumbnail26}, 26, true, false, "theme_26.png", "z.mp3"},
        NavigationCase{"thumbnail_first_from_last", {Step::Thumbnail26, Step::Thumbnail1}, 1, false,
                       true, "theme_1.png", "a.mp3"},
        NavigationCase{"thumbnail_middle", {Step::Thumbnail13}, 13, true, true, "theme_13.png", "m.mp3"},
        NavigationCase{"middle_from_last", {Step::Thumbnail26, Step::Thumbnail13}, 13, true, true,
                       "theme_13.png", "m.mp3"},
        NavigationCase{"next_at_the_last_stays", {Step::Thumbnail26, Step::Next}, 26, true, false,
                       "theme_26.png", "z.mp3"}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

TEST_F(LearnTest, ADisabledPreviousButtonIgnoresTaps) {
    open(1);
    trace->clear();
    // The press goes through the same touch path as on an enabled button; the empty list of sounds
    // and the unchanged index show that no callback ran.
    press(scene->previousButton.get());
    EXPECT_TRUE(trace->audioOps().empty());
    EXPECT_EQ(scene->currentIndex, 1);
}

TEST_F(LearnTest, TheCallbackComesThreeTenthsOfASecondAfterTheRelease) {
    open(1);
    const tt::Vec2 next = worldCentre(scene->nextButton.get());
    // Uses tap and not press, because the other tests see the effect as soon as press returns,
    // which would hide the delay measured here.
    tap(next.x, next.y);
    // Stops one sixtieth of a second short of 0.3: 17/60 s have passed and the item must not have
    // changed. The single frame below completes 18/60 s and brings the change.
    advance(0.3 - 1.0 / 60);
    EXPECT_EQ(scene->currentIndex, 1);
    frames(1);
    EXPECT_EQ(scene->currentIndex, 2);
}

TEST_F(LearnTest, TappingTheBigPictureReplaysTheSoundOnly) {
    open(1);
    press(scene->nextButton.get());
    // Removes the sounds of the opening and of the press on next, leaving only what the tap on the
    // picture causes.
    trace->clear();
    press(scene->pictureButton.get());
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"stopAll", "play b.mp3"}));
    EXPECT_EQ(scene->currentIndex, 2);
    EXPECT_EQ(picture(), "theme_2.png");
}

// Follows one round of the switch: off, a change of item while off, and on again. The second press
// also leaves the shared flag as it was at the start.
TEST_F(LearnTest, TheSoundButtonSwitchesEffectsWithoutStoringThem) {
    open(1);
    trace->clear();
    press(scene->soundButton.get());
    EXPECT_FALSE(SoundController::isEffectOn);
    EXPECT_TRUE(scene->soundButton->isSelected());
    press(scene->nextButton.get());
    EXPECT_EQ(picture(), "theme_2.png") << "pictures still change";
    EXPECT_TRUE(trace->playedFiles().empty()) << "but nothing is spoken";
    press(scene->soundButton.get());
    EXPECT_TRUE(SoundController::isEffectOn);
    EXPECT_FALSE(scene->soundButton->isSelected());
    // No store event means the choice lasts in memory only.
    EXPECT_TRUE(trace->events("store").empty());
    // One entry per press: switching off pauses, the change of item still stops the old sound
    // though no new one follows, and switching on resumes.
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"pauseAll", "stopAll", "resumeAll"}));
}

TEST_F(LearnTest, TheSoundButtonShowsEffectsOffWhenTheSceneOpens) {
    // Must be set before open, because the button's state and the first sound are settled while
    // the scene opens.
    SoundController::isEffectOn = false;
    open(2);
    EXPECT_TRUE(scene->soundButton->isSelected());
    EXPECT_TRUE(trace->playedFiles().empty());
}

TEST_F(LearnTest, AnotherKeyResumesEffectsAndMusic) {
    open(9);
    trace->clear();
    key(82);
    frames(1);
    EXPECT_EQ(runningLayerName(), "GameSceen9");
    // Two entries, one for the effects and one for the music. Unlike the back key, this key leaves
    // the scene running.
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"resumeAll", "resumeAll"}));
}

TEST_F(LearnTest, TheAutoPlayButtonOpensTheSlideShowOfTheSameTheme) {
    open(10);
    press(scene->autoPlayButton.get());
    EXPECT_EQ(runningLayerName(), "GameAutoplay1");
    auto* show = runningLayer<GameAutoplay1>();
    ASSERT_NE(show, nullptr);
    // The slide show is one class for different themes, so its name alone does not prove that the
    // theme was handed over.
    EXPECT_EQ(show->themeNumber, 10);
}

TEST_F(LearnTest, AlphabetThumbnailsLieInThreeRowsOnTheStrip) {
    open(1);
    EXPECT_EQ(scene->thumbnailStrip->getPosition(), tt::Vec2(0, 0.08f * H));
    EXPECT_EQ(scene->thumbnailStrip->getColor(), tt::Color3B(254, 245, 180));
    EXPECT_EQ(scene->thumbnailStrip->getOpacity(), 250);
    ASSERT_EQ(scene->thumbnailButtons.size(), 26u);
    // The tag carries the item number, one more than the button's place in the list.
    for (int n = 1; n <= 26; ++n) EXPECT_EQ(scene->thumbnailButtons[n - 1]->getTag(), n);
    // The ends of the rows are checked: letters 1 to 9 run from x 132 to 612 at y 135, letter 10
    // starts the second row at y 85, and letters 19 to 26 run from x 150 to 570 at y 35.
    EXPECT_EQ(scene->thumbnailButtons[0]->getPosition(), tt::Vec2(132, 135));
    EXPECT_EQ(scene->thumbnailButtons[8]->getPosition(), tt::Vec2(612, 135));
    EXPECT_EQ(scene->thumbnailButtons[9]->getPosition(), tt::Vec2(132, 85));
    EXPECT_EQ(scene->thumbnailButtons[18]->getPosition(), tt::Vec2(150, 35));
    EXPECT_EQ(scene->thumbnailButtons[25]->getPosition(), tt::Vec2(570, 35));
    // Relative to the strip: letter 1 is on screen at (132, 0.08 H + 135).
    const tt::Vec2 a = worldCentre(scene->thumbnailButtons[0].get());
    EXPECT_NEAR(a.x, 132, 0.01);
    EXPECT_NEAR(a.y, 0.08f * H + 135, 0.01);
}

// The colour scene.
struct ColourCase {
    // Becomes the GoogleTest parameter name, so it may hold only letters, digits and underscores
    // and must be unique.
    const char* name;
    std::vector<int> thumbnailsThenNext;  // thumbnails tapped; 0 means "next", -1 "previous"
    const char* label;
    // Expected of both the label and the patch, which must agree.
    tt::Color3B colour;
    const char* lastSound;
    bool previousEnabled, nextEnabled;
};

class LearnColour : public LearnTest, public ::testing::WithParamInterface<ColourCase> {};

// Item 1 has two looks: on entry RED in (255, 0, 0), and after returning to it red in (225, 0, 0),
// as the cases back_to_red_in_lower_case and thumbnail_one_is_table_red expect.
TEST_P(LearnColour, ThePatchAndTheLabelShowTheCurrentColour) {
    const ColourCase& c = GetParam();
    open(3);
    // The steps run in order from item 1. For {16, 1} thumbnail 16 is pressed first, then
    // thumbnail 1, which ends on red with previous disabled.
    for (int step : c.thumbnailsThenNext) {
        if (step == 0) press(scene->nextButton.get());
        else if (step < 0) press(scene->previousButton.get());
        else press(scene->thumbnailButtons[step - 1].get());
    }
    EXPECT_EQ(scene->colorLabel->getString(), c.label);
    EXPECT_EQ(scene->colorLabel->getColor(), c.colour);
    EXPECT_EQ(scene->colorSwatch->getColor(), c.colour);
    EXPECT_EQ(lastPlayed(), c.lastSound);
    EXPECT_EQ(scene->previousButton->isEnabled(), c.previousEnabled);
    EXPECT_EQ(scene->nextButton->isEnabled(), c.nextEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, LearnColour,
    ::testing::Values(
        ColourCase{"entry_is_engine_red_in_capitals", {}, "RED", {255, 0, 0}, "red.mp3", false, true},
        ColourCase{"next_is_yellow", {0}, "yellow", {225, 225, 0}, "yellow.mp3", true, true},
        ColourCase{"back_to_red_in_lower_case", {0, -1}, "red", {225, 0, 0}, "red.mp3", false, true},
        ColourCase{"black", {3}, "black", {0, 0, 0}, "black.mp3", true, true},
        ColourCase{"white", {8}, "white", {225, 225, 225}, "white.mp3", true, true},
        ColourCase{"nova", {14}, "nova", {0, 0, 128}, "nova.mp3", true, true},
        ColourCase{"silver_is_the_last", {16}, "silver", {192, 192, 192}, "silver.mp3", true, false},
        ColourCase{"thumbnail_one_is_table_red", {16, 1}, "red", {225, 0, 0}, "red.mp3", false, true}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(LearnTest, TheColourSceneLaysOutPatchesLabelAndButtons) {
    open(3);
    // Children added later are drawn over earlier ones, so nothing covers the label.
    EXPECT_EQ(scene->getChildren().back().get(), scene->colorLabel.get()) << "the label is the last child";
    EXPECT_EQ(scene->colorLabel->getPosition(), tt::Vec2(0.5f * W, 0.81f * H));
    EXPECT_EQ(scene->pictureButton->getContentSize(), tt::Size(500, 500));
    EXPECT_EQ(scene->colorSwatch->getContentSize(), tt::Size(500, 400));
    EXPECT_EQ(scene->colorSwatch->getParent(), scene->pictureButton.get());
    // Relative to the picture button, its parent. The patch is 400 high in a 500 high button, so
    // the upper 100 stay free of it.
    EXPECT_EQ(scene->colorSwatch->getPosition(), tt::Vec2(0, 0));
    EXPECT_NEAR(worldCentre(scene->nextButton.get()).y, 0.55f * H, 0.01);
    EXPECT_NEAR(worldCentre(scene->previousButton.get()).x, 0.2f * W, 0.01);

    // The columns are 75 apart, the width of a thumbnail, so neighbours touch without a gap.
    const float xs[] = {202, 277, 352, 427, 502, 577};
    for (int n = 1; n <= 16; ++n) {
        CustomMenuItemImage* thumbnail = scene->thumbnailButtons[n - 1].get();
        EXPECT_EQ(thumbnail->getContentSize(), tt::Size(75, 65));
        // Six to a row: colours 1 to 6, 7 to 12, and 13 to 16 in a short last row.
        const int row = (n - 1) / 6, column = (n - 1) % 6;
        // The last row starts one column further in, which centres its four thumbnails under the
        // six above. Colour 13 lies at x 277 and colour 16 at x 502; column + 1 reaches 4 at most
        // and stays inside xs.
        const float x = row < 2 ? xs[column] : xs[column + 1];
        // Rows are 65 apart, the height of a thumbnail.
        const float y = row == 0 ? 175 : row == 1 ? 110 : 45;
        EXPECT_EQ(thumbnail->getPosition(), tt::Vec2(x, y)) << "colour " << n;
        // Fatal, because front() below needs a child to exist.
        ASSERT_EQ(thumbnail->getChildren().size(), 1u);
        auto* patch = dynamic_cast<tt::LayerColor*>(thumbnail->getChildren().front().get());
        ASSERT_NE(patch, nullptr);
        // Smaller than its thumbnail by 10 in each direction.
        EXPECT_EQ(patch->getContentSize(), tt::Size(65, 55));
        EXPECT_EQ(patch->getPosition(), tt::Vec2(0, 0));
        // The table counts from 0, so colour n is entry n - 1.
        const auto& rgb = catalogue::colourTable()[n - 1];
        EXPECT_EQ(patch->getColor(), tt::Color3B(rgb.red, rgb.green, rgb.blue)) << "colour " << n;
    }
}

}  // namespace
}  // namespace scene_test
