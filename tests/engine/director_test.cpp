// The director: timers on the frame clock, scene replacement and what dies
// with a scene, the trace of scenes, key delivery and the no-border view.
#include <string>
#include <vector>

#include "engine_test_support.h"

using namespace tt;
using tt_test::EngineTest;
using tt_test::Probe;

namespace {

class TimerTest : public EngineTest {};

TEST_F(TimerTest, FirstCallOneIntervalAfterSchedulingThenEveryInterval) {
    auto layer = runSceneWithLayer();
    std::vector<long long> calls;
    float seen = 0;
    // The call-back receives the interval, 3 s, and not the length of a frame.
    layer->schedule([&](float dt) { calls.push_back(director().getFrameCount()); seen = dt; }, 3.0f, "step");
    ticks(179);
    EXPECT_TRUE(calls.empty());
    // With 179 ticks already done, these reach frame 360, so the second call is checked as well as
    // the first.
    ticks(181);
    EXPECT_EQ(calls, (std::vector<long long>{180, 360}));
    EXPECT_FLOAT_EQ(seen, 3.0f);
}

TEST_F(TimerTest, IntervalsThatAreNotWholeFramesKeepTheirPhase) {
    auto layer = runSceneWithLayer();
    int calls = 0;
    layer->schedule([&](float) { ++calls; }, 0.025f, "step");  // 1.5 frames
    // The half frame left after a call counts towards the next, giving 40 calls. Counting afresh
    // from each call would give 30.
    ticks(60);
    EXPECT_EQ(calls, 40);
}

TEST_F(TimerTest, NothingAdvancesWhileAnimationIsStoppedButTheClockDoes) {
    auto layer = runSceneWithLayer();
    int calls = 0;
    layer->schedule([&](float) { ++calls; }, 1.0f, "step");
    // Stopping halts timers but not the frame count or the time, which reaches 200/60 s.
    director().stopAnimation();
    ticks(200);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(director().getFrameCount(), 200);
    EXPECT_NEAR(director().getTime(), 200 / 60.0, 1e-9);
    director().startAnimation();
    // The stopped stretch isn't made up afterwards: the one-second timer still needs its full 60
    // frames, so it is silent at 59 and fires at 60.
    ticks(59);
    EXPECT_EQ(calls, 0);
    ticks(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, TimersFireBeforeActionsOfTheSameNode) {
    auto layer = runSceneWithLayer();
    std::vector<std::string> order;
    // The action is started before the timer is scheduled and both fall due on frame 30, so the
    // expected order can't come from the order of registration.
    layer->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { order.push_back("action"); })));
    layer->schedule([&](float) { order.push_back("timer"); }, 0.5f, "step");
    ticks(30);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "action"}));
}

// Two call-backs with the same signature, so a timer can be told from the other only by which
// member function it was given.
class TwoTimers : public Layer {
public:
    int a = 0, b = 0;
    void tickA(float) { ++a; }
    void tickB(float) { ++b; }
};

TEST_F(TimerTest, EachMemberFunctionHasItsOwnTimer) {
    auto scene = Scene::create();
    auto layer = make<TwoTimers>();
    layer->init();
    scene->addChild(layer);
    director().runWithScene(scene);
    layer->schedule(&TwoTimers::tickA, 0.5f);
    layer->schedule(&TwoTimers::tickB, 1.0f);
    ticks(60);
    EXPECT_EQ(layer->a, 2);
    EXPECT_EQ(layer->b, 1);
    // Removing one timer must leave the other's count alone: tickA stays at its two calls from
    // frames 30 and 60, while tickB gets its second on frame 120.
    layer->unschedule(&TwoTimers::tickA);
    ticks(60);
    EXPECT_EQ(layer->a, 2);
    EXPECT_EQ(layer->b, 2);
}

TEST_F(TimerTest, TimerMayUnscheduleItselfAndScheduleAnother) {
    auto layer = runSceneWithLayer();
    int first = 0, second = 0;
    // The call-back goes on using its captures after unscheduling itself, so the engine has to
    // keep it alive until it returns. It also changes the node's timers while they are being run.
    // The new timer starts at frame 30 and fires on 60 and 90, hence two calls.
    layer->schedule([&](float) {
        ++first;
        layer->unschedule("first");
        layer->schedule([&](float) { ++second; }, 0.5f, "second");
    }, 0.5f, "first");
    ticks(90);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(TimerTest, TimersOfARemovedNodeStop) {
    auto layer = runSceneWithLayer();
    auto child = Node::create();
    layer->addChild(child);
    int calls = 0;
    // An interval of 0 means a call on each frame.
    child->schedule([&](float) { ++calls; }, 0, "every");
    ticks(2);
    // The local pointer keeps the child alive, so the silence that follows comes from leaving the
    // scene and not from destruction.
    child->removeFromParent();
    ticks(2);
    EXPECT_EQ(calls, 2);
}

// Collects each trace line in order, so tests can check what the director reported and how often.
class SceneTest : public EngineTest {
protected:
    std::vector<std::string> traced;
    int listener = 0;
    void SetUp() override {
        EngineTest::SetUp();
        listener = Trace::instance().addListener([this](const std::string& line) { traced.push_back(line); });
    }
};

// Lets a test choose the class name that the director traces for a scene. The pointer is stored,
// not the text, so pass a literal or a string that outlives the layer.
class NamedLayer : public Layer {
public:
    explicit NamedLayer(const char* name) : name_(name) {}
    const char* className() const override { return name_; }

private:
    const char* name_;
};

Ptr<Scene> sceneWithLayer(const char* name) {
    auto scene = Scene::create();
    auto layer = make<NamedLayer>(name);
    layer->init();
    scene->addChild(layer);
    return scene;
}

TEST_F(SceneTest, RunAndReplaceTraceTheLayerClassAndEndTracesTheApp) {
    director().runWithScene(sceneWithLayer("SplashScene"));
    director().replaceScene(sceneWithLayer("HomeLayer"));
    director().end();
    EXPECT_TRUE(director().hasEnded());
    ASSERT_EQ(traced.size(), 3u);
    // Only fragments are matched, which leaves the other fields of a line free to change; the
    // count of three above rules out extra lines.
    EXPECT_NE(traced[0].find("\"ev\":\"scene\",\"name\":\"SplashScene\""), std::string::npos) << traced[0];
    EXPECT_NE(traced[1].find("\"name\":\"HomeLayer\""), std::string::npos) << traced[1];
    EXPECT_NE(traced[2].find("\"ev\":\"app\",\"state\":\"end\""), std::string::npos) << traced[2];
}

TEST_F(SceneTest, ReplacedSceneStopsAtOnceAndIsFreedAtTheEndOfTheFrame) {
    bool destroyed = false, fired = false, timerFired = false;
    {
        // The inner scope drops the test's own pointers, leaving the director to decide when the
        // scene dies. Otherwise `destroyed` could not become true.
        auto first = Scene::create();
        auto probe = make<Probe>(&destroyed);
        first->addChild(probe);
        director().runWithScene(first);
        probe->runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] { fired = true; })));
        probe->schedule([&](float) { timerFired = true; }, 0.2f, "t");
    }
    // Ten ticks fall short of the timer at frame 12 and the action at frame 18, so both are still
    // pending when the scene is replaced.
    ticks(10);
    auto second = Scene::create();
    director().replaceScene(second);
    // The new scene runs at once, but the old one is kept to the end of the frame, so code still
    // executing inside it has valid objects to return to.
    EXPECT_FALSE(destroyed) << "freed before the frame ended";
    EXPECT_EQ(director().getRunningScene(), second.get());
    EXPECT_TRUE(second->isRunning());
    ticks(1);
    EXPECT_TRUE(destroyed);
    // Long enough for both pending calls to have come due, had they survived.
    ticks(60);
    EXPECT_FALSE(fired);
    EXPECT_FALSE(timerFired);
}

TEST_F(SceneTest, CallbackThatReplacesItsOwnSceneIsSafeAndNothingAfterItRuns) {
    bool destroyed = false, later = false, sibling = false;
    {
        auto first = Scene::create();
        auto probe = make<Probe>(&destroyed);
        auto other = Node::create();
        first->addChild(probe);
        first->addChild(other);
        director().runWithScene(first);
        // The middle call-back replaces the scene that owns the sequence running it. Freeing the
        // scene there would pull the node away beneath the call; waiting for the end of the frame
        // avoids that, and the steps after it must be skipped.
        probe->runAction(Sequence::create(
            DelayTime::create(0.3f),
            CallFunc::create([&] { director().replaceScene(sceneWithLayer("HomeLayer")); }),
            CallFunc::create([&] { later = true; })));
        // Due on the same frame, but its scene has gone by then.
        other->runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] { sibling = true; })));
    }
    // One run of ticks covers it all: the replacement happens on frame 18 and the old scene is
    // gone by the end of that same frame.
    ticks(18);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(later);
    EXPECT_FALSE(sibling);
    EXPECT_EQ(director().getRunningScene()->layerClassName(), "HomeLayer");
}

TEST_F(SceneTest, PendingButtonCallbackNeverFiresAfterReplace) {
    auto layer = runSceneWithLayer();
    auto menu = Menu::create();
    auto item = MenuItemImage::create("", "", [](Ref*) {});
    bool called = false;
    // `item` is held by the test and outlives its scene, so only the halting of its delayed action
    // can keep this from being called.
    item->setCallback([&](Ref*) { called = true; });
    menu->addChild(item);
    layer->addChild(menu);
    // The press-animated button delays its callback with an action on itself.
    item->runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] { item->activate(); })));
    // The delay needs 18 frames. The scene is replaced after 10, and the 30 ticks that follow pass
    // the moment it would have fired.
    ticks(10);
    director().replaceScene(Scene::create());
    ticks(30);
    EXPECT_FALSE(called);
}

// Pictures are 4 bytes a pixel in the cache's budget.
TEST_F(SceneTest, TexturesOfAReleasedSceneStayWithinTheBudgetLeastRecentlyUsedFirst) {
    addImage("a.png", 10, 10);  //   400 bytes
    addImage("b.png", 20, 20);  //  1600 bytes
    addImage("c.png", 10, 10);  //   400 bytes
    TextureCache::instance().setBudget(2000);
    auto first = Scene::create();
    first->addChild(Sprite::create("a.png"));
    first->addChild(Sprite::create("c.png"));
    director().runWithScene(first);
    // The director now holds the only pointer to the scene, so replacing it really releases its
    // pictures.
    first.reset();
    // This sprite dies at once; its only effect is to renew the picture's last use.
    Sprite::create("a.png");  // a used after c: c is now the least recently used
    auto second = Scene::create();
    second->addChild(Sprite::create("b.png"));
    director().replaceScene(second);
    // The old scene lives until the frame ends, so all three pictures are still in use and nothing
    // is dropped yet.
    EXPECT_EQ(TextureCache::instance().size(), 3u);
    ticks(1);
    // 2400 bytes over a budget of 2000: c goes, a (used more recently) stays.
    EXPECT_EQ(TextureCache::instance().size(), 2u);
    EXPECT_EQ(TextureCache::instance().bytes(), 2000u);
    // `loads` counts the decodes done by the fake device, so an unchanged number means the picture
    // came from the cache.
    int loads = device_->loads;
    Sprite::create("b.png");
    Sprite::create("a.png");
    EXPECT_EQ(device_->loads, loads) << "the running scene's and the recent picture stay cached";
    Sprite::create("c.png");
    EXPECT_EQ(device_->loads, loads + 1) << "the dropped one is decoded afresh";
}

TEST_F(SceneTest, GoingBackToAScreenWithinTheBudgetDecodesNothingAgain) {
    addImage("home.png", 30, 30);
    addImage("item.png", 30, 30);
    auto home = Scene::create();
    home->addChild(Sprite::create("home.png"));
    director().runWithScene(home);
    home.reset();
    auto item = Scene::create();
    item->addChild(Sprite::create("item.png"));
    director().replaceScene(item);
    item.reset();
    ticks(1);
    // Each picture takes 30 x 30 x 4 = 3600 bytes, and the budget is left as the fixture has it.
    // The home scene has been freed by now, so only the cache can spare a second decode.
    int loads = device_->loads;
    auto again = Scene::create();
    again->addChild(Sprite::create("home.png"));
    director().replaceScene(again);
    ticks(1);
    EXPECT_EQ(device_->loads, loads);
    EXPECT_EQ(TextureCache::instance().size(), 2u);
}

TEST_F(SceneTest, WhatIsShownOrHeldStaysEvenOverTheBudget) {
    addImage("a.png", 10, 10);
    addImage("b.png", 20, 20);
    addImage("kept.png", 30, 30);
    // One byte puts any picture over the budget, so whatever stays does so because it is in use.
    TextureCache::instance().setBudget(1);
    auto layer = runSceneWithLayer();
    auto shown = Sprite::create("a.png");
    layer->addChild(shown);
    auto heldElsewhere = Sprite::create("kept.png");  // not in the scene, still alive
    ticks(1);
    EXPECT_EQ(TextureCache::instance().size(), 2u);
    shown->setTexture("b.png");  // the next item, as a learning scene shows it
    // The old picture lost its last user just now, but trimming waits for the end of the frame;
    // for that moment a, b and kept are all cached.
    EXPECT_EQ(TextureCache::instance().size(), 3u);
    ticks(1);
    EXPECT_EQ(TextureCache::instance().size(), 2u) << "within a scene too, the budget holds";
    int loads = device_->loads;
    ticks(60);
    Sprite::create("b.png");
    Sprite::create("kept.png");
    EXPECT_EQ(device_->loads, loads);
    // Nothing used this picture after the switch to b, so it was dropped and has to be decoded
    // again.
    shown->setTexture("a.png");
    EXPECT_EQ(device_->loads, loads + 1);
}

TEST_F(SceneTest, APictureOverThePerPictureLimitIsRefusedWithOneWarning) {
    // 2049 x 2048 pixels is just over the limit; the fake device decodes by header.
    addImage("huge.png", 2049, 2048);
    addImage("fine.png", 2048, 2048);
    std::vector<std::string> warnings;
    tt::setWarningListener([&](const std::string&, const std::string& message) {
        warnings.push_back(message);
    });
    EXPECT_EQ(Sprite::create("huge.png")->getTexture(), nullptr);
    // A second try must fail in the same way but add no second warning.
    EXPECT_EQ(Sprite::create("huge.png")->getTexture(), nullptr);
    EXPECT_NE(Sprite::create("fine.png")->getTexture(), nullptr);
    // The listener refers to a local vector, so it is removed before the test can end. It comes
    // ahead of the ASSERT because a failing ASSERT returns from the function at once.
    tt::setWarningListener({});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("too large"), std::string::npos) << warnings[0];
    // Only the accepted picture is counted; the refused one takes nothing from the budget.
    EXPECT_EQ(TextureCache::instance().bytes(), 2048u * 2048 * 4);
}

// Writes name:key to a log shared by the layers of a test, so the log shows the order of delivery.
// The log is borrowed and must outlive the layer.
class KeyLayer : public Layer {
public:
    KeyLayer(std::vector<std::string>* log, std::string name, std::function<void()> onKey = {})
        : log_(log), name_(std::move(name)), onKey_(std::move(onKey)) {
        setKeyboardEnabled(true);
    }
    void onKeyReleased(KeyCode key) override {
        log_->push_back(name_ + ":" + std::to_string(static_cast<int>(key)));
        // Runs after the entry is written, so the key is on record even when the call-back
        // replaces the scene.
        if (onKey_) onKey_();
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
    std::function<void()> onKey_;
};

TEST_F(SceneTest, KeysGoFrontMostFirstToEveryKeyboardLayer) {
    std::vector<std::string> log;
    auto scene = Scene::create();
    auto home = make<KeyLayer>(&log, "home");
    auto popup = make<KeyLayer>(&log, "popup");
    // Never enables the keyboard, so keys must pass it by although it lies between the two that
    // listen.
    auto deaf = Layer::create();
    scene->addChild(home);
    home->addChild(deaf);
    home->addChild(popup);
    director().runWithScene(scene);
    director().keyReleased(6);
    // The popup is the later child of home and so in front. It doesn't use the key up: home
    // receives the same one afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"popup:6", "home:6"}));
}

TEST_F(SceneTest, ReplaceDuringKeyDeliveryStopsTheRestOfTheOldScene) {
    std::vector<std::string> log;
    auto scene = Scene::create();
    auto home = make<KeyLayer>(&log, "home");
    // The replacement happens while the director is still handing the key round the old scene.
    // Home is next in line and still alive, but its scene no longer runs, so it must get nothing.
    auto popup = make<KeyLayer>(&log, "popup", [&] { director().replaceScene(Scene::create()); });
    scene->addChild(home);
    home->addChild(popup);
    director().runWithScene(scene);
    scene.reset();
    director().keyReleased(6);
    EXPECT_EQ(log, (std::vector<std::string>{"popup:6"}));
    // Lets the frame end, and with it the old scene, while the log its layers point to still
    // exists.
    ticks(1);
}

// The scale is the larger of the two frame-to-design ratios, the visible size is the frame divided
// by it, and the origin is half of what is cropped. For 1080 x 1920 the ratios are 1.406 and
// 1.875, so 576 x 1024 is visible and (768 - 576) / 2 = 96 is cut from each side.
struct ViewCase {
    const char* name;
    float frameW, frameH;
    float scale, visibleW, visibleH, originX, originY;
};

class NoBorderView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(NoBorderView, CoversTheFrameAndCropsEqually) {
    const ViewCase& c = GetParam();
    View view("Tumbletot", Size(c.frameW, c.frameH));
    view.setDesignResolutionSize(768, 1024, ResolutionPolicy::NO_BORDER);
    EXPECT_NEAR(view.getScale(), c.scale, 1e-4);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 1e-2);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 1e-2);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 1e-2);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 1e-2);
    // The design centre lands on the frame centre, and the visible corners on the frame's.
    Vec2 centre = view.pixelsToDesign(Vec2(c.frameW / 2, c.frameH / 2));
    EXPECT_NEAR(centre.x, 384, 1e-2);
    EXPECT_NEAR(centre.y, 512, 1e-2);
    // Pixel y runs downwards and design y upwards, so pixel (0, 0) maps to the top of the visible
    // area: for "wide" that is 128 + 768 = 896.
    Vec2 topLeft = view.pixelsToDesign(Vec2(0, 0));
    EXPECT_NEAR(topLeft.x, c.originX, 1e-2);
    EXPECT_NEAR(topLeft.y, c.originY + c.visibleH, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(
    AspectRatios, NoBorderView,
    ::testing::Values(ViewCase{"design", 768, 1024, 1, 768, 1024, 0, 0},
                      ViewCase{"double", 1536, 2048, 2, 768, 1024, 0, 0},
                      ViewCase{"phone9x16", 1080, 1920, 1.875f, 576, 1024, 96, 0},
                      ViewCase{"tablet10x16", 1200, 1920, 1.875f, 640, 1024, 64, 0},
                      ViewCase{"wide", 1024, 1024, 1.3333334f, 768, 768, 0, 128}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, DirectorSizesComeFromTheView) {
    EXPECT_EQ(director().getWinSize(), Size(768, 1024));
    auto view = make<View>("t", Size(1080, 1920));
    view->setDesignResolutionSize(768, 1024, ResolutionPolicy::NO_BORDER);
    director().setView(view);
    // The window size stays the design size whatever the frame; only the visible size and origin
    // follow the device. Layouts made from fractions of the window can therefore reach into the
    // cropped margin.
    EXPECT_EQ(director().getWinSize(), Size(768, 1024));
    EXPECT_NEAR(director().getVisibleSize().width, 576, 1e-2);
    EXPECT_NEAR(director().getVisibleOrigin().x, 96, 1e-2);
}

TEST_F(EngineTest, ViewCreateUsesTheInstalledFactory) {
    // Checked before a factory is installed, to pin down the default frame size that the next view
    // must differ from.
    EXPECT_EQ(View::create("plain")->getFrameSize(), Size(768, 1024));
    View::setFactory([](const std::string& title) { return make<View>(title, Size(1080, 1920)); });
    Ptr<View> view = View::create("Tumbletot");
    EXPECT_EQ(view->getFrameSize(), Size(1080, 1920));
    EXPECT_EQ(view->getTitle(), "Tumbletot");
}

}  // namespace
