// The picture-and-info scenes: the info band, and the info picture shown from
// its top after every change of item, whatever its height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learn/learning_scenes.h"
#include "scene_fixture_content.h"

namespace scene_test {
namespace {

// The layout is checked for a 768 by 1024 screen, with y growing upwards. The band's window then
// runs from y 81.92 to 286.72, so it is 204.8 high, and the literal touch points further down rely
// on those numbers.
constexpr float W = 768, H = 1024;
constexpr float kWindowTop = 0.28f * H;     // top of the band's window
constexpr float kWindowBottom = 0.08f * H;

// The themes the catalogue presents with an info picture.
std::vector<int> infoThemes() {
    // Taken from the catalogue rather than listed here, so a theme that gains this presentation is
    // tested without a change to this file.
    std::vector<int> out;
    for (const catalogue::Theme& theme : catalogue::themes())
        if (theme.presentation == catalogue::Presentation::Info) out.push_back(theme.number);
    return out;
}

class LearnInfoTheme : public SceneFixture, public ::testing::WithParamInterface<int> {};

TEST_P(LearnInfoTheme, TheBandShowsItemOnesInfoPictureFromItsTop) {
    const catalogue::Theme& theme = catalogue::theme(GetParam());
    writeUiContent();
    // The info pictures are made 350 high, more than the window's 204.8, so that top and foot
    // cannot both be in view and the starting offset matters.
    writeThemeContent(theme.number, tt::Size(300, 300), tt::Size(60, 50), 350);
    runScene(learn::createLearningScene(theme.number));
    frames(1);
    auto* scene = runningLayer<learn::LearningScene>();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->thumbnailButtons.empty());
    EXPECT_EQ(scene->infoPicture->getFileName(), theme.infoPictureOf(1));
    EXPECT_EQ(scene->infoBand->getColor(), tt::Color3B(253, 245, 182));
    EXPECT_EQ(scene->infoBand->getOpacity(), theme.infoBandAlpha);
    EXPECT_EQ(scene->infoBand->getPosition(), tt::Vec2(0, kWindowBottom));
    EXPECT_EQ(scene->infoScroll->getPosition(), tt::Vec2(0, kWindowBottom));
    EXPECT_EQ(scene->infoScroll->getViewSize(), tt::Size(W, 0.2f * H));
    // The offset is the view height less the picture height: 204.8 - 350 = -145.2. The picture's
    // foot then lies 145.2 below the window's foot, and its top edge at 81.92 - 145.2 + 350 =
    // 286.72, the window's top.
    EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, 0.2f * H - 350);
    const tt::Vec2 top = scene->infoPicture->convertToWorldSpace(tt::Vec2(0, 350));
    EXPECT_NEAR(top.y, kWindowTop, 0.01);
    EXPECT_NEAR(worldCentre(scene->nextButton.get()).y, 0.6f * H, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Themes, LearnInfoTheme, ::testing::ValuesIn(infoThemes()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest accepts only letters, digits and underscores in this
                             // suffix and needs it to be unique; theme 4 would give "theme4".
                             return "theme" + std::to_string(info.param);
                         });

class LearnInfo : public SceneFixture {
protected:
    // Animals whose info pictures have different heights.
    void SetUp() override {
        SceneFixture::SetUp();
        writeUiContent();
        writeThemeContent(4, tt::Size(300, 300), tt::Size(60, 50), 400);
        const catalogue::Theme& animals = catalogue::theme(4);
        // Runs after the whole theme has been written at height 400, so these items replace their
        // pictures while the others, such as 1 and 4, keep 400.
        for (const auto& [item, height] : kHeights)
            writeImage(inFolder(animals.imageFolder, animals.infoPictureOf(item)), 700, height);
        runScene(learn::createLearningScene(4));
        frames(1);
        scene = runningLayer<learn::LearningScene>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // pointer without checking it again.
        ASSERT_NE(scene, nullptr);
    }
    float height() const { return scene->infoPicture->getContentSize().height; }
    // Measured in world space, so the result includes the scroll offset and shows where the edge
    // really is on screen.
    float pictureTop() const { return scene->infoPicture->convertToWorldSpace(tt::Vec2(0, height())).y; }
    float pictureBottom() const { return scene->infoPicture->convertToWorldSpace(tt::Vec2(0, 0)).y; }

    static constexpr std::pair<int, int> kHeights[] = {{2, 120}, {3, 700}, {23, 250}, {24, 500}};
    // Borrowed from the running scene; the fixture does not delete it.
    learn::LearningScene* scene = nullptr;
};

TEST_F(LearnInfo, EveryChangeShowsTheNewInfoPictureFromItsTopAndAllOfItCanBeReached) {
    struct Expected {
        int item;
        float height;
    };
    // Starts from item 1 and goes up to 4 and back, so each height is reached from a taller or a
    // shorter one. Neighbouring items must differ by one, because each step presses a button once.
    const Expected steps[] = {{2, 120}, {3, 700}, {4, 400}, {3, 700}, {2, 120}, {1, 400}};
    for (const Expected& e : steps) {
        if (e.item > scene->currentIndex) press(scene->nextButton.get());
        else press(scene->previousButton.get());
        ASSERT_EQ(scene->currentIndex, e.item);
        ASSERT_FLOAT_EQ(height(), e.height) << "item " << e.item;
        EXPECT_EQ(scene->infoScroll->getContentSize().height, e.height);
        // Item 2 is shorter than the window, so its offset is positive: 204.8 - 120 = 84.8. Item 3
        // gives 204.8 - 700 = -495.2.
        EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, 0.2f * H - e.height);
        EXPECT_NEAR(pictureTop(), kWindowTop, 0.01) << "item " << e.item;
        // Scrolled fully the other way (offset 0), the picture's foot meets the window's.
        const tt::Vec2 offset = scene->infoScroll->getContentOffset();
        scene->infoScroll->setContentOffset(tt::Vec2(0, 0), false);
        EXPECT_NEAR(pictureBottom(), kWindowBottom, 0.01) << "item " << e.item;
        // Puts the picture back at its top, so the next change starts from the state the scene
        // itself had set.
        scene->infoScroll->setContentOffset(offset, false);
    }
}

TEST_F(LearnInfo, AfterDraggingThePictureNextShowsTheNewOneFromItsTop) {
    press(scene->nextButton.get());
    press(scene->nextButton.get());  // item 3, 700 high
    const float resetOffset = scene->infoScroll->getContentOffset().y;
    // Starts at y 150, inside the window, and moves up by 110. The check below asks for only 50,
    // leaving room for a drag that does not carry over in full.
    drag(384, 150, 384, 260, 0.3);
    advance(2.0);
    ASSERT_GT(scene->infoScroll->getContentOffset().y, resetOffset + 50) << "the drag scrolled the picture";
    press(scene->nextButton.get());
    EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, 0.2f * H - 400);
    EXPECT_NEAR(pictureTop(), kWindowTop, 0.01);
}

TEST_F(LearnInfo, TheWheelScrollsTheInfoPictureWithinItsBounds) {
    press(scene->nextButton.get());
    press(scene->nextButton.get());  // item 3, 700 high, shown from its top
    const float top = scene->infoScroll->getContentOffset().y;
    tt::Director::getInstance()->scroll(tt::Vec2(384, 150), tt::Vec2(0, 100));
    EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, top + 100);
    // From -395.2 a scroll of 10000 would go far past the end, so stopping at 0 shows the limit.
    tt::Director::getInstance()->scroll(tt::Vec2(384, 150), tt::Vec2(0, 10000));
    EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, 0) << "the picture's foot reached, no further";
    advance(1.0);
    EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, 0);
    // Above the info band (the big picture) the wheel scrolls nothing.
    tt::Director::getInstance()->scroll(tt::Vec2(384, 600), tt::Vec2(0, -100));
    // A scroll of -100 would have room to move here, as the offset may go down to -495.2; staying
    // at 0 therefore shows that the point was outside the band, not that a bound was met.
    EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, 0);
}

TEST_F(LearnInfo, TappingTheBigPictureLeavesTheInfoPictureWhereItIs) {
    press(scene->nextButton.get());
    press(scene->nextButton.get());
    // An offset of -100 is neither the top position (-495.2) nor the end (0), so any reset by the
    // tap would show.
    scene->infoScroll->setContentOffset(tt::Vec2(0, -100), false);
    // Drops what the two presses of next recorded, leaving only the tap's own sounds to compare.
    trace->clear();
    press(scene->pictureButton.get());
    const catalogue::Theme& animals = catalogue::theme(4);
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"stopAll", "play " + animals.soundOf(3)}));
    EXPECT_FLOAT_EQ(scene->infoScroll->getContentOffset().y, -100);
    EXPECT_EQ(scene->infoPicture->getFileName(), animals.infoPictureOf(3));
}

TEST_F(LearnInfo, NextFromTheLastButOneShowsTheLastAnimalAndDisablesNext) {
    const catalogue::Theme& animals = catalogue::theme(4);
    const int last = animals.itemCount();
    // Makes last - 2 presses, from item 1 to last - 1; with 5 items that would be three presses,
    // ending on item 4.
    for (int i = 1; i < last - 1; ++i) press(scene->nextButton.get());
    ASSERT_EQ(scene->currentIndex, last - 1);
    EXPECT_NEAR(pictureTop(), kWindowTop, 0.01);
    press(scene->nextButton.get());
    EXPECT_EQ(scene->currentIndex, last);
    EXPECT_EQ(scene->pictureButton->getNormalImage()->getFileName(), animals.bigPictureOf(last));
    EXPECT_EQ(scene->infoPicture->getFileName(), animals.infoPictureOf(last));
    EXPECT_EQ(trace->playedFiles().back(), animals.soundOf(last));
    EXPECT_FALSE(scene->nextButton->isEnabled());
    EXPECT_NEAR(pictureTop(), kWindowTop, 0.01);
}

class LearnInfoVehicles : public SceneFixture {};

// Has its own fixture because LearnInfo's SetUp already opens theme 4.
TEST_F(LearnInfoVehicles, PreviousFromTheSecondVehicleShowsTheFirstAgain) {
    writeUiContent();
    writeThemeContent(5);
    runScene(learn::createLearningScene(5));
    frames(1);
    auto* scene = runningLayer<learn::LearningScene>();
    ASSERT_NE(scene, nullptr);
    const catalogue::Theme& vehicles = catalogue::theme(5);
    press(scene->nextButton.get());
    EXPECT_EQ(scene->infoPicture->getFileName(), vehicles.infoPictureOf(2));
    press(scene->previousButton.get());
    EXPECT_EQ(scene->pictureButton->getNormalImage()->getFileName(), vehicles.bigPictureOf(1));
    EXPECT_EQ(scene->infoPicture->getFileName(), vehicles.infoPictureOf(1));
    // Back on item 1 there is nothing before it, so the button must be off again after having been
    // usable on item 2.
    EXPECT_FALSE(scene->previousButton->isEnabled());
    EXPECT_EQ(trace->playedFiles().back(), vehicles.soundOf(1));
}

}  // namespace
}  // namespace scene_test
