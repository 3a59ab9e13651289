// Drawing only what changed: over a long random run of scenes and changes,
// every frame drawn from the kept last frame must equal, pixel for pixel, the
// same frame drawn whole; a device that does not keep frames gets whole ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "partial_redraw_run.h"
#include "sdl/png_writer.h"
#include "sdl/software_render_device.h"
#include "tt/actions.h"
#include "tt/renderer.h"
#include "tt/widgets.h"

namespace {

using namespace tt_test;
using tt::Color3B;
using tt::Color4B;
using tt::Ptr;
using tt::Renderer;
using tt::Size;
using tt::Vec2;

class PartialRedrawTest : public EngineTest {
protected:
    std::string folder() {
        useDevice();  // the resource folder; the fake device is replaced below
        return folder_.string();
    }

};

struct RunCase {
    const char* name;
    int width, height;  // a portrait frame, and a wide one with side bands
    bool background;    // an opaque picture covering everything comes first
};

TEST_F(PartialRedrawTest, RandomScenesAndChangesDrawTheSamePixelsEitherWay) {
    const RunCase cases[] = {{"portrait, opaque background", 240, 320, true},
                             {"portrait, cleared", 240, 320, false},
                             {"wide, side bands", 400, 240, true},
                             {"narrow, bands above and below", 180, 400, true}};
    const std::string dir = folder();
    writeRedrawPictures(dir);
    for (const RunCase& run : cases) {
        SCOPED_TRACE(run.name);
        tt::Director::reset();
        tt::FileUtils::instance().setRoot(dir);
        tt_sdl::SoftwareRenderDevice device(run.width, run.height);
        ASSERT_TRUE(device.valid()) << device.error();
        director().setRenderDevice(&device);
        constexpr int kFrames = 240;
        const RandomRunResult result = runRandomScenes(device, run.background, kFrames);
        // The run did exercise both ways, and partial frames were smaller than whole ones.
        EXPECT_GT(result.partial, kFrames / 3);
        EXPECT_GT(result.unchanged, 10);
        EXPECT_LT(result.partialPixels, static_cast<long long>(result.partial) * run.width * run.height / 2);
        director().setRenderDevice(nullptr);
    }
}

TEST_F(PartialRedrawTest, DeviceThatLosesFramesGetsEveryFrameWhole) {
    // The fake device keeps nothing (the contract's default): a moving sprite
    // is drawn with everything else in every frame, each frame begun afresh.
    FakeDevice& device = useDevice();
    addImage("a.png", 20, 20);
    auto layer = runSceneWithLayer();
    auto still = tt::Sprite::create("a.png");
    still->setPosition(100, 100);
    auto moving = tt::Sprite::create("a.png");
    layer->addChild(still);
    layer->addChild(moving);
    for (int frame = 0; frame < 3; ++frame) {
        moving->setPosition(200.0f + static_cast<float>(frame) * 10, 300);
        EXPECT_TRUE(director().drawScene());
        EXPECT_EQ(director().getRenderer()->lastFrameStats().kind, Renderer::FrameKind::Whole);
        EXPECT_EQ(device.draws.size(), 2u);
        EXPECT_EQ(device.clips.size(), 0u);
    }
    EXPECT_EQ(device.clearedFrames, 3);
}

TEST_F(PartialRedrawTest, KeptFrameRedrawsOnlyTheChangedBoxesAndNothingWhenStill) {
    const std::string dir = folder();
    writeRedrawPictures(dir);
    tt_sdl::SoftwareRenderDevice device(768, 1024);
    director().setRenderDevice(&device);
    auto layer = runSceneWithLayer();
    auto back = tt::Sprite::create("back.png");
    back->setScale(8);
    back->setPosition(384, 512);
    layer->addChild(back);
    auto moving = tt::Sprite::create("opaque.png");  // 40 x 30 pixels at this frame's scale of 1
    moving->setPosition(100, 100);
    layer->addChild(moving);
    auto& renderer = *director().getRenderer();

    EXPECT_TRUE(director().drawScene());
    EXPECT_EQ(renderer.lastFrameStats().kind, Renderer::FrameKind::Whole);
    EXPECT_FALSE(director().drawScene());  // nothing changed: nothing drawn
    EXPECT_EQ(renderer.lastFrameStats().kind, Renderer::FrameKind::Unchanged);

    moving->setPosition(103, 100);
    EXPECT_TRUE(director().drawScene());
    const Renderer::FrameStats moved = renderer.lastFrameStats();
    EXPECT_EQ(moved.kind, Renderer::FrameKind::Partial);
    EXPECT_EQ(moved.rectangles, 1);  // the old and the new box overlap: one rectangle
    // Both boxes with a pixel of margin each side: (40 + 3 + 2) x (30 + 2).
    EXPECT_EQ(moved.pixels, 45 * 32);

    moving->setPosition(600, 900);
    director().drawScene();
    EXPECT_EQ(renderer.lastFrameStats().rectangles, 2);  // far apart: two rectangles

    // A new size of target is drawn whole.
    director().setRenderDevice(nullptr);
}

}  // namespace
