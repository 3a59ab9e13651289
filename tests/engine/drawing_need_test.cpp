// When the picture can have changed since the last drawing: what a real-time
// platform asks before it draws and presents a frame.
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_support.h"

namespace {

using namespace tt;
using tt_test::EngineTest;

// Checks when the director says a new drawing is needed and that drawing takes the need away
// again. The fixture puts a scroll view and a sprite in a running scene and lets it settle, so a
// test starts at rest with the last picture already drawn. A test then makes a change, ticks the
// director and reads needsDrawing(); only drawScene() is expected to clear it. Time is counted in
// ticks of a sixtieth of a second. The members used by the table of causes are public because its
// lambdas reach the fixture from outside the class.
class DrawingNeed : public EngineTest {
public:
    using EngineTest::addImage;
    using EngineTest::director;

protected:
    void SetUp() override {
        EngineTest::SetUp();
        useDevice();
        addImage("picture.png", 100, 100);
        layer = runSceneWithLayer();
        scroll = ScrollView::create(Size(768, 800), LayerColor::create(Color4B(1, 2, 3, 0)));
        scroll->setDirection(ScrollView::Direction::VERTICAL);
        // Content of 2400 in a view of 800 leaves 1600 to scroll, so the glides of 500 in the
        // tests have room.
        scroll->setContentSize(Size(768, 2400));
        layer->addChild(scroll);
        sprite = Sprite::create("picture.png");
        layer->addChild(sprite);
        settle();
    }
    // Draws, then runs frames until nothing moves.
    void settle() {
        director().drawScene();
        // 600 ticks are ten seconds, enough for whatever the setup started to run out before the
        // second drawing takes in its result.
        for (int i = 0; i < 600; ++i) director().tick();
        director().drawScene();
        director().tick();
    }

public:
    tt_test::FakeDevice& device() { return useDevice(); }
    Ptr<Layer> layer;
    Ptr<ScrollView> scroll;
    Ptr<Sprite> sprite;
};

TEST_F(DrawingNeed, AStillSceneNeedsNoDrawingFrameAfterFrame) {
    // A scroll view's own timer runs every frame even at rest.
    ASSERT_TRUE(scroll->hasActionsOrTimers());
    for (int i = 0; i < 120; ++i) {
        director().tick();
        ASSERT_FALSE(director().needsDrawing()) << "frame " << i;
    }
}

struct Change {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::function<void(DrawingNeed&)> make;
    int framesUntilShown;  // ticks after `make` before a drawing is needed (0: at once)
};

class WhatChanges : public DrawingNeed, public ::testing::WithParamInterface<Change> {};

TEST_P(WhatChanges, NeedsADrawingAndOnlyUntilItIsDrawn) {
    const Change& c = GetParam();
    c.make(*this);
    // With 30, the first 29 ticks must leave the need unset and the thirtieth must set it. With 0
    // the loop is skipped and the change itself must have set it.
    for (int i = 0; i < c.framesUntilShown; ++i) {
        director().tick();
        if (i + 1 < c.framesUntilShown) {
            ASSERT_FALSE(director().needsDrawing()) << "too early, frame " << i;
        }
    }
    EXPECT_TRUE(director().needsDrawing());
    director().drawScene();
    EXPECT_FALSE(director().needsDrawing());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WhatChanges,
    ::testing::Values(
        Change{"runningAction",
               [](DrawingNeed& t) { t.sprite->runAction(MoveTo::create(1, Vec2(10, 10))); }, 1},
        Change{"timerFiring",
               [](DrawingNeed& t) {
                   // The callback does nothing: the firing alone has to count as a possible
                   // change. Half a second at 60 ticks a second makes the 30 frames expected
                   // below.
                   t.sprite->schedule([](float) {}, 0.5f, "half a second");
               },
               30},
        Change{"touch", [](DrawingNeed& t) { t.director().touchBegan(1, Vec2(300, 300)); }, 0},
        Change{"keyReleased", [](DrawingNeed& t) { t.director().keyReleased(6); }, 0},
        Change{"sceneReplaced", [](DrawingNeed& t) { t.director().replaceScene(Scene::create()); }, 0},
        Change{"pictureDecoded",
               [](DrawingNeed& t) {
                   // The sprite is never added to the scene, so it is the loading of the picture
                   // that must ask for a drawing, not a change in the node tree.
                   t.addImage("other.png", 20, 20);
                   Sprite::create("other.png");
               },
               0},
        Change{"scrollGliding", [](DrawingNeed& t) { t.scroll->setContentOffset(Vec2(0, -500), true); }, 1},
        Change{"platformAsks", [](DrawingNeed& t) { t.director().setNeedsDrawing(); }, 0}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(DrawingNeed, AGlideKeepsDrawingUntilItsLastStepThenStops) {
    // Gives the scroll view something visible that moves with the glide, so that the vertices
    // compared at the end depend on the offset.
    scroll->addChild(LayerColor::create(Color4B(200, 0, 0, 255), 50, 50));
    settle();
    scroll->setContentOffset(Vec2(0, -500), true);
    int drawn = 0;
    for (int i = 0; i < 600; ++i) {
        director().tick();
        if (director().needsDrawing()) {
            ++drawn;
            director().drawScene();
        }
    }
    EXPECT_FALSE(scroll->isMoving());
    // More than 5 drawings shows that the glide was animated and not a single jump; fewer than
    // 120, two seconds' worth, shows that drawing stopped long before the 600 ticks were over.
    EXPECT_GT(drawn, 5);
    EXPECT_LT(drawn, 120);
    // What was drawn last is where the glide ended.
    const auto lastDrawn = device().draws;
    // Draws once more although nothing asks for it. If the glide's last step had not asked for a
    // drawing, this frame would differ from the copy.
    director().drawScene();
    // Equal sizes must be certain before the loop uses one index for both lists.
    ASSERT_EQ(lastDrawn.size(), device().draws.size());
    ASSERT_FALSE(lastDrawn.empty());
    for (size_t i = 0; i < lastDrawn.size(); ++i) {
        for (size_t k = 0; k < lastDrawn[i].vertices.size(); ++k) {
            EXPECT_EQ(lastDrawn[i].vertices[k].y, device().draws[i].vertices[k].y) << "draw " << i;
        }
    }
}

// One drawing for each firing: 600 ticks of a sixtieth of a second with a period of one second
// give 10, and the 59 ticks between two firings give none.
TEST_F(DrawingNeed, ATimerBetweenItsFiringsNeedsNoDrawing) {
    sprite->schedule([](float) {}, 1.0f, "every second");
    int drawn = 0;
    for (int i = 0; i < 600; ++i) {  // ten seconds
        director().tick();
        if (director().needsDrawing()) {
            ++drawn;
            director().drawScene();
        }
    }
    EXPECT_EQ(drawn, 10);
}

}  // namespace
