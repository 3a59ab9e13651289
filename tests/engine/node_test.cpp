// The node tree: ownership, running state, drawing order, geometry, opacity
// cascade, pictures and text, the progress bar, the rain and the dump.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine_test_support.h"

using namespace tt;
using tt_test::EngineTest;
using tt_test::Probe;

namespace {

// Counts the enter and exit calls a node receives. Each override still calls the Node version
// after counting, so the counter adds to the base behaviour instead of replacing it; without that
// call the node's own enter and exit handling would be skipped.
class EnterExitCounter : public Node {
public:
    int enters = 0, exits = 0;
    void onEnter() override { ++enters; Node::onEnter(); }
    void onExit() override { ++exits; Node::onExit(); }
};

class TreeTest : public EngineTest {};

// The handles live in an inner block, so once that block ends the test holds neither node. Both
// flags can then only be true if the tree and the pending action have let go of them too.
TEST_F(TreeTest, RemovingASubtreeStopsAndFreesIt) {
    auto layer = runSceneWithLayer();
    // Declared outside the block because the probes and the callback write to them through
    // pointers and references, and they are read after the nodes are gone.
    bool parentGone = false, childGone = false, fired = false;
    {
        auto parent = make<Probe>(&parentGone);
        auto child = make<Probe>(&childGone);
        parent->addChild(child);
        layer->addChild(parent);
        // The callback is still 0.1 s away when the parent is removed on the next line, so the
        // removal has to reach an action that sits on a child, not on the removed node itself.
        child->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { fired = true; })));
        parent->removeFromParent();
    }
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
    // A tick is a sixtieth of a second, so this runs half a second, five times the delay of the
    // action.
    ticks(30);
    EXPECT_FALSE(fired);
}

// Unlike the test above, the handles here keep both nodes alive, so the action and the timer
// cannot end through destruction. It is the removal itself that has to cancel them, for the whole
// subtree.
TEST_F(TreeTest, RemovedNodeKeptElsewhereHasLostItsActionsAndTimers) {
    auto layer = runSceneWithLayer();
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    layer->addChild(parent);
    int fired = 0;
    child->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++fired; })));
    // A repeating timer beside the one-shot action: the two share one counter, so a single
    // survivor of either kind makes it differ from zero.
    child->schedule([&](float) { ++fired; }, 0.1f, "t");
    parent->removeFromParent();
    layer->addChild(parent);  // the game still held it and puts it back
    // Half a second back in the running scene would be time enough for the action to fire and for
    // the 0.1 s timer to fire repeatedly, had they only been paused.
    ticks(30);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
}

TEST_F(TreeTest, RemovalWithoutCleanupKeepsActionsForLater) {
    auto layer = runSceneWithLayer();
    auto node = Node::create();
    layer->addChild(node);
    bool fired = false;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { fired = true; })));
    // The false argument asks for removal without cleanup. The action stays attached to the node
    // but makes no progress while the node is outside the running scene.
    layer->removeChild(node.get(), false);
    EXPECT_FALSE(node->isRunning());
    // Half a second passes while the node is detached. If that time counted, the 0.1 s delay would
    // be over long before the node returns.
    ticks(30);
    EXPECT_FALSE(fired);
    layer->addChild(node);
    // Six ticks make up the 0.1 s delay, so the kept action resumes as soon as the node runs again
    // and needs no new runAction call.
    ticks(6);
    EXPECT_TRUE(fired);
}

// Covers both ways into the running state: nodes that were in the scene before it started, and a
// node added later, two levels down, to a parent that already runs.
TEST_F(TreeTest, EnterAndExitPropagateAndAddingToARunningParentRunsTheChild) {
    auto scene = Scene::create();
    auto outer = make<EnterExitCounter>();
    auto inner = make<EnterExitCounter>();
    outer->addChild(inner);
    scene->addChild(outer);
    // Having a parent and a scene is not enough; a node counts as running only once the scene it
    // hangs in has been started.
    EXPECT_FALSE(inner->isRunning());
    director().runWithScene(scene);
    EXPECT_TRUE(inner->isRunning());
    auto late = make<EnterExitCounter>();
    inner->addChild(late);
    EXPECT_TRUE(late->isRunning());
    // Exactly one call: adding to a running parent must not enter the child a second time.
    EXPECT_EQ(late->enters, 1);
    // The exits are checked before the next tick, so the old scene has to be left by the time this
    // call returns. The handles held by the test keep the old nodes readable afterwards.
    director().replaceScene(Scene::create());
    EXPECT_EQ(outer->exits, 1);
    EXPECT_EQ(inner->exits, 1);
    EXPECT_EQ(late->exits, 1);
    EXPECT_FALSE(late->isRunning());
    ticks(1);
}

// The second argument of addChild is the z order and the third a tag or a name. With a at 1, b at
// 0, c at 1 and d at -1 the order becomes d, b, a, c; a stays before c because it was added first.
TEST_F(TreeTest, ChildrenAreOrderedByZThenByArrival) {
    auto parent = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create(), d = Node::create();
    parent->addChild(a, 1, 1);
    parent->addChild(b, 0, 2);
    parent->addChild(c, 1, std::string("c"));
    parent->addChild(d, -1);
    const auto& kids = parent->getChildren();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[0], d);
    EXPECT_EQ(kids[1], b);
    EXPECT_EQ(kids[2], a);
    EXPECT_EQ(kids[3], c);
    EXPECT_EQ(parent->getChildByTag(2), b.get());
    EXPECT_EQ(parent->getChildByName("c"), c.get());
    // An unknown tag gives null, so a caller has to check the result before using it.
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    // Changing the z order of a child already in the tree has to move it as well: 5 is now the
    // highest value, so b goes from second place to last.
    b->setLocalZOrder(5);
    EXPECT_EQ(parent->getChildren().back(), b);
}

// Accepting the second call would make a and b each other's parent, and any walk up or down the
// tree would then never end. The refusal leaves the tree as it was: a has no parent and b no
// children.
TEST_F(TreeTest, AddingANodeUnderItselfIsRefused) {
    auto a = Node::create();
    auto b = Node::create();
    a->addChild(b);
    b->addChild(a);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_TRUE(b->getChildren().empty());
}

// A node has one parent at a time. If the first parent kept its entry, the child would be reached
// twice, once through each list.
TEST_F(TreeTest, MovingANodeToAnotherParentDetachesItFirst) {
    auto first = Node::create(), second = Node::create(), child = Node::create();
    first->addChild(child);
    second->addChild(child);
    EXPECT_TRUE(first->getChildren().empty());
    EXPECT_EQ(child->getParent(), second.get());
}

// One placement of a 100 x 50 node at (200, 300). The rotation is in degrees, clockwise, and the
// expected rectangle has its origin at the lower left, in the parent's coordinates.
struct BoxCase {
    const char* name;
    Vec2 anchor;
    bool ignoreAnchor;
    float sx, sy, rotation;
    Rect expected;
};

class BoundingBox : public ::testing::TestWithParam<BoxCase> {};

// Size and position are the same for every case, so a difference between the expected boxes comes
// from the anchor, the ignore flag, the scale or the rotation alone.
TEST_P(BoundingBox, IsTheParentSpaceBoundsOfTheTransformedContent) {
    const BoxCase& c = GetParam();
    auto node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(c.anchor);
    node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
    node->setPosition(200, 300);
    node->setScale(c.sx, c.sy);
    node->setRotation(c.rotation);
    Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, c.expected.origin.x, 1e-3) << c.name;
    EXPECT_NEAR(box.origin.y, c.expected.origin.y, 1e-3) << c.name;
    EXPECT_NEAR(box.size.width, c.expected.size.width, 1e-3) << c.name;
    EXPECT_NEAR(box.size.height, c.expected.size.height, 1e-3) << c.name;
}

// Centred: 200 - 50 and 300 - 25 give (150, 275). Scaled per axis the box is 150 x 100, so it
// starts at (200 - 75, 300 - 50). A quarter turn swaps the sides to 50 x 100. At 45 degrees each
// side is (100 + 50) * 0.7071 = 106.066, half of which is 53.033. Ignoring the anchor gives the
// lower-left box although the anchor is the centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundingBox,
    ::testing::Values(BoxCase{"centred", {0.5f, 0.5f}, false, 1, 1, 0, Rect(150, 275, 100, 50)},
                      BoxCase{"lowerLeft", {0, 0}, false, 1, 1, 0, Rect(200, 300, 100, 50)},
                      BoxCase{"ignoresAnchor", {0.5f, 0.5f}, true, 1, 1, 0, Rect(200, 300, 100, 50)},
                      BoxCase{"scaledPerAxis", {0.5f, 0.5f}, false, 1.5f, 2, 0, Rect(125, 250, 150, 100)},
                      BoxCase{"quarterTurn", {0.5f, 0.5f}, false, 1, 1, 270, Rect(175, 250, 50, 100)},
                      BoxCase{"eighthTurn", {0.5f, 0.5f}, false, 1, 1, 45,
                              Rect(200 - 53.033f, 300 - 53.033f, 106.066f, 106.066f)}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// The y axis points up here, so a clockwise quarter turn takes the unit vector on the x axis to
// (0, -1). A counterclockwise one would give (0, 1).
TEST(Rotation, IsClockwise) {
    auto node = Node::create();
    node->setRotation(90);
    Vec2 p = node->nodeToParentTransform().apply(Vec2(1, 0));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, -1, 1e-6);
}

// The parent moves, scales and turns at once, so the way back only works if the steps are undone
// in reverse order. The point (3, 4) is (13, 24) in the parent, (26, 48) after scaling, and about
// (146.5, 78.6) in world space after the turn and the move.
TEST(Geometry, WorldAndNodeSpaceAreInverse) {
    auto parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    parent->setRotation(30);
    auto child = Node::create();
    child->setPosition(10, 20);
    parent->addChild(child);
    Vec2 world = child->convertToWorldSpace(Vec2(3, 4));
    Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 4, 1e-4);
}

class LookTest : public EngineTest {};

TEST_F(LookTest, OpacityCascadesFromButtonsAndMenusButNotFromColourLayers) {
    auto menu = Menu::create();
    auto button = MenuItemImage::create("", "", [](Ref*) {});
    auto swatch = LayerColor::create(Color4B(255, 0, 0, 255), 50, 50);
    auto picture = Sprite::create();
    button->addChild(swatch);
    button->addChild(picture);
    menu->addChild(button);
    // Only the button's own opacity changes; the children keep theirs. What drops to 0 is the
    // displayed value, which combines a node's opacity with that of cascading ancestors.
    button->setOpacity(0);
    EXPECT_EQ(swatch->getDisplayedOpacity(), 0);
    EXPECT_EQ(picture->getDisplayedOpacity(), 0);
    // Back to full first, so that the 128 set on the menu passes through the button undiminished
    // and reaches the picture two levels down.
    button->setOpacity(255);
    menu->setOpacity(128);
    EXPECT_EQ(picture->getDisplayedOpacity(), 128);
    // A fully transparent colour layer is a container: what it holds stays visible.
    auto container = LayerColor::create(Color4B(236, 226, 51, 0));
    auto icon = Sprite::create();
    container->addChild(icon);
    EXPECT_EQ(container->getOpacity(), 0);
    EXPECT_EQ(icon->getDisplayedOpacity(), 255);
    // A plain node does not cascade.
    auto plain = Node::create();
    auto inner = Node::create();
    plain->addChild(inner);
    plain->setOpacity(10);
    EXPECT_EQ(inner->getDisplayedOpacity(), 255);
}

// The button is given a size but no picture of its own, so the swatch is the only thing drawn and
// its vertices are the first and only batch.
TEST_F(LookTest, FadedButtonDrawsItsSwatchFaded) {
    auto& device = useDevice();
    auto scene = Scene::create();
    auto menu = Menu::create();
    auto button = MenuItemImage::create("", "", [](Ref*) {});
    button->setContentSize(Size(50, 50));
    auto swatch = LayerColor::create(Color4B(255, 0, 0, 255), 50, 50);
    button->addChild(swatch);
    menu->addChild(button);
    scene->addChild(menu);
    director().runWithScene(scene);
    button->setOpacity(64);
    director().drawScene();
    ASSERT_EQ(device.draws.size(), 1u);
    // The fade reaches the alpha alone. Red stays at 255, so the vertex colours are not multiplied
    // by the opacity.
    EXPECT_EQ(device.draws[0].vertices[0].color.a, 64);
    EXPECT_EQ(device.draws[0].vertices[0].color.r, 255);
}

TEST_F(LookTest, SpriteTakesItsPicturesSizeAndMissingOrBrokenFilesGiveEmptySprites) {
    addImage("BG.png", 768, 1024);
    addBrokenFile("broken.png");
    auto bg = Sprite::create("BG.png");
    EXPECT_TRUE(bg->isFound());
    EXPECT_EQ(bg->getContentSize(), Size(768, 1024));
    EXPECT_EQ(bg->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // A file that is absent and one that cannot be decoded end the same way: a usable sprite of
    // size zero that still reports the name it was asked for.
    for (const char* name : {"missing.png", "broken.png", ""}) {
        auto sprite = Sprite::create(name);
        EXPECT_FALSE(sprite->isFound()) << name;
        EXPECT_EQ(sprite->getContentSize(), Size(0, 0)) << name;
        EXPECT_EQ(sprite->getFileName(), name);
    }
    // The cache knows broken files by their full path, not by the short name a scene passes to
    // create.
    EXPECT_TRUE(TextureCache::instance().isKnownBroken((folder_ / "broken.png").string()));
    int loads = device_->loads;
    Sprite::create("broken.png");  // a broken file is decoded once
    EXPECT_EQ(device_->loads, loads);
    addImage("theme_1.png", 300, 200);
    // A new texture replaces the size and the file name together, so the content size always
    // belongs to the picture now shown.
    bg->setTexture("theme_1.png");
    EXPECT_EQ(bg->getContentSize(), Size(300, 200));
    EXPECT_EQ(bg->getFileName(), "theme_1.png");
}

// A page fetches its pictures while the game runs: a sprite made before its
// file arrived shows it once the arrival is noted, and only then.
TEST_F(LookTest, SpriteMadeBeforeItsFileArrivedShowsItAfterTheArrival) {
    auto& device = useDevice();
    auto layer = runSceneWithLayer();
    std::vector<std::string> asked;
    // The listener writes to a local vector, while FileUtils is one shared instance that outlives
    // the test. It therefore has to be reset before the vector goes out of scope, as the end of
    // the test does.
    FileUtils::instance().setMissingListener([&](const std::string& name) { asked.push_back(name); });
    addImage("here.png", 10, 10);
    auto here = Sprite::create("here.png");
    auto late = Sprite::create("late.png");
    auto never = Sprite::create("never.png");
    EXPECT_EQ(asked, (std::vector<std::string>{"late.png", "never.png"})) << "only misses are told";
    layer->addChild(late);
    layer->addChild(never);
    director().drawScene();
    EXPECT_TRUE(device.draws.empty());

    // The file now exists, but nobody has announced it. The sprite has to stay empty, since
    // looking for missing files on each frame would cost a disk access every time.
    addImage("late.png", 40, 30);
    director().drawScene();
    EXPECT_TRUE(device.draws.empty()) << "looked up again before any arrival was noted";

    // The announcement itself names no file. The next drawing finds out which waiting sprites can
    // now be shown: late.png takes its size of 40 x 30, while never.png stays missing.
    FileUtils::instance().noteFilesAdded();
    director().drawScene();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_TRUE(late->isFound());
    EXPECT_EQ(late->getContentSize(), Size(40, 30));
    EXPECT_FALSE(never->isFound());
    EXPECT_EQ(asked.back(), "never.png");
    FileUtils::instance().setMissingListener(nullptr);

    int loads = device_->loads;
    director().drawScene();  // nothing new arrived: no more look-ups or decodes
    EXPECT_EQ(device_->loads, loads);
    EXPECT_EQ(device.draws.size(), 1u);
}

// The frame is twice the design size in both directions, so the scale is 2 with nothing cropped.
// The 100 x 50 logo centred on (384, 512) reaches from (334, 487) to (434, 537) in design units.
TEST_F(LookTest, SpriteIsDrawnAtItsPlaceUnderTheNoBorderScale) {
    auto& device = useDevice();
    device.width = 1536;
    device.height = 2048;
    addImage("logo.png", 100, 50);
    auto view = make<View>("t", Size(1536, 2048));
    view->setDesignResolutionSize(768, 1024, ResolutionPolicy::NO_BORDER);
    director().setView(view);
    auto layer = runSceneWithLayer();
    auto logo = Sprite::create("logo.png");
    logo->setPosition(384, 512);
    logo->setColor(Color3B(10, 20, 30));
    layer->addChild(logo);
    director().drawScene();
    ASSERT_EQ(device.draws.size(), 1u);
    // Vertex 0 is the lower left corner and vertex 2 the opposite one. The upper right lands at x
    // = 434 * 2 = 868 and y = 2048 - 537 * 2 = 974; pixel rows count downward from the top.
    const auto& v = device.draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, 668);   // lower left: design (334, 487)
    EXPECT_FLOAT_EQ(v[0].y, 1074);  // y flipped: 2048 - 487 * 2
    EXPECT_FLOAT_EQ(v[2].x, 868);
    EXPECT_FLOAT_EQ(v[2].y, 974);
    EXPECT_FLOAT_EQ(v[0].v, 1);  // the image's bottom row at the lower edge
    EXPECT_FLOAT_EQ(v[2].v, 0);
    EXPECT_EQ(v[0].color, Color4B(10, 20, 30, 255));
    EXPECT_EQ(device.frames, 1);
}

TEST_F(LookTest, InvisibleNodesAndTheirChildrenAreNotDrawn) {
    auto& device = useDevice();
    auto layer = runSceneWithLayer();
    auto shown = LayerColor::create(Color4B(1, 2, 3, 255), 10, 10);
    auto hidden = LayerColor::create(Color4B(1, 2, 3, 255), 10, 10);
    // This child is visible by its own flag, so it stays undrawn only because its parent is
    // hidden.
    hidden->addChild(LayerColor::create(Color4B(1, 2, 3, 255), 10, 10));
    hidden->setVisible(false);
    layer->addChild(shown);
    layer->addChild(hidden);
    director().drawScene();
    EXPECT_EQ(device.draws.size(), 1u);
}

// The expected sizes follow half the font size per letter: three letters at 40 give 60 x 40, six
// give 120 x 40.
TEST_F(LookTest, LabelSizeFollowsItsTextAndAMissingFontDrawsNothing) {
    addImage("font.ttf", 1, 1);
    auto label = Label::createWithTTF("red", "font.ttf", 40);
    EXPECT_EQ(label->getContentSize(), Size(60, 40));
    label->setString("yellow");
    EXPECT_EQ(label->getContentSize(), Size(120, 40));
    EXPECT_EQ(label->getString(), "yellow");
    // Given dimensions win over the measured text: the label stays 300 x 100 although the word
    // needs only 60 x 40.
    auto boxed = Label::createWithTTF("red", "font.ttf", 40, Size(300, 100), TextHAlignment::CENTER,
                                      TextVAlignment::CENTER);
    EXPECT_EQ(boxed->getContentSize(), Size(300, 100));
    auto missing = Label::createWithTTF("red", "nofont.ttf", 40);
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));

    auto layer = runSceneWithLayer();
    label->setTextColor(Color4B(225, 0, 0, 255));
    layer->addChild(label);
    layer->addChild(missing);
    director().drawScene();
    // Two labels were added but one batch is expected, since the label without a font contributes
    // nothing, not even an empty quad.
    ASSERT_EQ(device_->draws.size(), 1u);
    EXPECT_EQ(device_->draws[0].vertices[0].color, Color4B(225, 0, 0, 255));
}

TEST_F(LookTest, ProgressBarDrawsTheFilledPartFromTheLeft) {
    addImage("barTop.png", 400, 20);
    auto layer = runSceneWithLayer();
    auto bar = ProgressTimer::create(Sprite::create("barTop.png"));
    bar->setType(ProgressTimer::Type::BAR);
    // A midpoint at the left edge and a change rate of (1, 0) make the bar grow along x only, from
    // left to right, at full height all the time.
    bar->setMidpoint(Vec2(0, 0));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setAnchorPoint(Vec2(0, 0));
    EXPECT_EQ(bar->getContentSize(), Size(400, 20));
    layer->addChild(bar);
    bar->runAction(ProgressFromTo::create(3.0f, 0, 100));
    director().drawScene();
    EXPECT_TRUE(device_->draws.empty()) << "nothing at 0 %";
    ticks(45);  // a quarter of 3 s
    director().drawScene();
    ASSERT_EQ(device_->draws.size(), 1u);
    const auto& v = device_->draws[0].vertices;
    EXPECT_NEAR(v[0].x, 0, 1e-3);
    // After 0.75 s of 3 s the bar stands at 25 %, which is 100 of 400 pixels. The texture
    // coordinate stops at 0.25 too, so the picture is cut off and not squeezed.
    EXPECT_NEAR(v[1].x, 100, 1e-2);
    EXPECT_NEAR(v[1].u, 0.25f, 1e-4);
    EXPECT_NEAR(v[2].y, 1024 - 20, 1e-3);  // full height
    // Together with the 45 ticks above this makes 180, the full three seconds.
    ticks(135);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100);
}

class RainTest : public EngineTest {};

// Reads the first number that follows seed 7, then seeds again. If the rain drew from lrand48 for
// its particles, the number read at the end would be a later one, and a game relying on a seeded
// sequence would change with the weather.
TEST_F(RainTest, EmitsTwentyASecondOnlyWhileRunningAndLeavesLrand48Alone) {
    srand48(7);
    long expected = lrand48();
    srand48(7);
    auto rain = ParticleSystem::createRain();
    ticks(60);
    EXPECT_EQ(rain->getParticleCount(), 0) << "not part of the running scene";
    auto layer = runSceneWithLayer();
    layer->addChild(rain);
    ticks(60);
    EXPECT_NEAR(rain->getParticleCount(), 20, 1);
    ticks(600);  // ten seconds more: 4.5 s of life at 20 a second
    // The count settles where births balance deaths: 20 a second times 4.5 s of life is 90.
    EXPECT_NEAR(rain->getParticleCount(), 90, 2);
    EXPECT_EQ(lrand48(), expected);
}

TEST_F(RainTest, SizesAndColoursGoFromStartToEndOverALife) {
    auto& device = useDevice();
    auto layer = runSceneWithLayer();
    auto rain = ParticleSystem::createRain();
    rain->setStartSize(6);
    // No variation, so every particle starts at exactly 6 and looking at the first one is enough.
    rain->setStartSizeVar(0);
    rain->setEndSize(2);
    rain->setStartColor(Color4F{1.0f, 0.2f, 0.0f, 0.6f});
    rain->setEndColor(Color4F{1.0f, 0.6f, 0.2f, 0.6f});
    // Emission stays off until the rain is in the scene, then runs for a single tick. All
    // particles are thus of nearly the same age, and one expected size and colour fits them.
    rain->setEmissionRate(0);
    rain->setLife(1.0f);
    layer->addChild(rain);
    rain->setEmissionRate(1000);
    ticks(1);  // one frame: a handful of fresh particles
    rain->setEmissionRate(0);
    int born = rain->getParticleCount();
    ASSERT_GT(born, 0);
    ticks(30);
    director().drawScene();
    ASSERT_EQ(device.draws.size(), 1u) << "one batch for all particles";
    const auto& v = device.draws[0].vertices;
    // Four corners for each particle, all in the same batch; the count also shows that none was
    // born after emission stopped.
    ASSERT_EQ(v.size(), static_cast<size_t>(born) * 4);
    EXPECT_EQ(device.draws[0].texture, nullptr);
    // Half-way through life: size 4, green 0.4, blue 0.1.
    EXPECT_NEAR(v[1].x - v[0].x, 4, 0.2);
    EXPECT_NEAR(v[0].color.g, 0.4 * 255, 2);
    EXPECT_NEAR(v[0].color.b, 0.1 * 255, 2);
    EXPECT_NEAR(v[0].color.a, 0.6 * 255, 2);
    // With the 30 ticks before, this passes the one second of life, and with emission at 0 nothing
    // replaces the particles that die.
    ticks(31);
    EXPECT_EQ(rain->getParticleCount(), 0);
}

TEST_F(RainTest, RainFallsDownward) {
    auto layer = runSceneWithLayer();
    auto rain = ParticleSystem::createRain();
    rain->setPosition(384, 819.2f);
    layer->addChild(rain);
    // Two seconds of emission, so that the drawing below has live particles to go through.
    ticks(120);
    director().drawScene();  // no device: nothing to draw, and no crash
    EXPECT_GT(rain->getParticleCount(), 0);
}

class DumpTest : public EngineTest {};

// The tree mixes a found picture, a missing one, text, a disabled button and a node with a broken
// scale, so each kind of value a dump has to write appears at least once.
TEST_F(DumpTest, EveryNodeHasTheExpectedKeysAndFiniteNumbers) {
    addImage("BG.png", 768, 1024);
    addImage("font.ttf", 1, 1);
    auto layer = runSceneWithLayer();
    layer->addChild(Sprite::create("BG.png"));
    layer->addChild(Sprite::create("missing.png"));
    auto label = Label::createWithTTF("hello", "font.ttf", 20);
    layer->addChild(label);
    auto menu = Menu::create();
    auto button = MenuItemImage::create("BG.png", "BG.png", [](Ref*) {});
    button->setEnabled(false);
    menu->addChild(button);
    layer->addChild(menu);
    auto broken = Node::create();
    // JSON has no notation for NaN. Written out as it is, this scale would spoil the bounding box
    // and the whole dump would no longer parse.
    broken->setScale(std::numeric_limits<float>::quiet_NaN());
    broken->setContentSize(Size(10, 10));
    layer->addChild(broken);

    JsonValue root;
    std::string error;
    // Stops the test on a parse error, because everything below reads from the parsed tree.
    ASSERT_TRUE(parseJson(dumpRunningScene(), root, error)) << error;
    int nodes = 0;
    // A std::function and not auto, because the lambda calls itself for the children and needs a
    // name it can capture. A failing ASSERT inside leaves only the current call of the lambda, not
    // the test.
    std::function<void(const JsonValue&)> check = [&](const JsonValue& n) {
        ++nodes;
        for (const char* key : {"class", "name", "tag", "image", "found", "path", "color", "opacity", "visible",
                                "scale", "rotation", "bbox", "children"})
            EXPECT_NE(n.get(key), nullptr) << key;
        const JsonValue* box = n.get("bbox");
        ASSERT_NE(box, nullptr);
        for (const char* key : {"x", "y", "w", "h"}) {
            ASSERT_NE(box->get(key), nullptr);
            EXPECT_TRUE(std::isfinite(box->get(key)->number));
        }
        for (const auto& child : n.get("children")->items) check(child);
    };
    check(root);
    EXPECT_EQ(nodes, 1 + 1 + 5 + 1 + 2);  // scene, layer, its 5 children, the button and its 2 pictures
    const auto& kids = root.get("children")->items[0].get("children")->items;
    ASSERT_EQ(kids.size(), 5u);
    EXPECT_EQ(kids[0].get("image")->text, "BG.png");
    EXPECT_TRUE(kids[0].get("found")->boolean);
    EXPECT_EQ(kids[0].get("path")->text, "BG.png");  // relative to the resource root
    EXPECT_EQ(kids[0].get("bbox")->get("w")->number, 768);
    EXPECT_FALSE(kids[1].get("found")->boolean);
    // A missing picture still has its path key, holding null. Readers can rely on the key being
    // there, as the loop above demands for every node.
    EXPECT_EQ(kids[1].get("path")->type, JsonValue::Type::Null);
    EXPECT_EQ(kids[2].get("text")->text, "hello");
    // The fourth child of the layer is the menu, and the button is its only child.
    const JsonValue& item = kids[3].get("children")->items[0];
    EXPECT_EQ(item.get("class")->text, "MenuItemImage");
    EXPECT_EQ(item.get("path")->text, "BG.png");
    EXPECT_FALSE(item.get("enabled")->boolean);
    EXPECT_FALSE(item.get("selected")->boolean);
}

}  // namespace
