// CustomMenuItemImage as a menu drives it: the press shrink, the callback 0.3 s
// after the release, the toggle mode, and the callback lost with its scene.
#include <gtest/gtest.h>

#include "services/custom_menu_item_image.h"
#include "game_fixture.h"

namespace {

// Puts one CustomMenuItemImage in a menu in a running scene, touches it at a fixed point and moves
// the fixture's clock by hand. The callback only counts its calls and notes their times, so a test
// can look just before and just after the moment it is due. What the button shows is read from the
// visibility of its two pictures, and its animation from its scale.
constexpr float kX = 300, kY = 400;  // where the button sits

class PressButtonTest : public tt_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The pictures are written before the button is created, because its content size comes
        // from them. Both are 100 by 80, so the two states cover the same area.
        writeImage("img/themes/btn.png", 100, 80);
        writeImage("img/themes/btn_off.png", 100, 80, tt::Color4B(0, 0, 0, 255));
        scene = tt::Scene::create();
        auto layer = tt::Layer::create();
        // The lambda captures the fixture by plain pointer, so it may only run while the fixture
        // lives. It also checks that the sender is the button itself.
        button = CustomMenuItemImage::create("btn.png", "btn_off.png",
                                             [this](tt::Ref* sender) {
                                                 ++calls;
                                                 callTimes.push_back(now());
                                                 EXPECT_EQ(sender, button.get());
                                             });
        ASSERT_TRUE(button);
        button->setPosition(kX, kY);
        menu = tt::Menu::createWithArray({button});
        layer->addChild(menu);
        scene->addChild(layer);
        runScene(scene);
        frames(1);
    }
    // True only when the selected picture alone is visible; if both were shown, this would be
    // false.
    bool showsSelectedImage() const {
        return button->getSelectedImage()->isVisible() && !button->getNormalImage()->isVisible();
    }

    tt::Ptr<tt::Scene> scene;
    tt::Ptr<tt::Menu> menu;
    tt::Ptr<CustomMenuItemImage> button;
    int calls = 0;
    std::vector<double> callTimes;
};

TEST_F(PressButtonTest, CreatedWithItsFlagsOnAndTheImageSize) {
    EXPECT_EQ(button->getSavedScale(), 1.0f);
    EXPECT_TRUE(button->autoSelectionEnabled);
    EXPECT_TRUE(button->pressAnimationEnabled);
    EXPECT_EQ(button->label, nullptr);
    EXPECT_EQ(button->getContentSize(), tt::Size(100, 80));
    EXPECT_EQ(button->getDisabledImage(), nullptr);
}

TEST_F(PressButtonTest, ShrinksWhilePressedAndGrowsBackAroundItsSavedScale) {
    button->setScale(0.8f);
    down(kX, kY);
    EXPECT_TRUE(showsSelectedImage());
    advance(0.2);
    // The press shrinks to nine tenths of the saved scale, not of 1: 0.9 * 0.8 = 0.72. It is
    // complete within 0.2 s.
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.72f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 0.72f);
    up(kX, kY);
    EXPECT_FALSE(showsSelectedImage());
    // At 0.06 s after the release the button is still growing, hence the two open bounds; at 0.16
    // s it is back at 0.8.
    advance(0.06);
    EXPECT_GT(button->getScaleX(), 0.72f);
    EXPECT_LT(button->getScaleX(), 0.8f);
    advance(0.1);
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(button->getSavedScale(), 0.8f);
}

TEST_F(PressButtonTest, ScaleChangedBehindItsBackReturnsToTheSavedScale) {
    button->setScale(0.8f);
    button->setScaleX(2.0f);          // one axis only: not remembered
    // An action changes the scale without updating the saved one, so a later tap has something
    // wrong to put right on both axes.
    button->runAction(tt::ScaleTo::create(0.05f, 1.5f));
    advance(0.1);
    EXPECT_FLOAT_EQ(button->getSavedScale(), 0.8f);
    tap(kX, kY);
    advance(0.5);
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 0.8f);
}

TEST_F(PressButtonTest, CallbackComesThreeTenthsOfASecondAfterTheRelease) {
    down(kX, kY);
    advance(1.0);  // a long press calls nothing
    EXPECT_EQ(calls, 0);
    up(kX, kY);
    double released = now();
    EXPECT_EQ(calls, 0);
    // 0.28 s is just short of the delay, and the next step takes the total to 0.33 s, just past
    // it.
    advance(0.28);
    EXPECT_EQ(calls, 0);
    advance(0.05);
    ASSERT_EQ(calls, 1);
    // The callback can only come on a frame, so it may be off by one frame of 1/60 s; 1e-6 absorbs
    // rounding.
    EXPECT_NEAR(callTimes[0] - released, 0.3, 1.0 / 60 + 1e-6);
}

TEST_F(PressButtonTest, TwoQuickTapsGiveTwoCallbacks) {
    tap(kX, kY);
    double first = now();
    advance(0.1);
    // The second tap lands while the first callback is still waiting. Neither cancels nor delays
    // the other: each comes 0.3 s after its own release.
    tap(kX, kY);
    double second = now();
    advance(0.5);
    ASSERT_EQ(calls, 2);
    EXPECT_NEAR(callTimes[0] - first, 0.3, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(callTimes[1] - second, 0.3, 1.0 / 60 + 1e-6);
}

TEST_F(PressButtonTest, LeavingTheButtonBeforeTheReleaseCallsNothing) {
    down(kX, kY);
    frames(1);
    // An offset of 300 each way is well outside the 100 by 80 button, so the selection drops
    // before the finger is lifted.
    move(kX + 300, kY + 300);
    EXPECT_FALSE(showsSelectedImage());
    up(kX + 300, kY + 300);
    advance(1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f);
}

TEST_F(PressButtonTest, CallbackIsLostWhenItsSceneIsReplaced) {
    tap(kX, kY);
    advance(0.1);
    // The scene changes 0.1 s into the 0.3 s wait, and the second that follows would have been
    // ample for the callback.
    runScene(tt::Scene::create());
    advance(1.0);
    EXPECT_EQ(calls, 0);
}

TEST_F(PressButtonTest, ToggleModeKeepsTheOffPictureThroughPresses) {
    // With automatic selection off, touches leave the picture alone and only setSelected changes
    // it, while the callback still comes.
    button->setAutoSelectionEnabled(false);
    button->setSelected(true);  // the "off" state
    EXPECT_TRUE(showsSelectedImage());
    tap(kX, kY);
    EXPECT_TRUE(showsSelectedImage());
    advance(0.5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(showsSelectedImage());
    button->setSelected(false);
    EXPECT_FALSE(showsSelectedImage());
    down(kX, kY);  // pressing the "on" button does not flash the off picture
    EXPECT_FALSE(showsSelectedImage());
    up(kX, kY);
}

TEST_F(PressButtonTest, SetSelectedNeitherAnimatesNorCalls) {
    button->setScale(0.8f);
    button->setSelected(true);
    advance(0.5);
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);
    EXPECT_EQ(button->getNumberOfRunningActions(), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(showsSelectedImage());
}

TEST_F(PressButtonTest, WithoutThePressAnimationTheCallbackIsImmediate) {
    button->setPressAnimationEnabled(false);
    tap(kX, kY);
    // No time is advanced after the tap, so the call must have come during the release itself.
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f);
}

TEST_F(PressButtonTest, DisabledWhileWaitingMeansNoCallback) {
    tap(kX, kY);
    // The tap was accepted while the button was enabled; disabling it during the wait is enough to
    // drop the callback.
    button->setEnabled(false);
    advance(0.5);
    EXPECT_EQ(calls, 0);
}

TEST_F(PressButtonTest, MissingPicturesGiveAButtonThatCannotBeHit) {
    auto blind = CustomMenuItemImage::create("none.png", "none_either.png", [](tt::Ref*) {});
    // Creation succeeds even without pictures, so a caller gets a button of size zero rather than
    // null.
    ASSERT_TRUE(blind);
    EXPECT_EQ(blind->getContentSize(), tt::Size(0, 0));
}

}  // namespace
