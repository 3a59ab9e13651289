// Pictures that arrive after the scene that shows them was built (a page
// fetching its content while the game runs): a button behaves as it would have
// had the picture been there at load, and nothing changes for pictures that
// were there.
#include <string>
#include <vector>

#include "engine_test_support.h"

using namespace tt;
using tt_test::EngineTest;

namespace {

constexpr Vec2 kCentre(300, 400);
// Inside a 120 x 80 button centred on kCentre, far outside a button of size zero.
constexpr Vec2 kInside(300 + 50, 400 - 30);

class LatePictureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        useDevice().imageSizes["late.png"] = {120, 80};  // decodable once the file is there
    }
    // A scene of one menu holding `button` (not added when `add` is false).
    Ptr<Menu> runMenuScene() {
        auto scene = Scene::create();
        auto layer = Layer::create();
        auto menu = Menu::create();
        menu->setPosition(Vec2(0, 0));
        layer->addChild(menu);
        scene->addChild(layer);
        if (director().getRunningScene()) director().replaceScene(scene);
        else director().runWithScene(scene);
        ticks(2);
        return menu;
    }
    Ptr<MenuItemImage> button(std::vector<std::string>& taps, const std::string& name) {
        auto item = MenuItemImage::create("late.png", "", [&taps, name](Ref*) { taps.push_back(name); });
        item->setPosition(kCentre);
        return item;
    }
    void tap(Vec2 p) {
        director().touchBegan(1, p);
        director().touchEnded(1, p);
        ticks(1);
    }
    void arrive() {
        addImage("late.png", 120, 80);
        FileUtils::instance().noteFilesAdded();
        ticks(1);
    }
};

struct LateCase {
    const char* name;
    bool addedAfterArrival;  // built before the arrival, put into the scene after it
    uint8_t opacity;         // a transparent button still takes touches
    bool hidden;             // a hidden button is not drawn, yet it must be ready when shown
};
void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

class LateButtonTest : public LatePictureTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateButtonTest, TakesThePicturesSizeAndTouchesAsIfItHadBeenThereAtLoad) {
    const LateCase& c = GetParam();
    std::vector<std::string> taps;
    auto menu = runMenuScene();
    auto late = button(taps, "late");
    late->setOpacity(c.opacity);
    late->setVisible(!c.hidden);
    if (!c.addedAfterArrival) menu->addChild(late);
    director().drawScene();
    EXPECT_EQ(late->getContentSize(), Size(0, 0));
    if (!c.addedAfterArrival && !c.hidden) {
        tap(kInside);
        EXPECT_TRUE(taps.empty()) << "a button of size zero took a tap beside its centre";
    }

    arrive();
    if (c.addedAfterArrival) menu->addChild(late);
    late->setVisible(true);
    EXPECT_EQ(late->getContentSize(), Size(120, 80));
    EXPECT_TRUE(late->getNormalImage()->isFound());
    tap(kInside);
    EXPECT_EQ(taps, (std::vector<std::string>{"late"}));
    const std::string lateDump = dumpRunningScene();

    // The same scene built with the picture there from the start.
    auto menuAtLoad = runMenuScene();
    auto atLoad = button(taps, "late");
    atLoad->setOpacity(c.opacity);
    menuAtLoad->addChild(atLoad);
    ticks(1);
    EXPECT_EQ(dumpRunningScene(), lateDump);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateButtonTest,
                         ::testing::Values(LateCase{"in_the_scene", false, 255, false},
                                           LateCase{"transparent", false, 0, false},
                                           LateCase{"hidden_then_shown", false, 255, true},
                                           LateCase{"added_after_the_arrival", true, 255, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LatePictureTest, ASizeTheSceneSetKeepsWhenThePictureArrives) {
    std::vector<std::string> taps;
    auto menu = runMenuScene();
    auto sized = button(taps, "sized");
    sized->setContentSize(Size(40, 40));
    menu->addChild(sized);
    arrive();
    EXPECT_TRUE(sized->getNormalImage()->isFound());
    EXPECT_EQ(sized->getContentSize(), Size(40, 40));
    tap(kInside);
    EXPECT_TRUE(taps.empty());
}

TEST_F(LatePictureTest, ALaterNormalPictureStillGivesItsSize) {
    // A scene replaces the picture (a quiz's next question): the new one's size
    // holds, and the old one arriving late changes nothing.
    std::vector<std::string> taps;
    addImage("other.png", 60, 60);
    auto menu = runMenuScene();
    auto item = button(taps, "item");
    menu->addChild(item);
    item->setNormalImage(Sprite::create("other.png"));
    auto old = Sprite::create("late.png");
    item->addChild(old);  // a stray missing child of the button
    arrive();
    EXPECT_TRUE(old->isFound());
    EXPECT_EQ(item->getContentSize(), Size(60, 60));
}

TEST_F(LatePictureTest, PicturesThereAtLoadAreNotLookedUpAgain) {
    addImage("here.png", 50, 20);
    std::vector<std::string> taps;
    auto menu = runMenuScene();
    auto here = MenuItemImage::create("here.png", "here.png", [&taps](Ref*) { taps.push_back("here"); });
    here->setPosition(kCentre);
    menu->addChild(here);
    director().drawScene();
    const std::string before = dumpRunningScene();
    const int loads = device_->loads;
    FileUtils::instance().noteFilesAdded();
    ticks(1);
    director().drawScene();
    EXPECT_EQ(device_->loads, loads);
    EXPECT_EQ(dumpRunningScene(), before);
    EXPECT_EQ(here->getContentSize(), Size(50, 20));
}

TEST_F(LatePictureTest, ALabelWhoseFontArrivesLateIsDrawnAndSizedAsAtLoad) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    auto free = Label::createWithTTF("Lion", "late.ttf", 40);
    auto boxed = Label::createWithTTF("Lion", "late.ttf", 40, Size(300, 60));
    scene->addChild(free);
    auto outside = Label::createWithTTF("Lion", "late.ttf", 40);  // enters after the arrival
    ticks(1);
    EXPECT_FALSE(free->isDrawn());
    EXPECT_EQ(free->getContentSize(), Size(0, 0));

    std::ofstream(folder_ / "late.ttf") << "font";
    FileUtils::instance().noteFilesAdded();
    ticks(1);
    scene->addChild(boxed);
    scene->addChild(outside);
    const auto atLoad = Label::createWithTTF("Lion", "late.ttf", 40);
    for (const auto& label : {free, outside}) {
        EXPECT_TRUE(label->isDrawn());
        EXPECT_EQ(label->getContentSize(), atLoad->getContentSize());
    }
    EXPECT_TRUE(boxed->isDrawn());
    EXPECT_EQ(boxed->getContentSize(), Size(300, 60)) << "a label's own dimensions stay";
}

TEST_F(LatePictureTest, AnArrivalAsksForAFrameOfAnIdleScene) {
    auto menu = runMenuScene();
    std::vector<std::string> taps;
    menu->addChild(button(taps, "late"));
    director().drawScene();
    ASSERT_FALSE(director().needsDrawing());
    arrive();
    EXPECT_TRUE(director().needsDrawing()) << "the arrived picture would wait for another change to be seen";
}

}  // namespace
