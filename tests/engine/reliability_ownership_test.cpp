// Node ownership when a scene is replaced with work still pending: actions
// holding their targets, call-backs holding nodes of their own scene, timers,
// endless actions, retained lists and a delayed button call-back. The old scene
// must be freed completely at the end of the frame, nothing of it may run
// again, and a call-back that replaces its own scene may still use its node
// until it returns (the sanitizer build turns any use after free into a failure).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tt/tt.h"

namespace {

int gAlive = 0;

// A node that counts the instances alive.
class CountedNode : public tt::Node {
public:
    CountedNode() { ++gAlive; }
    ~CountedNode() override { --gAlive; }
    int value = 7;
};

class CountedLayer : public tt::Layer {
public:
    CountedLayer() { ++gAlive; }
    ~CountedLayer() override { --gAlive; }
    std::vector<tt::Ptr<tt::Node>> retained;  // the lists scenes keep of their buttons
};

class CountedItem : public tt::MenuItem {
public:
    CountedItem() { ++gAlive; }
    ~CountedItem() override { --gAlive; }
};

struct Pending {
    const char* name;
    // Adds pending work under `layer`; `fired` counts call-backs that ran.
    std::function<void(CountedLayer& layer, int& fired)> build;
};

tt::Ptr<CountedNode> child(CountedLayer& layer) {
    auto node = tt::make<CountedNode>();
    layer.addChild(node);
    return node;
}

const Pending kPending[] = {
    {"action_holding_its_target",
     [](CountedLayer& layer, int&) {
         child(layer)->runAction(tt::MoveTo::create(5, tt::Vec2(100, 100)));
     }},
    {"callback_holding_its_own_node",
     [](CountedLayer& layer, int& fired) {
         tt::Ptr<CountedNode> node = child(layer);
         node->runAction(tt::Sequence::create(
             tt::DelayTime::create(1), tt::CallFunc::create([node, &fired] { fired += node->value; })));
     }},
    {"timer_holding_its_own_node",
     [](CountedLayer& layer, int& fired) {
         tt::Ptr<CountedNode> node = child(layer);
         node->schedule([node, &fired](float) { fired += node->value; }, 1.0f, "tick");
     }},
    {"endless_action_with_a_callback",
     [](CountedLayer& layer, int& fired) {
         tt::Ptr<CountedNode> node = child(layer);
         node->runAction(tt::RepeatForever::create(tt::Sequence::create(
             tt::ScaleTo::create(0.5f, 2), tt::DelayTime::create(2),
             tt::CallFunc::create([node, &fired] { ++fired; }))));
     }},
    {"retained_list_of_children",
     [](CountedLayer& layer, int&) {
         for (int i = 0; i < 5; ++i) layer.retained.push_back(child(layer));
     }},
    {"delayed_button_callback",
     [](CountedLayer& layer, int& fired) {
         auto menu = tt::Menu::create();
         auto item = tt::make<CountedItem>();
         item->setCallback([&fired](tt::Ref*) { ++fired; });
         menu->addChild(item);
         layer.addChild(menu);
         layer.retained.push_back(item);
         // The press animation's call-back, 0.3 s after the release.
         tt::MenuItem* raw = item.get();
         item->runAction(tt::Sequence::create(tt::DelayTime::create(0.3f),
                                              tt::CallFunc::create([raw] { raw->activate(); })));
     }},
    {"action_on_a_node_already_removed",
     [](CountedLayer& layer, int& fired) {
         tt::Ptr<CountedNode> node = child(layer);
         node->runAction(tt::Sequence::create(tt::DelayTime::create(1),
                                              tt::CallFunc::create([&fired] { ++fired; })));
         node->removeFromParent();  // with cleanup: the action goes with it
     }},
};

class OwnershipTest : public ::testing::TestWithParam<Pending> {
protected:
    void SetUp() override {
        tt::Director::reset();
        gAlive = 0;
    }
    void TearDown() override { tt::Director::reset(); }
    static void frames(int count) {
        for (int i = 0; i < count; ++i) tt::Director::getInstance()->tick();
    }
    static tt::Ptr<tt::Scene> sceneWith(tt::Ptr<CountedLayer>& layer) {
        auto scene = tt::Scene::create();
        layer = tt::make<CountedLayer>();
        layer->init();
        scene->addChild(layer);
        return scene;
    }
};

TEST_P(OwnershipTest, ReplacedSceneIsFreedAtTheEndOfTheFrameAndNothingOfItRunsAgain) {
    const Pending pending = GetParam();
    int fired = 0;
    {
        tt::Ptr<CountedLayer> layer;
        tt::Director::getInstance()->runWithScene(sceneWith(layer));
        pending.build(*layer, fired);
        frames(6);  // the work is under way
    }
    ASSERT_GT(gAlive, 0);
    EXPECT_EQ(fired, 0) << "nothing was due yet";

    tt::Ptr<CountedLayer> next;
    tt::Director::getInstance()->replaceScene(sceneWith(next));
    const int aliveWithNext = 1;  // the new scene's layer
    frames(1);
    EXPECT_EQ(gAlive, aliveWithNext) << pending.name << ": the old scene was not freed";
    frames(600);  // ten seconds: every delay of the old scene is long past
    EXPECT_EQ(fired, 0) << pending.name << ": a call-back of the old scene ran";
    EXPECT_EQ(gAlive, aliveWithNext);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnershipTest, ::testing::ValuesIn(kPending),
                         [](const auto& info) { return std::string(info.param.name); });

// A button call-back replaces its own scene (every back button does) and goes on
// using its node before it returns: the old scene must live until the frame ends.
TEST(OwnershipInFrame, CallbackThatReplacesItsOwnSceneMayStillUseItsNode) {
    tt::Director::reset();
    gAlive = 0;
    int seenAfterReplace = 0;
    {
        auto scene = tt::Scene::create();
        auto layer = tt::make<CountedLayer>();
        layer->init();
        scene->addChild(layer);
        tt::Director::getInstance()->runWithScene(scene);
        tt::Ptr<CountedNode> node = tt::make<CountedNode>();
        layer->addChild(node);
        CountedNode* raw = node.get();
        node->runAction(tt::Sequence::create(
            tt::DelayTime::create(0.1f), tt::CallFunc::create([raw, &seenAfterReplace] {
                auto next = tt::Scene::create();
                next->addChild(tt::Layer::create());
                tt::Director::getInstance()->replaceScene(next);
                seenAfterReplace = raw->value;  // still alive: freed at the end of the frame
                raw->value = 8;
            })));
    }
    for (int i = 0; i < 12; ++i) tt::Director::getInstance()->tick();
    EXPECT_EQ(seenAfterReplace, 7);
    EXPECT_EQ(gAlive, 0) << "the replaced scene outlived its frame";
    tt::Director::reset();
}

}  // namespace
