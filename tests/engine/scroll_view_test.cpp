// The vertical scroll view: unclamped offsets, dragging, the glide after a
// release and the spring back within bounds.
#include "engine_test_support.h"

#include <cmath>
#include <limits>

using namespace tt;
using tt_test::EngineTest;

namespace {

// Fixture with a window 839.68 high over content 2704.384 high. The vertical offset is the
// container's y inside the window, so it runs from 839.68 - 2704.384 = -1864.704, where the tops
// of content and window meet, up to 0, where their bottoms meet. A finger moving up by some
// distance raises the offset by the same amount. The expected numbers in the tests below all
// follow from these sizes and from the view's y of 80.896.
class ScrollViewTest : public EngineTest {
protected:
    // The home menu's icon list on a 3:4 screen.
    void SetUp() override {
        EngineTest::SetUp();
        layer = runSceneWithLayer();
        scroll = ScrollView::create(Size(768, 839.68f), LayerColor::create(Color4B(236, 226, 51, 0)));
        scroll->setPosition(0, 80.896f);
        scroll->setDirection(ScrollView::Direction::VERTICAL);
        // This sets the length of the scrollable content; the window keeps the size given to
        // create. Both sizes are needed for the lower bound.
        scroll->setContentSize(Size(768, 2704.384f));
        layer->addChild(scroll);
    }
    float offsetY() const { return scroll->getContentOffset().y; }
    Ptr<Layer> layer;
    Ptr<ScrollView> scroll;
};

// Setting the offset directly neither clamps it nor starts a spring back, unlike a release. The
// icon's world y is the sum of the view's y, the offset and its own y: 80.896 - 1873.92 + 2611.2 =
// 818.176.
TEST_F(ScrollViewTest, OffsetIsPlacedExactlyWhereAskedEvenPastTheBound) {
    auto icon = Sprite::create();
    icon->setPosition(537.6f, 2611.2f);
    scroll->getContainer()->addChild(icon);
    scroll->setContentOffset(Vec2(0, -1873.92f));
    EXPECT_NEAR(scroll->minContainerOffset().y, 839.68f - 2704.384f, 1e-3);
    EXPECT_LT(offsetY(), scroll->minContainerOffset().y);  // 9.2 below the lower bound
    EXPECT_NEAR(icon->convertToWorldSpace(Vec2(0, 0)).y, 818.176f, 1e-3);
    ticks(60);  // left alone, it stays there
    EXPECT_NEAR(offsetY(), -1873.92f, 1e-4);
}

TEST_F(ScrollViewTest, ChildrenGivenToTheViewGoIntoTheContainer) {
    auto picture = Sprite::create();
    scroll->addChild(picture);
    EXPECT_EQ(picture->getParent(), scroll->getContainer());
    // The view reports the container's size as its content size, not the size of its window.
    EXPECT_EQ(scroll->getContentSize(), scroll->getContainer()->getContentSize());
}

TEST_F(ScrollViewTest, DragMovesContentWithTheFingerAlongYOnly) {
    scroll->setContentOffset(Vec2(0, -1000));
    director().touchBegan(1, Vec2(300, 400));
    director().touchMoved(1, Vec2(350, 450));
    ticks(1);
    // The moves add up from the starting point: y goes from 400 to 520, so the offset rises by 120
    // to -880. The 80 units of sideways travel are dropped.
    director().touchMoved(1, Vec2(380, 520));
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_NEAR(offsetY(), -1000 + 120, 1e-3);
    EXPECT_FLOAT_EQ(scroll->getContentOffset().x, 0);
}

// A touch driver (or a script) can send points that are not numbers, or that
// are so far away a drag overflows: the list stays where it was, with a finite
// offset, and the next drag still works.
TEST_F(ScrollViewTest, PointsThatAreNotNumbersOrOverflowLeaveTheOffsetFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vec2 begin, move;
    };
    const Case cases[] = {
        {"move to infinity", Vec2(300, 500), Vec2(300, inf)},
        {"move to not a number", Vec2(300, 500), Vec2(nan, 400)},
        {"overflowing drag", Vec2(300, 500), Vec2(300, 3.4e38f)},
        {"begin at infinity", Vec2(300, inf), Vec2(300, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from a known offset, since the list may have come to rest
        // elsewhere after the previous one.
        scroll->setContentOffset(Vec2(0, -1000));
        director().touchBegan(1, c.begin);
        director().touchMoved(1, c.move);
        ticks(1);
        // The same point is sent again after a tick because a difference between two infinite
        // points is not a number. A view that had stored the first bad point would show it here.
        director().touchMoved(1, c.move);
        director().touchEnded(1, c.move);
        // Leaves time for any glide or spring back to finish, so the bounds can be checked at
        // rest.
        ticks(120);
        EXPECT_TRUE(std::isfinite(offsetY())) << offsetY();
        EXPECT_TRUE(std::isfinite(scroll->getContentOffset().x));
        EXPECT_GE(offsetY(), scroll->minContainerOffset().y - 1e-3f);
        EXPECT_LE(offsetY(), 1e-3f);
        // The next ordinary drag moves the list again.
        const float before = offsetY();
        // A different touch id makes this a new finger. The expected 50 is measured from wherever
        // the bad touch left the list, and a drag is not clamped, so it holds even at the upper
        // bound.
        director().touchBegan(2, Vec2(300, 400));
        director().touchMoved(2, Vec2(300, 450));
        EXPECT_NEAR(offsetY(), before + 50, 1e-3) << "touches still work";
        director().touchEnded(2, Vec2(300, 450));
        ticks(120);
    }
    // Set directly, a position that is not a number is not kept either.
    scroll->getContainer()->setPosition(Vec2(0, -500));
    // The whole position is refused, so the earlier x and y both stay.
    scroll->getContainer()->setPosition(Vec2(nan, inf));
    EXPECT_EQ(scroll->getContainer()->getPosition(), Vec2(0, -500));
}

// Whether the view takes a touch is decided where it begins. The window starts at y 80.896, so a
// finger that lands at 40 and then moves up to 140, inside the window, still drags nothing.
TEST_F(ScrollViewTest, TouchOutsideTheViewIsNotClaimed) {
    scroll->setContentOffset(Vec2(0, -1000));
    director().touchBegan(1, Vec2(300, 40));  // below the window
    director().touchMoved(1, Vec2(300, 140));
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FLOAT_EQ(offsetY(), -1000);
}

TEST_F(ScrollViewTest, ReleasedOutOfBoundsSpringsBackInside) {
    struct Case {
        float start, drag;
        float expected;
    };
    const float lower = 839.68f - 2704.384f;
    // The first case drags from -100 to 200, past the upper bound, and must return to 0. The
    // second drags from -1764.704 to -2164.704, past the lower bound, and must return to
    // -1864.704.
    for (Case c : {Case{-100, 300, 0}, Case{lower + 100, -400, lower}}) {
        scroll->setContentOffset(Vec2(0, c.start));
        director().touchBegan(1, Vec2(300, 400));
        director().touchMoved(1, Vec2(300, 400 + c.drag));
        ticks(1);
        director().touchEnded(1, Vec2(300, 400 + c.drag));
        // Checked before the next tick: the release itself must start the spring.
        EXPECT_TRUE(scroll->isMoving());
        ticks(30);
        EXPECT_FALSE(scroll->isMoving());
        EXPECT_NEAR(offsetY(), c.expected, 1e-3) << "from " << c.start << " dragged " << c.drag;
    }
}

TEST_F(ScrollViewTest, FlingGlidesOnDeceleratesAndStaysInBounds) {
    scroll->setContentOffset(Vec2(0, -1000));
    director().touchBegan(1, Vec2(300, 300));
    // One move of 10 per tick gives the finger a steady speed at release, with the offset at -950
    // by then.
    for (int i = 1; i <= 5; ++i) {
        director().touchMoved(1, Vec2(300, 300 + 10.0f * i));
        ticks(1);
    }
    director().touchEnded(1, Vec2(300, 350));
    float atRelease = offsetY();
    ticks(1);
    // Distance covered in one tick, so two such values in a row compare speeds directly.
    float speed1 = offsetY() - atRelease;
    EXPECT_GT(speed1, 0) << "keeps moving after the release";
    float before = offsetY();
    ticks(1);
    float speed2 = offsetY() - before;
    EXPECT_LT(speed2, speed1);
    ticks(600);
    EXPECT_FALSE(scroll->isMoving());
    EXPECT_LE(offsetY(), 0);
    EXPECT_GE(offsetY(), scroll->minContainerOffset().y);
}

// The release speed must come from recent movement only. The jump of 40 lies 30 ticks back, so the
// list may drift by no more than 1 from where it was let go.
TEST_F(ScrollViewTest, HeldStillBeforeReleaseDoesNotGlide) {
    scroll->setContentOffset(Vec2(0, -1000));
    director().touchBegan(1, Vec2(300, 300));
    director().touchMoved(1, Vec2(300, 340));
    ticks(30);  // the finger rests
    director().touchEnded(1, Vec2(300, 340));
    float released = offsetY();
    ticks(60);
    EXPECT_NEAR(offsetY(), released, 1.0f);
}

// For content of 100 the plain difference would be 839.68 - 100 = 739.68, a lower bound above the
// upper one. It is held at 0, so short content has a single resting place.
TEST_F(ScrollViewTest, ShortContentHasItsLowerBoundAtTheUpperOne) {
    scroll->setContentSize(Size(768, 100));
    EXPECT_FLOAT_EQ(scroll->minContainerOffset().y, 0);
    EXPECT_FLOAT_EQ(scroll->maxContainerOffset().y, 0);
}

TEST_F(ScrollViewTest, ItemsScrolledOutOfTheWindowGetNoTouches) {
    scroll->setContentOffset(Vec2(0, -1000));
    auto icon = Sprite::create();
    icon->setContentSize(Size(100, 100));
    icon->setPosition(300, 1000 + 900);  // world y ~ 981: above the window's top at 920.6
    int began = 0;
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](Touch&) { ++began; return true; };
    icon->addTouchListener(listener);
    scroll->getContainer()->addChild(icon);
    director().touchBegan(1, Vec2(300, 980));
    director().touchEnded(1, Vec2(300, 980));
    EXPECT_EQ(began, 0);
    // The second touch hits the icon at nearly the same spot as the first, which shows that the
    // window, not the icon's own area, kept the first one out.
    icon->setPosition(300, 1000 + 500);  // world y ~ 581: inside
    director().touchBegan(1, Vec2(300, 581));
    EXPECT_EQ(began, 1);
}

TEST_F(ScrollViewTest, DrawingIsClippedToTheWindow) {
    auto& device = useDevice();
    // The clip is given with what is drawn inside it.
    scroll->getContainer()->addChild(LayerColor::create(Color4B(10, 20, 30, 255), 100, 100));
    director().drawScene();
    ASSERT_EQ(device.clips.size(), 1u);
    // 768 x 839.68 at y 80.896 in a 768 x 1024 target: top edge at 1024 - 920.576 px.
    EXPECT_EQ(device.clips[0][0], 0);
    // The clip's y counts down from the top of the target: 1024 - 920.576 = 103.424, given as 103.
    // The height of 839.68 is given as 840.
    EXPECT_EQ(device.clips[0][1], 103);
    EXPECT_EQ(device.clips[0][2], 768);
    EXPECT_EQ(device.clips[0][3], 840);
    // Zero means the clip was taken off again after drawing, so later nodes are not cut by it.
    EXPECT_EQ(device.clipDepth, 0);
}

// A wheel or touchpad moves the content as a drag of the same distance would,
// within the bounds (there is no release to spring back after).
struct WheelCase {
    const char* name;
    float startY;
    Vec2 at, delta;
    bool fingerDown;       // a finger holds the list meanwhile
    bool popupInFront;     // a full-screen listener in front takes wheels (a popup)
    float expectedY;
};

TEST_F(ScrollViewTest, TheWheelMovesTheContentAsADragWouldWithinTheBounds) {
    const float lower = 839.68f - 2704.384f;
    // A wheel delta is added to the offset and the result clamped: -1000 + 64 = -936, while -30 +
    // 64 = 34 stops at 0. The last three cases must leave the offset alone.
    const WheelCase cases[] = {
        {"down the list", -1000, Vec2(300, 400), Vec2(0, 64), false, false, -936},
        {"up the list, sideways ignored", -1000, Vec2(300, 400), Vec2(40, -64), false, false, -1064},
        {"stops at the top bound", -30, Vec2(300, 400), Vec2(0, 64), false, false, 0},
        {"stops at the lower bound", lower + 10, Vec2(300, 400), Vec2(0, -64), false, false, lower},
        {"outside the window (the title band)", -1000, Vec2(300, 1000), Vec2(0, 64), false, false, -1000},
        {"while a finger holds the list", -1000, Vec2(300, 400), Vec2(0, 64), true, false, -1000},
        {"behind a popup", -1000, Vec2(300, 400), Vec2(0, 64), false, true, -1000},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset(Vec2(0, c.startY));
        Ptr<LayerColor> popup;
        if (c.popupInFront) {
            popup = LayerColor::create(Color4B(0, 0, 0, 128), 768, 1024);
            auto listener = TouchListener::create();
            listener->setSwallowTouches(true);
            listener->onTouchBegan = [](Touch&) { return true; };
            listener->onScroll = [](Vec2, Vec2) { return true; };
            popup->addTouchListener(listener);
            // Added after the scroll view, so it is in front and is offered the wheel first.
            layer->addChild(popup);
        }
        if (c.fingerDown) director().touchBegan(1, Vec2(300, 400));
        director().scroll(c.at, c.delta);
        EXPECT_NEAR(offsetY(), c.expectedY, 1e-3);
        EXPECT_FLOAT_EQ(scroll->getContentOffset().x, 0);
        ticks(30);  // no glide or spring afterwards
        EXPECT_NEAR(offsetY(), c.expectedY, 1e-3);
        // Releases the finger before the next case, because a held list ignores the wheel.
        if (c.fingerDown) director().touchCancelled(1, Vec2(300, 400));
        if (popup) popup->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AWheelMovesAsFarAsTheSameDrag) {
    scroll->setContentOffset(Vec2(0, -1000));
    director().touchBegan(1, Vec2(300, 400));
    director().touchMoved(1, Vec2(300, 450));
    const float dragged = offsetY();
    // The drag must end before the wheel is tried, since a wheel does nothing while a finger holds
    // the list. Both ways should reach -950.
    director().touchCancelled(1, Vec2(300, 450));
    scroll->setContentOffset(Vec2(0, -1000));
    director().scroll(Vec2(300, 400), Vec2(0, 50));
    EXPECT_NEAR(offsetY(), dragged, 1e-3);
}

// The list keeps the one unit already dragged, from -1000 to -999, and gets no glide. The second
// finger then adds its 20 to that, giving -979.
TEST_F(ScrollViewTest, ACancelledTouchEndsTheDragWithoutMovingFurther) {
    scroll->setContentOffset(Vec2(0, -1000));
    director().touchBegan(1, Vec2(300, 400));
    director().touchMoved(1, Vec2(300, 401));
    ticks(10);  // a resting finger
    director().touchCancelled(1, Vec2(300, 401));
    EXPECT_FALSE(scroll->isDragging());
    ticks(30);
    EXPECT_NEAR(offsetY(), -999, 1e-3);
    // The next finger drags at once.
    director().touchBegan(2, Vec2(300, 400));
    director().touchMoved(2, Vec2(300, 420));
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_NEAR(offsetY(), -979, 1e-3);
}

}  // namespace
