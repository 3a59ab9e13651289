// The fluid wobble: a squash and stretch around the node's scale, then a rest.
#include <gtest/gtest.h>

#include "services/add_animation.h"
#include "services/custom_menu_item_image.h"
#include "game_fixture.h"

namespace {

// Builds a real scene holding one node with a known position, rotation and opacity, starts the
// fluid animation on it and steps a simulated clock to read the scale at chosen moments. Tests
// first call startWobble, which sets the scale and notes the start time, and then until, which
// turns a time since that start into the remaining step. The times given to until must therefore
// rise within a test. The last two tests call the animation directly, on a button and on a node
// outside the scene.
class WobbleTest : public tt_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto scene = tt::Scene::create();
        node = tt::Node::create();
        node->setPosition(100, 200);
        node->setRotation(15);
        node->setOpacity(128);
        scene->addChild(node);
        runScene(scene);
    }
    // Advances the clock until `t` seconds after the wobble started.
    void until(double t) { advance(t - (now() - start)); }
    // The scale is set before the animation is added because the wobble stretches around the scale
    // it finds at that moment.
    void startWobble(float scale, bool forever, float pause) {
        node->setScale(scale);
        AddAnimation::addFluidAnimation(node.get(), forever, pause);
        start = now();
    }

    tt::Ptr<tt::Node> node;
    double start = 0;
};

struct Sample {
    double t;
    float scaleX, scaleY;
};

TEST_F(WobbleTest, OneCycleOfTheWelcomeButton) {
    startWobble(1.0f, true, 2.0f);
    const Sample samples[] = {
        {0.1, 1.0f, 1.1f},    // stretching up
        {0.2, 1.0f, 1.2f},    // tallest
        {0.32, 1.2f, 1.0f},   // second track: widest, normal height
        {0.5, 1.0f, 1.0f},    // both back
        {1.5, 1.0f, 1.0f},    // resting
        {2.5, 1.0f, 1.0f},    // the next cycle begins
        {2.7, 1.0f, 1.2f},
        {2.82, 1.2f, 1.0f},
        {3.0, 1.0f, 1.0f},
    };
    for (const auto& s : samples) {
        // The samples share one run of the clock, so they must stay in ascending order of time.
        until(s.t);
        SCOPED_TRACE(s.t);
        EXPECT_NEAR(node->getScaleX(), s.scaleX, 0.012);
        EXPECT_NEAR(node->getScaleY(), s.scaleY, 0.012);
    }
}

TEST_F(WobbleTest, BetweenTheTracksTheSecondTrackWins) {
    startWobble(1.0f, false, 0.0f);
    until(0.26);
    // Both tracks act now. The first alone would give (1.0, ~1.16); the second
    // moves from (1.0, 1.2) towards (1.2, 1.0), so its factors sum to 2.2.
    EXPECT_GT(node->getScaleX(), 1.05f);
    EXPECT_NEAR(node->getScaleX() + node->getScaleY(), 2.2f, 0.02);
}

TEST_F(WobbleTest, OnceWithNoPauseEndsAtItsScaleAfterHalfASecond) {
    startWobble(1.0f, false, 0.0f);
    until(0.5);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    until(0.55);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    until(3.0);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
}

TEST_F(WobbleTest, HalfScaleStretchesToSixTenthsInEachDirectionInTurn) {
    startWobble(0.5f, false, 0.0f);
    float tallest = 0, widest = 0;
    double tallestAt = 0, widestAt = 0;
    // Peaks are searched frame by frame: 0.5 times 1.2 gives 0.6, first in height and then in
    // width.
    while (now() - start < 0.6) {
        frames(1);
        if (node->getScaleY() > tallest) {
            tallest = node->getScaleY();
            tallestAt = now() - start;
        }
        if (node->getScaleX() > widest) {
            widest = node->getScaleX();
            widestAt = now() - start;
        }
    }
    EXPECT_NEAR(tallest, 0.6f, 1e-4);
    EXPECT_NEAR(tallestAt, 0.2, 0.02);
    EXPECT_NEAR(widest, 0.6f, 0.005);  // reached at 0.32 s, between two frames
    // The looser check above would accept 0.605, so this one separately rules out an overshoot.
    EXPECT_LE(widest, 0.6f + 1e-4);
    EXPECT_NEAR(widestAt, 0.32, 0.02);
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.5f);
}

TEST_F(WobbleTest, OnlyTheScaleChanges) {
    startWobble(1.0f, true, 2.0f);
    // At 0.3 s the stretch is still in progress, so a side effect on another property would show
    // here.
    until(0.3);
    EXPECT_EQ(node->getPosition(), tt::Vec2(100, 200));
    EXPECT_EQ(node->getRotation(), 15);
    EXPECT_EQ(node->getOpacity(), 128);
}

TEST_F(WobbleTest, ScaleChangedLaterIsUndoneAtTheNextReturn) {
    // With a pause of 0.5 s a cycle lasts 1.0 s: 0.6 falls in the first rest, and the second
    // cycle's motion ends at 1.5.
    startWobble(1.0f, true, 0.5f);
    until(0.6);
    node->setScale(3.0f);
    until(1.5);  // second cycle's returns go back to the captured 1.0
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
}

TEST_F(WobbleTest, PressButtonKeepsItsRememberedScale) {
    writeImage("img/themes/other_game_icon.png", 60, 60);
    auto button = CustomMenuItemImage::create("other_game_icon.png", "other_game_icon.png",
                                              [](tt::Ref*) {});
    button->setScale(0.7f);
    node->addChild(button);
    AddAnimation::addFluidAnimation(button.get(), true, 2.0f);
    advance(0.2);
    EXPECT_NEAR(button->getScaleY(), 0.84f, 1e-3);
    // The live scale is now 0.7 times 1.2, while the saved one must not follow it.
    EXPECT_FLOAT_EQ(button->getSavedScale(), 0.7f);
}

TEST_F(WobbleTest, WaitsWhileTheNodeIsNotInTheRunningScene) {
    auto loose = tt::Node::create();
    AddAnimation::addFluidAnimation(loose.get(), false, 0.0f);
    // A node in the running scene would be at its tallest, 1.2, at this moment.
    advance(0.2);
    EXPECT_FLOAT_EQ(loose->getScaleY(), 1.0f);
    AddAnimation::addFluidAnimation(nullptr, true, 1.0f);  // nothing to wobble
}

}  // namespace
