// Actions on the engine's frame clock: timing to the frame, carry-over of
// leftover time, composite order and the property actions' values.
#include <functional>

#include "engine_test_support.h"

using namespace tt;
using tt_test::EngineTest;

namespace {

// Puts an empty node into a running scene before each test. The node has to be in that scene,
// because actions on a node outside it wait.
class ActionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        layer = runSceneWithLayer();
        node = Node::create();
        layer->addChild(node);
    }
    Ptr<Layer> layer;
    Ptr<Node> node;
};

// At 60 ticks a second the frame is the delay times 60, rounded up: 0.12 s is 7.2 frames, so 8.
// The float 0.3f lies slightly above 0.3, yet frame 18 is expected, so the engine has to absorb
// such rounding.
struct DelayCase {
    float seconds;
    long long frame;  // the tick on which the call-back runs
};

class DelayTiming : public ActionTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTiming, CallbackRunsOnTheFrameTheDelayEnds) {
    long long calledAt = -1;
    node->runAction(Sequence::create(DelayTime::create(GetParam().seconds),
                                     CallFunc::create([&] { calledAt = director().getFrameCount(); })));
    // Stopping one tick short separates a call that is early from one that is late; -1 can't be
    // mistaken for a frame number.
    ticks(static_cast<int>(GetParam().frame) - 1);
    EXPECT_EQ(calledAt, -1) << "called a frame early";
    ticks(1);
    EXPECT_EQ(calledAt, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, DelayTiming,
                         ::testing::Values(DelayCase{0.3f, 18}, DelayCase{0.12f, 8},
                                           DelayCase{0.5f, 30}, DelayCase{1.0f, 60},
                                           DelayCase{3.0f, 180}, DelayCase{2.5f, 150}));

TEST_F(ActionTest, SequenceCarriesLeftoverTimeIntoTheNextAction) {
    // 1.5 frames + 1.5 frames = 3 frames; dropping the remainder would make it 4.
    long long calledAt = -1;
    node->runAction(Sequence::create(DelayTime::create(0.025f), DelayTime::create(0.025f),
                                     CallFunc::create([&] { calledAt = director().getFrameCount(); })));
    ticks(3);
    EXPECT_EQ(calledAt, 3);

    auto mover = Node::create();
    layer->addChild(mover);
    mover->runAction(Sequence::create(DelayTime::create(0.025f), MoveTo::create(0.1f, Vec2(100, 0))));
    // The delay ends inside frame 2 and leaves 0.00833 s for the move, so x is about 8.33. Were
    // the remainder dropped, x would still be 0.
    ticks(2);  // the move has had 2/60 - 0.025 s of its 0.1 s
    EXPECT_NEAR(mover->getPositionX(), 100 * (2.0 / 60 - 0.025) / 0.1, 1e-3);
}

TEST_F(ActionTest, SpawnStepsTracksInOrderSoTheLaterTrackWins) {
    // Both tracks write both axes. Half-way the first gives (1.5, 1) and the second (1, 2); the
    // second is stepped last, so its pair remains. Swapping the tracks would leave (1.5, 1).
    node->runAction(Spawn::create(ScaleTo::create(1.0f, 2.0f, 1.0f), ScaleTo::create(1.0f, 1.0f, 3.0f)));
    ticks(30);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_NEAR(node->getScaleY(), 2.0f, 1e-5);
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestTrack) {
    long long calledAt = -1;
    // The short track is done on frame 12, but the sequence may move on only when the 0.5 s track
    // ends on frame 30.
    node->runAction(Sequence::create(Spawn::create(DelayTime::create(0.2f), DelayTime::create(0.5f)),
                                     CallFunc::create([&] { calledAt = director().getFrameCount(); })));
    ticks(29);
    EXPECT_EQ(calledAt, -1);
    ticks(1);
    EXPECT_EQ(calledAt, 30);
}

TEST_F(ActionTest, WobbleTimelineStretchesUpThenSidewaysAndReturns) {
    // The welcome button's squash and stretch, built from the same parts.
    auto trackA = Sequence::create(ScaleTo::create(0.2f, 1.0f, 1.2f), ScaleTo::create(0.3f, 1.0f, 1.0f));
    // The tracks take turns: this one waits 12 frames while trackA stretches y, then writes both
    // axes and, as the later track, overrides trackA. Both last 0.5 s (0.2 + 0.12 + 0.18 here),
    // and the closing zero delay must not cost a frame, or an action would still be running at
    // tick 30.
    auto trackB = Sequence::create(DelayTime::create(0.2f), ScaleTo::create(0.12f, 1.2f, 1.0f),
                                   ScaleTo::create(0.18f, 1.0f, 1.0f), DelayTime::create(0.0f));
    node->runAction(Spawn::create(trackA, trackB));
    ticks(12);
    EXPECT_NEAR(node->getScaleX(), 1.0f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), 1.2f, 1e-5);
    ticks(18);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, RepeatForeverRestartsWithTheLeftover) {
    int calls = 0;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }))));
    // 150 ticks are 2.5 s, which is five whole cycles. The repeat never finishes by itself, so it
    // still counts as running.
    ticks(150);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionTest, RepeatForeverKeepsThePhaseOfCyclesShorterThanTwoFrames) {
    int calls = 0;  // 1.5 frames a cycle: 40 a second, not 30
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.025f), CallFunc::create([&] { ++calls; }))));
    // Cycles end at 1.5, 3, 4.5 and 6 frames, so the calls fall on frames 2, 3, 5 and 6: two in
    // every three. Restarting each cycle from zero would call only on every second frame.
    ticks(60);
    EXPECT_EQ(calls, 40);
}

TEST_F(ActionTest, RepeatForeverOfAnInstantActionRunsOnceAFrame) {
    int calls = 0;
    // The inner action uses up no time, so repeating until the frame's time is spent would never
    // end. One run a frame is the rule that bounds it.
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    ticks(3);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionTest, FloatingPlayButtonPathRepeats) {
    node->setPosition(384, 300);
    node->runAction(RepeatForever::create(Sequence::create(MoveTo::create(5.0f, Vec2(384, 358.4f)),
                                                           MoveTo::create(3.0f, Vec2(384, 256)))));
    ticks(300);
    EXPECT_NEAR(node->getPositionY(), 358.4f, 1e-3);
    ticks(180);
    EXPECT_NEAR(node->getPositionY(), 256.0f, 1e-3);
    // The second rise has to start from where the node now is, 256, which gives 307.2 half-way.
    // Had MoveTo kept its first start of 300, this would read 329.2.
    ticks(150);  // half-way up again
    EXPECT_NEAR(node->getPositionY(), 256 + (358.4f - 256) * 0.5f, 1e-2);
}

// `action` is a factory, so each test makes its own action when it runs. `prepare` sets the start
// value and `read` fetches the one being checked; half and end belong to ticks 30 and 60 of a
// one-second action.
struct ValueCase {
    const char* name;
    std::function<Ptr<Action>()> action;
    std::function<void(Node&)> prepare;
    std::function<float(Node&)> read;
    float half, end;
};

class PropertyAction : public ActionTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(PropertyAction, HalfWayAndEndValues) {
    const ValueCase& c = GetParam();
    Ptr<Node> target = node;
    // The reader for this case casts the node to ProgressTimer, so the plain node of the fixture
    // won't do.
    if (std::string(c.name) == "ProgressFromTo") {
        target = ProgressTimer::create(Sprite::create());
        layer->addChild(target);
    }
    c.prepare(*target);
    target->runAction(c.action());
    ticks(30);
    // The margin lets a whole-number opacity of 127 or 128 stand for 127.5.
    EXPECT_NEAR(c.read(*target), c.half, 0.51f) << c.name;
    ticks(30);
    EXPECT_FLOAT_EQ(c.read(*target), c.end) << c.name;
    // Another half second shows that a finished action no longer writes to the node.
    ticks(30);
    EXPECT_FLOAT_EQ(c.read(*target), c.end) << c.name << " moved after its end";
}

// Start values matter where `prepare` sets them: RotateBy adds 360 to 90, giving 270 and then 450
// without wrapping, while ScaleTo goes from 2 to an absolute 0.5 through 1.25. MoveTo is read as x
// plus y, so one number covers both axes.
INSTANTIATE_TEST_SUITE_P(
    Values, PropertyAction,
    ::testing::Values(
        ValueCase{"ScaleTo", [] { return Ptr<Action>(ScaleTo::create(1.0f, 2.0f)); },
                  [](Node&) {}, [](Node& n) { return n.getScaleX(); }, 1.5f, 2.0f},
        ValueCase{"ScaleToPerAxis", [] { return Ptr<Action>(ScaleTo::create(1.0f, 1.0f, 0.5f)); },
                  [](Node& n) { n.setScale(2.0f); }, [](Node& n) { return n.getScaleY(); }, 1.25f, 0.5f},
        ValueCase{"MoveTo", [] { return Ptr<Action>(MoveTo::create(1.0f, Vec2(100, 50))); },
                  [](Node&) {}, [](Node& n) { return n.getPositionX() + n.getPositionY(); }, 75, 150},
        ValueCase{"RotateBy", [] { return Ptr<Action>(RotateBy::create(1.0f, 360)); },
                  [](Node& n) { n.setRotation(90); }, [](Node& n) { return n.getRotation(); }, 270, 450},
        ValueCase{"FadeIn", [] { return Ptr<Action>(FadeIn::create(1.0f)); },
                  [](Node& n) { n.setOpacity(0); }, [](Node& n) { return float(n.getOpacity()); }, 127.5f, 255},
        ValueCase{"FadeOut", [] { return Ptr<Action>(FadeOut::create(1.0f)); },
                  [](Node&) {}, [](Node& n) { return float(n.getOpacity()); }, 127.5f, 0},
        ValueCase{"ProgressFromTo", [] { return Ptr<Action>(ProgressFromTo::create(1.0f, 0, 100)); },
                  [](Node&) {},
                  [](Node& n) { return static_cast<ProgressTimer&>(n).getPercentage(); }, 50, 100}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(ActionTest, CallbackThatStopsItsNodeEndsTheSequenceThere) {
    bool after = false;
    // The stop arrives while the sequence is in the middle of a step. Both call-backs take no
    // time, so without a check after the first the second would run in the same frame.
    node->runAction(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                                     CallFunc::create([&] { after = true; })));
    ticks(2);
    EXPECT_FALSE(after);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, StopInsideRepeatForeverStopsTheInnerSequenceToo) {
    int first = 0, second = 0;
    // The stop must reach through the repeat into the sequence being stepped: if only the repeat
    // ended, `second` would still become 1.
    node->runAction(RepeatForever::create(Sequence::create(
        CallFunc::create([&] { ++first; node->stopAllActions(); }), CallFunc::create([&] { ++second; }))));
    ticks(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(ActionTest, ActionOnANodeOutsideTheRunningSceneWaits) {
    auto loose = Node::create();
    bool called = false;
    loose->runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] { called = true; })));
    ticks(60);
    EXPECT_FALSE(called);
    layer->addChild(loose);
    // The 60 ticks spent outside the scene count for nothing. The full 18 frames of the 0.3 s
    // delay run from the moment the node is added.
    ticks(17);
    EXPECT_FALSE(called);
    ticks(1);
    EXPECT_TRUE(called);
}

TEST_F(ActionTest, ActionStartedDuringAFrameFirstStepsOnTheNextWhateverTheTreeOrder) {
    // `early` comes first in tree order and starts an action on `late` during the frame.
    auto early = Node::create();
    auto late = Node::create();
    layer->addChild(early);
    layer->addChild(late);
    late->runAction(RepeatForever::create(DelayTime::create(10)));  // so the frame steps it
    long long calledAt = -1;
    // This fires on frame 18, before `late` has been stepped in that frame. If the new action were
    // stepped at once it would end on frame 35; starting with frame 19 it ends on 36, as it would
    // with the nodes in the other order.
    early->runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] {
        late->runAction(Sequence::create(DelayTime::create(0.3f),
                                         CallFunc::create([&] { calledAt = director().getFrameCount(); })));
    })));
    ticks(36);
    EXPECT_EQ(calledAt, 36);
}

TEST_F(ActionTest, StopActionRemovesOnlyThatAction) {
    int a = 0, b = 0;
    // The pointer returned by runAction is the handle stopAction needs. After one shared tick only
    // the second action goes on, hence 1 and 3.
    Action* first = node->runAction(RepeatForever::create(CallFunc::create([&] { ++a; })));
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++b; })));
    ticks(1);
    node->stopAction(first);
    ticks(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

}  // namespace
