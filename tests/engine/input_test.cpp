// Touch dispatch (front-most first, swallowing, one finger) and the menu's
// select / unselect / activate protocol.
#include <string>
#include <vector>

#include "engine_test_support.h"

using namespace tt;
using tt_test::EngineTest;

namespace {

// Checks who receives a touch and in what order. Tests build nodes with listeners, or menus with
// items, feed touches to the director by finger id and compare the shared log, in which every
// handler appends its name and event. Because all handlers write to one list, the log shows the
// order between nodes as well as the events of each. The menu fixture builds on the touch fixture,
// so plain listeners and menu items can compete for the same touch.
class TouchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        layer = runSceneWithLayer();
    }
    // A node with one listener that logs its events under `name`.
    Ptr<Node> listenerNode(const std::string& name, bool claims, bool swallows, int z = 0) {
        auto node = Node::create();
        auto listener = TouchListener::create();
        listener->setSwallowTouches(swallows);
        // The name is captured by value because the listener lives on after this function has
        // returned. The returned value is the claim: only a listener that returns true gets the
        // moves and the end of this touch.
        listener->onTouchBegan = [this, name, claims](Touch&) {
            log.push_back(name + ".began");
            return claims;
        };
        listener->onTouchMoved = [this, name](Touch&) { log.push_back(name + ".moved"); };
        listener->onTouchEnded = [this, name](Touch&) { log.push_back(name + ".ended"); };
        node->addTouchListener(listener);
        layer->addChild(node, z);
        return node;
    }
    void tap(Vec2 p = Vec2(100, 100)) {
        director().touchBegan(1, p);
        // Moves by a single unit, enough to produce a move event while staying well inside a 100 x
        // 100 button touched at its centre.
        director().touchMoved(1, p + Vec2(1, 1));
        director().touchEnded(1, p + Vec2(1, 1));
    }
    Ptr<Layer> layer;
    std::vector<std::string> log;
};

struct SwallowCase {
    const char* name;
    bool frontClaims, frontSwallows;
    std::vector<std::string> expected;
};

class Swallowing : public TouchTest, public ::testing::WithParamInterface<SwallowCase> {};

// The two nodes differ in z, so the front one is asked first although both cover the touch. When
// it claims without swallowing, the back one is asked too, and each later event goes to both,
// front first. When it declines, its swallow setting has no effect and the back one gets the whole
// touch.
TEST_P(Swallowing, FrontMostListenerIsAskedFirst) {
    const SwallowCase& c = GetParam();
    listenerNode("back", true, true, 0);
    listenerNode("front", c.frontClaims, c.frontSwallows, 1);
    tap();
    EXPECT_EQ(log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Swallowing,
    ::testing::Values(
        SwallowCase{"swallowed", true, true, {"front.began", "front.moved", "front.ended"}},
        SwallowCase{"shared", true, false,
                    {"front.began", "back.began", "front.moved", "back.moved", "front.ended", "back.ended"}},
        SwallowCase{"declined", false, true, {"front.began", "back.began", "back.moved", "back.ended"}}),
    [](const ::testing::TestParamInfo<SwallowCase>& info) { return std::string(info.param.name); });

// Both listeners claim and swallow, so only the one asked first can appear in the log.
TEST_F(TouchTest, LaterAddedSiblingIsInFrontAtEqualZ) {
    listenerNode("first", true, true);
    listenerNode("second", true, true);
    director().touchBegan(1, Vec2(5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"second.began"}));
}

TEST_F(TouchTest, ChildrenAreInFrontOfTheirParent) {
    auto parent = listenerNode("parent", true, true);
    auto child = Node::create();
    auto listener = TouchListener::create();
    // Declines on purpose: the touch then goes on to the parent, and the log shows both in the
    // order they were asked.
    listener->onTouchBegan = [this](Touch&) { log.push_back("child.began"); return false; };
    child->addTouchListener(listener);
    parent->addChild(child);
    director().touchBegan(1, Vec2(5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"child.began", "parent.began"}));
}

TEST_F(TouchTest, InvisibleSubtreesAndDisabledListenersGetNothing) {
    auto hiddenParent = Node::create();
    layer->addChild(hiddenParent, 5);
    hiddenParent->setVisible(false);
    auto inner = listenerNode("inner", true, true);
    // Moves the node from the layer to the hidden parent. Its own visible flag stays set, so only
    // the hidden ancestor can keep the touch from it. The local pointer keeps the node alive
    // between the two calls.
    inner->removeFromParent();
    hiddenParent->addChild(inner);
    // In front of "back" and set to swallow, so the touch would end here if a disabled listener
    // were still asked.
    auto off = listenerNode("off", true, true, 4);
    off->touchListeners()[0]->setEnabled(false);
    listenerNode("back", true, true, 0);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"back.began", "back.moved", "back.ended"}));
}

// While finger 1 is down, the whole sequence of finger 2 is dropped, and its end does not end the
// first touch: "only.ended" appears once, from finger 1.
TEST_F(TouchTest, SecondFingerIsIgnoredWhileOneIsDown) {
    listenerNode("only", true, true);
    director().touchBegan(1, Vec2(5, 5));
    director().touchBegan(2, Vec2(50, 50));
    director().touchMoved(2, Vec2(60, 60));
    director().touchEnded(2, Vec2(60, 60));
    director().touchEnded(1, Vec2(5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"only.began", "only.ended"}));
    director().touchBegan(2, Vec2(5, 5));  // the first has ended: a new touch is welcome
    EXPECT_EQ(log.back(), "only.began");
}

TEST_F(TouchTest, ListenerNodeRemovedMidTouchGetsNoMoreEvents) {
    auto node = listenerNode("gone", true, true);
    director().touchBegan(1, Vec2(5, 5));
    // The layer and the local pointer each hold the node, so both have to let go before it is
    // freed.
    node->removeFromParent();
    node.reset();  // freed: delivering to it would touch freed memory
    director().touchMoved(1, Vec2(6, 6));
    director().touchEnded(1, Vec2(6, 6));
    EXPECT_EQ(log, (std::vector<std::string>{"gone.began"}));
}

TEST_F(TouchTest, TouchLocationsAreTrackedForTheClaimingListener) {
    auto node = Node::create();
    auto listener = TouchListener::create();
    Vec2 start, previous, current;
    listener->onTouchBegan = [](Touch&) { return true; };
    // Runs for both moves and overwrites the values, so what is checked below belongs to the
    // second: the start is still (10, 10), and the previous location is the first move's (20, 15),
    // not the start.
    listener->onTouchMoved = [&](Touch& t) {
        start = t.getStartLocation();
        previous = t.getPreviousLocation();
        current = t.getLocation();
    };
    node->addTouchListener(listener);
    layer->addChild(node);
    director().touchBegan(1, Vec2(10, 10));
    director().touchMoved(1, Vec2(20, 15));
    director().touchMoved(1, Vec2(30, 25));
    EXPECT_EQ(start, Vec2(10, 10));
    EXPECT_EQ(previous, Vec2(20, 15));
    EXPECT_EQ(current, Vec2(30, 25));
}

class MenuTest : public TouchTest {
protected:
    // A button of 100 x 100 centred at `centre`, logging its protocol calls.
    class LoggingItem : public MenuItemImage {
    public:
        LoggingItem(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
        // Logs before calling the base class, here and in the two methods below. For activate this
        // order matters: the base class runs the callback, which logs too, so "activate" comes
        // before "callback".
        void selected() override { log_->push_back(name_ + ".selected"); MenuItemImage::selected(); }
        void unselected() override { log_->push_back(name_ + ".unselected"); MenuItemImage::unselected(); }
        void activate() override { log_->push_back(name_ + ".activate"); MenuItemImage::activate(); }

    private:
        // Borrowed from the fixture, which must outlive the items.
        std::vector<std::string>* log_;
        std::string name_;
    };
    Ptr<LoggingItem> item(const std::string& name, Vec2 centre) {
        auto button = make<LoggingItem>(&log, name);
        button->initWithNormalImage("", "", "", [this, name](Ref*) { log.push_back(name + ".callback"); });
        // A size set by hand gives the item an area to hit, so these tests need no image files and
        // no device.
        button->setContentSize(Size(100, 100));
        button->setPosition(centre);
        return button;
    }
};

// The item is unselected before it is activated, so a callback finds it already back in its normal
// state.
TEST_F(MenuTest, TapSelectsUnselectsThenActivates) {
    auto menu = Menu::create();
    menu->addChild(item("play", Vec2(384, 300)));
    layer->addChild(menu);
    tap(Vec2(384, 300));
    EXPECT_EQ(log, (std::vector<std::string>{"play.selected", "play.unselected", "play.activate", "play.callback"}));
}

TEST_F(MenuTest, FrontMostItemUnderTheFingerWins) {
    auto menu = Menu::create();
    menu->addChild(item("under", Vec2(384, 300)));
    menu->addChild(item("over", Vec2(404, 300)));
    layer->addChild(menu);
    // At x = 394 the finger is inside both items: "under" reaches from 334 to 434 and "over" from
    // 354 to 454. They have the same z, so the one added later wins.
    director().touchBegan(1, Vec2(394, 300));
    EXPECT_EQ(log, (std::vector<std::string>{"over.selected"}));
}

TEST_F(MenuTest, MovingOffUnselectsAndActivatesNothing) {
    auto menu = Menu::create();
    menu->addChild(item("play", Vec2(384, 300)));
    layer->addChild(menu);
    director().touchBegan(1, Vec2(384, 300));
    // The item reaches from 250 to 350 in y, so 600 is well outside. The unselect comes with this
    // move; the end that follows adds nothing to the log.
    director().touchMoved(1, Vec2(384, 600));
    director().touchEnded(1, Vec2(384, 600));
    EXPECT_EQ(log, (std::vector<std::string>{"play.selected", "play.unselected"}));
}

TEST_F(MenuTest, MovingAcrossItemsSwitchesTheSelection) {
    auto menu = Menu::create();
    menu->addChild(item("a", Vec2(100, 100)));
    menu->addChild(item("b", Vec2(300, 100)));
    layer->addChild(menu);
    director().touchBegan(1, Vec2(100, 100));
    // Leaving one item and reaching the other in a single move unselects the first before it
    // selects the second. The release then activates the item under the finger, not the one where
    // the touch began.
    director().touchMoved(1, Vec2(300, 100));
    director().touchEnded(1, Vec2(300, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"a.selected", "a.unselected", "b.selected", "b.unselected",
                                             "b.activate", "b.callback"}));
}

TEST_F(MenuTest, DisabledItemsAndHiddenMenusLetTheTouchThrough) {
    // Lies behind all three menus, so it is reached only if each of them lets the touch pass, each
    // for a different reason: a disabled item, a hidden menu and a disabled menu.
    listenerNode("behind", true, true, -1);
    auto menu = Menu::create();
    auto disabled = item("off", Vec2(100, 100));
    disabled->setEnabled(false);
    menu->addChild(disabled);
    auto hiddenMenu = Menu::create();
    hiddenMenu->addChild(item("hidden", Vec2(100, 100)));
    hiddenMenu->setVisible(false);
    auto disabledMenu = Menu::create();
    disabledMenu->addChild(item("menuOff", Vec2(100, 100)));
    disabledMenu->setEnabled(false);
    layer->addChild(menu);
    layer->addChild(hiddenMenu);
    layer->addChild(disabledMenu);
    director().touchBegan(1, Vec2(100, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"behind.began"}));
}

TEST_F(MenuTest, HitTestUsesTheMenusOwnSpaceAndTheItemsScale) {
    auto holder = Node::create();
    // The item's centre (50, 50) is in the menu's space; with the holder at (200, 200) it lies at
    // (250, 250) in the world.
    holder->setPosition(200, 200);
    layer->addChild(holder);
    auto menu = Menu::create();
    auto big = item("big", Vec2(50, 50));
    big->setScale(2.0f);  // 200 x 200 on screen, from (150,150) to (350,350) in the world
    menu->addChild(big);
    holder->addChild(menu);
    // (340, 340) is a hit only because of the scale: at its plain size the item would end at 300.
    // The second tap, at 140, is just outside the edge at 150 and must log nothing.
    director().touchBegan(1, Vec2(340, 340));
    director().touchEnded(1, Vec2(340, 340));
    director().touchBegan(1, Vec2(140, 140));
    director().touchEnded(1, Vec2(140, 140));
    EXPECT_EQ(log, (std::vector<std::string>{"big.selected", "big.unselected", "big.activate", "big.callback"}));
}

TEST_F(MenuTest, ImageButtonShowsItsSelectedPictureWhilePressed) {
    // The sizes have to be registered before the button is created, because its content size comes
    // from the pictures loaded then.
    addImage("n.png", 80, 40);
    addImage("s.png", 80, 40);
    auto button = MenuItemImage::create("n.png", "s.png", [](Ref*) {});
    EXPECT_EQ(button->getContentSize(), Size(80, 40));
    EXPECT_TRUE(button->getNormalImage()->isVisible());
    EXPECT_FALSE(button->getSelectedImage()->isVisible());
    // Called directly, without a menu or a touch: the switch of pictures belongs to the button
    // itself.
    button->selected();
    EXPECT_FALSE(button->getNormalImage()->isVisible());
    EXPECT_TRUE(button->getSelectedImage()->isVisible());
    button->unselected();
    EXPECT_TRUE(button->getNormalImage()->isVisible());
    // A new normal picture gives the button its size.
    addImage("wide.png", 300, 50);
    button->setNormalImage(Sprite::create("wide.png"));
    EXPECT_EQ(button->getContentSize(), Size(300, 50));
    // Still one normal and one selected picture: the new normal picture replaced the old child and
    // was not added beside it.
    EXPECT_EQ(button->getChildren().size(), 2u);
}

TEST_F(MenuTest, DisabledButtonIgnoresActivate) {
    int calls = 0;
    // The callback also checks that it is told which item was activated.
    auto button = MenuItemImage::create("", "", [&](Ref* sender) { ++calls; EXPECT_NE(sender, nullptr); });
    button->activate();
    button->setEnabled(false);
    // Calls the item directly, past the menu's own check, so it is the item that must refuse; the
    // count stays at 1.
    button->activate();
    EXPECT_EQ(calls, 1);
}

}  // namespace
