// The learning scenes: entry state of every theme, previous and next, thumbnail
// jumps, sounds, the sound button, the way back and the way to the slide show.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "autoplay/game_autoplay1.h"
#include "catalogue/item_colour.h"
#include "catalogue/thumbnail_layout.h"
#include "learn/learning_scenes.h"
#include "scene_fixture_content.h"
#include "screen_names.h"
#include "services/language.h"

namespace scene_test {
namespace {

// Opens a learning scene on freshly written content, presses its buttons and compares the scene's
// fields, the audio trace and the recorded host calls with the catalogue. Each test starts with
// open(), which stores the running layer in `scene`; the checks that follow depend on that
// pointer. LearnEntry and LearnBack run for themes 1 to 12, while LearnNavigation and LearnColour
// play step tables on theme 1 and theme 3. Expected files, sounds and orders come from the
// catalogue, so a changed theme table moves the expectation with it. Positions are worked out from
// the screen size below.
constexpr float W = 768, H = 1024;

class LearnTest : public SceneFixture {
protected:
    // Writes the content before the scene is created, then runs one frame so that the new layer is
    // the running one. It returns void because a fatal gtest assertion cannot be used in a
    // function that returns a value.
    void open(int theme, tt::Size thumbnail = tt::Size(60, 50)) {
        writeUiContent();
        writeThemeContent(theme, tt::Size(300, 300), thumbnail);
        runScene(learn::createLearningScene(theme));
        frames(1);
        scene = runningLayer<learn::LearningScene>();
        ASSERT_NE(scene, nullptr);
    }
    // Gives an empty name when the button has no normal image, which is what pictureOf() gives for
    // a theme without big pictures, so one comparison serves both kinds of theme.
    std::string picture() const {
        tt::Sprite* normal = scene->pictureButton->getNormalImage();
        return normal ? normal->getFileName() : "";
    }
    // Reads the newest play in the trace, or an empty string if nothing was played since the last
    // trace->clear().
    std::string lastPlayed() const {
        const auto played = trace->playedFiles();
        return played.empty() ? "" : played.back();
    }
    // What the big picture shows for an item: "" for the colours, which have none.
    static std::string pictureOf(const catalogue::Theme& theme, int item) {
        return theme.bigPicture.exists() ? theme.bigPictureOf(item) : "";
    }
    // Set by open(). Tests that leave the scene by the back or auto play button do not read it
    // afterwards, but ask the fixture for the new running layer.
    learn::LearningScene* scene = nullptr;
};

class LearnEntry : public LearnTest, public ::testing::WithParamInterface<int> {
protected:
    const catalogue::Theme& theme() const { return catalogue::theme(GetParam()); }
    // The order depends on the running language, because the first weekday is passed to the theme.
    // The values are item numbers counted from 1, not places in the strip.
    std::vector<int> order() const { return theme().presentationOrder(language::firstWeekday()); }
};

TEST_P(LearnEntry, OpensOnItemOneWithPreviousDisabled) {
    open(GetParam());
    const std::string firstSound = theme().soundOf(1);
    EXPECT_EQ(runningLayerName(), "GameSceen" + std::to_string(GetParam()));
    // Themes count from 1 and the name table from 0, so theme 1 reads kThemes[0]. Comparing the
    // whole list also fails if a second screen name is sent.
    EXPECT_EQ(trace->screenNames(), std::vector<std::string>{screen_names::kThemes[GetParam() - 1].learn});
    EXPECT_EQ(trace->playedFiles(), std::vector<std::string>{firstSound});
    // Later changes put a stopAll before the play, as LearnNavigation checks; the opening sound
    // has to come without one.
    EXPECT_EQ(trace->audioOps().front(), "play " + firstSound) << "nothing is stopped before the first sound";
    EXPECT_EQ(hostCount("showAdBanner"), 1);
    EXPECT_EQ(picture(), pictureOf(theme(), 1));
    EXPECT_EQ(scene->currentIndex, 1);
    EXPECT_FALSE(scene->previousButton->isEnabled());
    EXPECT_TRUE(scene->nextButton->isEnabled());
    EXPECT_EQ(scene->previousButton->getDisabledImage()->getFileName(), ui::kPreviousDisabled);
    // The background is the first child, so everything else is drawn over it.
    auto* background = dynamic_cast<tt::Sprite*>(scene->getChildren().front().get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getFileName(), ui::kBackground);
    // Top bar across the top with back, auto play and sound.
    EXPECT_EQ(scene->topBar->getPosition(), tt::Vec2(0, 0.9f * H));
    EXPECT_NEAR(worldCentre(scene->backButton.get()).x, 0.2f * W, 0.01);
    EXPECT_NEAR(worldCentre(scene->autoPlayButton.get()).x, 0.5f * W, 0.01);
    // The bar starts at 0.9 of the height and reaches the top, so its middle lies at 0.95, which
    // is 972.8 of 1024.
    EXPECT_NEAR(worldCentre(scene->soundButton.get()).y, 0.95f * H, 0.01);
    // The big picture in the middle of its 550x600 panel.
    const tt::Vec2 centre = worldCentre(scene->pictureButton.get());
    EXPECT_NEAR(centre.x, 0.5f * W, 0.01);
    // The panel's lower edge is at 614.4 - 321 = 293.4, and half its height of 600 added to that
    // puts the centre at 593.4.
    EXPECT_NEAR(centre.y, 0.6f * H - 0.535f * 600 + 300, 0.01);
}

// Next from the first item to the last shows and says every item of the theme,
// in the order the catalogue presents them, and only the last disables next.
TEST_P(LearnEntry, NextWalksEveryItemInTheCataloguesOrder) {
    open(GetParam());
    const std::vector<int> items = order();
    // A fatal check, since the loop below takes its number of steps from this list and a short
    // list would leave items untested.
    ASSERT_EQ(static_cast<int>(items.size()), theme().itemCount());
    for (size_t place = 0; place < items.size(); ++place) {
        const int item = items[place];
        SCOPED_TRACE("place " + std::to_string(place + 1) + ", item " + std::to_string(item));
        // Place 0 is the state the scene opens in, so Next is pressed one time fewer than there
        // are items.
        if (place > 0) press(scene->nextButton.get());
        EXPECT_EQ(scene->currentIndex, item);
        EXPECT_EQ(lastPlayed(), theme().soundOf(item));
        if (theme().presentation == catalogue::Presentation::Colour) {
            // At place 0 the patch still has the opening red of 255, 0, 0, which differs from the
            // table's red. From place 1 on, the colour comes from the catalogue.
            EXPECT_EQ(scene->colorSwatch->getColor(), place == 0 ? tt::Color3B(255, 0, 0) : catalogue::colourOf(item));
        } else {
            EXPECT_EQ(picture(), pictureOf(theme(), item));
        }
        if (theme().presentation == catalogue::Presentation::Info) {
            EXPECT_EQ(scene->infoPicture->getFileName(), theme().infoPictureOf(item));
        }
        EXPECT_EQ(scene->previousButton->isEnabled(), place > 0);
        // Adding 1 to the place avoids subtracting from an unsigned size. With 26 items, place 24
        // gives 25 < 26 and Next stays enabled; place 25 gives 26 < 26 and it is disabled.
        EXPECT_EQ(scene->nextButton->isEnabled(), place + 1 < items.size());
    }
}

// The strip holds a thumbnail of every item in the same order, tagged with its
// item number, where the theme's layout puts it, on the theme's strip colour.
TEST_P(LearnEntry, TheStripHoldsTheCataloguesThumbnailsInOrder) {
    open(GetParam());
    // Info themes have no thumbnails, so the test ends here. Going on would call front() on an
    // empty list.
    if (theme().presentation == catalogue::Presentation::Info) {
        EXPECT_TRUE(scene->thumbnailButtons.empty());
        return;
    }
    const std::vector<int> items = order();
    ASSERT_EQ(scene->thumbnailButtons.size(), items.size());
    EXPECT_EQ(scene->thumbnailStrip->getPosition(), tt::Vec2(0, 0.08f * H));
    // Four numbers: the first three are compared with the layer's colour and the fourth with its
    // opacity, which the layer keeps apart.
    const auto& rgba = theme().stripColour;
    EXPECT_EQ(scene->thumbnailStrip->getColor(), tt::Color3B(rgba[0], rgba[1], rgba[2]));
    EXPECT_EQ(scene->thumbnailStrip->getOpacity(), rgba[3]);
    // The layout is calculated from the size a thumbnail really has in the scene, so the expected
    // centres follow the pictures that open() wrote.
    const tt::Size size = scene->thumbnailButtons.front()->getContentSize();
    const auto centres = catalogue::thumbnailCentres(theme().strip, size, theme().itemCount());
    // The centres are the strip's own: the first lies that far from its lower left.
    const tt::Vec2 first = worldCentre(scene->thumbnailButtons.front().get());
    EXPECT_NEAR(first.x, centres[0].x, 0.01);
    // The strip sits at x = 0 and y = 81.92, so a centre inside the strip needs just its y shifted
    // to become a screen position.
    EXPECT_NEAR(first.y, 0.08f * H + centres[0].y, 0.01);
    for (size_t place = 0; place < items.size(); ++place) {
        CustomMenuItemImage* thumbnail = scene->thumbnailButtons[place].get();
        SCOPED_TRACE("place " + std::to_string(place + 1));
        // The tag is the item number and not the place. The two differ as soon as a theme's order
        // does not start at item 1.
        EXPECT_EQ(thumbnail->getTag(), items[place]);
        EXPECT_EQ(thumbnail->getPosition(), centres[place]);
        if (theme().thumbnail.exists()) {
            EXPECT_EQ(thumbnail->getNormalImage()->getFileName(), theme().thumbnailOf(items[place]));
        }
    }
}

// Range leaves out its end, so this gives themes 1 to 12. The name function must return letters,
// digits or underscores and a different name for each theme.
INSTANTIATE_TEST_SUITE_P(Themes, LearnEntry, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "GameSceen" + std::to_string(info.param);
                         });

// Every theme, by its button and by the back key.
class LearnBack : public LearnTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// Runs the same expectations for both ways out, so the back key and the back button cannot drift
// apart.
TEST_P(LearnBack, BackReturnsToANewHomeMenuWithTheScenesInterstitialArgument) {
    const auto [themeNumber, byKey] = GetParam();
    open(themeNumber);
    // Forgets the host calls made while the scene opened, so the counts below cover the way back
    // alone.
    host.clear();
    if (byKey) {
        back();
    } else {
        press(scene->backButton.get());
    }
    frames(1);
    EXPECT_EQ(runningLayerName(), "HomeLayer");
    ASSERT_EQ(hostCount("showInterstitialAd"), 1);
    EXPECT_EQ(lastInterstitialArgument(), catalogue::theme(themeNumber).backInterstitialArgument);
    // The home menu is built (its screen name sent) before the interstitial request.
    const auto& calls = host.calls();
    // Two calls are the least that can show an order: something sent by the home menu, then the
    // request as the last one.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().method, "showInterstitialAd");
}

// Combine pairs each of the 12 themes with false and true, which makes 24 cases, named for example
// theme3_button and theme3_key.
INSTANTIATE_TEST_SUITE_P(
    Themes, LearnBack, ::testing::Combine(::testing::Range(1, 13), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
        return "theme" + std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_key" : "_button");
    });

// Steps through the alphabet and the state they must leave.
enum class Step { Next, Previous, Thumbnail1, Thumbnail13, Thumbnail25, Thumbnail26 };

struct NavigationCase {
    const char* name;
    std::vector<Step> steps;
    // The item number expected after the steps, counted from 1.
    int index;
    bool previousEnabled, nextEnabled;
};

class LearnNavigation : public LearnTest, public ::testing::WithParamInterface<NavigationCase> {
protected:
    // The thumbnails are held from 0, so Thumbnail13 presses element 12. A new Step value needs
    // its own case here, because there is no default branch.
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
    open(1);
    for (Step step : c.steps) run(step);
    EXPECT_EQ(scene->currentIndex, c.index);
    EXPECT_EQ(scene->previousButton->isEnabled(), c.previousEnabled);
    EXPECT_EQ(scene->nextButton->isEnabled(), c.nextEnabled);
    const catalogue::Theme& alphabet = catalogue::theme(1);
    EXPECT_EQ(picture(), alphabet.bigPictureOf(c.index));
    EXPECT_EQ(lastPlayed(), alphabet.soundOf(c.index));
    // The entry case has no steps and its trace starts with the opening play, so there is no
    // earlier stop to look for.
    if (!c.steps.empty()) {
        // Every change stops what plays before speaking the item.
        const auto ops = trace->audioOps();
        ASSERT_GE(ops.size(), 2u);
        // The last two operations have to be stopAll and then the play. For next_at_the_last_stays
        // they are still those of the thumbnail tap, as the disabled Next adds none.
        EXPECT_EQ(ops[ops.size() - 2], "stopAll");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alphabet, LearnNavigation,
    ::testing::Values(
        NavigationCase{"entry", {}, 1, false, true},
        NavigationCase{"next", {Step::Next}, 2, true, true},
        NavigationCase{"next_then_previous", {Step::Next, Step::Previous}, 1, false, true},
        NavigationCase{"next_to_the_last", {Step::Thumbnail25, Step::Next}, 26, true, false},
        NavigationCase{"previous_from_the_last", {Step::Thumbnail26, Step::Previous}, 25, true, true},
        NavigationCase{"thumbnail_last", {Step::Thumbnail26}, 26, true, false},
        NavigationCase{"thumbnail_first_from_last", {Step::Thumbnail26, Step::Thumbnail1}, 1, false, true},
        NavigationCase{"thumbnail_middle", {Step::Thumbnail13}, 13, true, true},
        NavigationCase{"middle_from_last", {Step::Thumbnail26, Step::Thumbnail13}, 13, true, true},
        NavigationCase{"next_at_the_last_stays", {Step::Thumbnail26, Step::Next}, 26, true, false}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

TEST_F(LearnTest, ADisabledPreviousButtonIgnoresTaps) {
    open(1);
    // Drops the sound played on opening, so that an empty list means the tap itself did nothing.
    trace->clear();
    press(scene->previousButton.get());
    EXPECT_TRUE(trace->audioOps().empty());
    EXPECT_EQ(scene->currentIndex, 1);
}

TEST_F(LearnTest, TheCallbackComesThreeTenthsOfASecondAfterTheRelease) {
    open(1);
    const tt::Vec2 next = worldCentre(scene->nextButton.get());
    // Uses tap() and not press(), because press() returns after the callback has run, as the other
    // tests rely on when they read the new state at once.
    tap(next.x, next.y);
    // At 60 ticks a second, 0.3 seconds are 18 ticks. This advances 17 of them and finds item 1
    // still showing; the one frame that follows brings item 2.
    advance(0.3 - 1.0 / 60);
    EXPECT_EQ(scene->currentIndex, 1);
    frames(1);
    EXPECT_EQ(scene->currentIndex, 2);
}

TEST_F(LearnTest, TappingTheBigPictureReplaysTheSoundOnly) {
    open(1);
    // Moves to item 2 first, so that a replay which wrongly used the opening item would be
    // noticed.
    press(scene->nextButton.get());
    trace->clear();
    press(scene->pictureButton.get());
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"stopAll", "play " + catalogue::theme(1).soundOf(2)}));
    EXPECT_EQ(scene->currentIndex, 2);
    EXPECT_EQ(picture(), catalogue::theme(1).bigPictureOf(2));
}

TEST_F(LearnTest, TheSoundButtonSwitchesEffectsWithoutStoringThem) {
    open(1);
    trace->clear();
    press(scene->soundButton.get());
    EXPECT_FALSE(SoundController::isEffectOn);
    EXPECT_TRUE(scene->soundButton->isSelected());
    press(scene->nextButton.get());
    EXPECT_EQ(picture(), catalogue::theme(1).bigPictureOf(2)) << "pictures still change";
    EXPECT_TRUE(trace->playedFiles().empty()) << "but nothing is spoken";
    press(scene->soundButton.get());
    EXPECT_TRUE(SoundController::isEffectOn);
    EXPECT_FALSE(scene->soundButton->isSelected());
    EXPECT_TRUE(trace->events("store").empty());
    // One operation for each of the three presses: switching off pauses, Next stops without a play
    // after it, and switching on resumes.
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"pauseAll", "stopAll", "resumeAll"}));
}

TEST_F(LearnTest, TheSoundButtonShowsEffectsOffWhenTheSceneOpens) {
    // Set before open(), because the button's state and the opening sound are decided while the
    // scene starts.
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
    // The list must hold resumeAll exactly twice, so a key that resumed just one of effects and
    // music would fail here.
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"resumeAll", "resumeAll"}));
}

TEST_F(LearnTest, TheAutoPlayButtonOpensTheSlideShowOfTheSameTheme) {
    open(10);
    press(scene->autoPlayButton.get());
    EXPECT_EQ(runningLayerName(), "GameAutoplay1");
    auto* show = runningLayer<GameAutoplay1>();
    ASSERT_NE(show, nullptr);
    // The layer name is the same for any theme, so the stored number is what proves that theme 10
    // was handed on.
    EXPECT_EQ(show->themeNumber, 10);
}

// The colour scene.
struct ColourCase {
    const char* name;
    std::vector<int> thumbnailsThenNext;  // thumbnails tapped; 0 means "next", -1 "previous"
    int item;                             // the colour then shown
    bool previousEnabled, nextEnabled;
};

class LearnColour : public LearnTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(LearnColour, ThePatchAndTheLabelShowTheCurrentColour) {
    const ColourCase& c = GetParam();
    open(3);
    // The list is played in order. With {16, -1} it taps the sixteenth thumbnail, goes back once
    // and ends on item 15.
    for (int step : c.thumbnailsThenNext) {
        if (step == 0) press(scene->nextButton.get());
        else if (step < 0) press(scene->previousButton.get());
        else press(scene->thumbnailButtons[step - 1].get());
    }
    const catalogue::Theme& colours = catalogue::theme(3);
    EXPECT_EQ(scene->currentIndex, c.item);
    EXPECT_EQ(scene->colorLabel->getString(), colours.nameOf(c.item));
    EXPECT_EQ(scene->colorLabel->getColor(), catalogue::colourOf(c.item));
    EXPECT_EQ(scene->colorSwatch->getColor(), catalogue::colourOf(c.item));
    EXPECT_EQ(lastPlayed(), colours.soundOf(c.item));
    EXPECT_EQ(scene->previousButton->isEnabled(), c.previousEnabled);
    EXPECT_EQ(scene->nextButton->isEnabled(), c.nextEnabled);
}

// There is no case without steps, since the opening red and the name in capitals would not match
// the table. Returning to item 1 does match it, which the second case checks.
INSTANTIATE_TEST_SUITE_P(
    Colours, LearnColour,
    ::testing::Values(ColourCase{"next", {0}, 2, true, true},
                      ColourCase{"back_to_the_first_in_lower_case", {0, -1}, 1, false, true},
                      ColourCase{"thumbnail_four", {4}, 4, true, true},
                      ColourCase{"thumbnail_fifteen", {15}, 15, true, true},
                      ColourCase{"thumbnail_last", {16}, 16, true, false},
                      ColourCase{"thumbnail_first_from_last", {16, 1}, 1, false, true},
                      ColourCase{"previous_from_the_last", {16, -1}, 15, true, true}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// The scene opens on the engine's own red, its name in capitals, and only a
// change of colour brings the table's red and the name as written.
TEST_F(LearnTest, TheColourSceneOpensOnEngineRedInCapitals) {
    open(3);
    EXPECT_EQ(scene->colorLabel->getString(), "RED");
    EXPECT_EQ(scene->colorLabel->getColor(), tt::Color3B(255, 0, 0));
    EXPECT_EQ(scene->colorSwatch->getColor(), tt::Color3B(255, 0, 0));
    // Guards the test itself: if the table's red became 255, the opening colour and the table's
    // colour could no longer be told apart.
    EXPECT_FALSE(catalogue::colourOf(1) == tt::Color3B(255, 0, 0)) << "the table's red is 225";
    EXPECT_EQ(lastPlayed(), catalogue::theme(3).soundOf(1));
}

TEST_F(LearnTest, TheColourSceneLaysOutPatchesLabelAndButtons) {
    open(3);
    // Children are drawn in order, so the last one lies above the others and the name is not
    // covered.
    EXPECT_EQ(scene->getChildren().back().get(), scene->colorLabel.get()) << "the label is the last child";
    EXPECT_EQ(scene->colorLabel->getPosition(), tt::Vec2(0.5f * W, 0.81f * H));
    EXPECT_EQ(scene->pictureButton->getContentSize(), tt::Size(500, 500));
    EXPECT_EQ(scene->colorSwatch->getContentSize(), tt::Size(500, 400));
    EXPECT_EQ(scene->colorSwatch->getParent(), scene->pictureButton.get());
    EXPECT_EQ(scene->colorSwatch->getPosition(), tt::Vec2(0, 0));
    EXPECT_NEAR(worldCentre(scene->nextButton.get()).y, 0.55f * H, 0.01);
    EXPECT_NEAR(worldCentre(scene->previousButton.get()).x, 0.2f * W, 0.01);

    ASSERT_EQ(scene->thumbnailButtons.size(), 16u);
    for (int n = 1; n <= 16; ++n) {
        CustomMenuItemImage* thumbnail = scene->thumbnailButtons[n - 1].get();
        // open() was given 60x50 as the thumbnail size, so 75x65 shows that the colour buttons do
        // not take their size from it.
        EXPECT_EQ(thumbnail->getContentSize(), tt::Size(75, 65));
        ASSERT_EQ(thumbnail->getChildren().size(), 1u);
        // The cast gives null for any other kind of node, so the check below also fixes the
        // child's type. The patch is 10 smaller than its button in both directions.
        auto* patch = dynamic_cast<tt::LayerColor*>(thumbnail->getChildren().front().get());
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->getContentSize(), tt::Size(65, 55));
        EXPECT_EQ(patch->getPosition(), tt::Vec2(0, 0));
        EXPECT_EQ(patch->getColor(), catalogue::colourOf(n)) << "colour " << n;
    }
}

}  // namespace
}  // namespace scene_test
