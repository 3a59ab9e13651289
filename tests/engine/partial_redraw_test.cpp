// Drawing only what changed: over a long random run of scenes and changes,
// every frame drawn from the kept last frame must equal, pixel for pixel, the
// same frame drawn whole; a device that does not keep frames gets whole ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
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

    // Pictures of every kind the renderer tells apart: opaque, translucent,
    // small, wide; each with a pattern so a shifted or rescaled copy shows.
    void writePictures(const std::string& dir) {
        struct Kind {
            const char* name;
            int w, h;
            bool translucent;
        };
        const Kind kinds[] = {{"back.png", 96, 128, false}, {"opaque.png", 40, 30, false},
                              {"soft.png", 32, 32, true},    {"tiny.png", 7, 9, true},
                              {"wide.png", 64, 16, false}};
        for (const Kind& k : kinds) {
            std::vector<uint8_t> rgba(static_cast<size_t>(k.w) * k.h * 4);
            for (int y = 0; y < k.h; ++y) {
                for (int x = 0; x < k.w; ++x) {
                    uint8_t* p = &rgba[(static_cast<size_t>(y) * k.w + x) * 4];
                    p[0] = static_cast<uint8_t>(x * 255 / k.w);
                    p[1] = static_cast<uint8_t>(y * 255 / k.h);
                    p[2] = static_cast<uint8_t>(((x / 3 + y / 3) % 2) * 200 + 20);
                    p[3] = k.translucent ? static_cast<uint8_t>(255 - (x + y) * 200 / (k.w + k.h)) : 255;
                }
            }
            std::string error;
            ASSERT_TRUE(tt_sdl::writePng(dir + "/" + k.name, rgba.data(), k.w, k.h, error)) << error;
        }
    }

    static std::vector<uint8_t> pixels(tt_sdl::SoftwareRenderDevice& device) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(device.readPixels(rgba, w, h, error)) << error;
        return rgba;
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
                             {"wide, side bands", 400, 240, true}};
    const std::string dir = folder();
    writePictures(dir);
    const char* pictures[] = {"opaque.png", "soft.png", "tiny.png", "wide.png"};
    for (const RunCase& run : cases) {
        SCOPED_TRACE(run.name);
        tt::Director::reset();
        tt::FileUtils::instance().setRoot(dir);
        tt_sdl::SoftwareRenderDevice device(run.width, run.height);
        ASSERT_TRUE(device.valid()) << device.error();
        director().setRenderDevice(&device);
        std::mt19937 random(1234);
        auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        auto between = [&](float a, float b) { return a + (b - a) * static_cast<float>(random() % 10000) / 10000.0f; };

        auto scene = tt::Scene::create();
        auto layer = tt::Layer::create();
        scene->addChild(layer);
        if (run.background) {
            auto back = tt::Sprite::create("back.png");
            back->setScale(8);
            back->setPosition(384, 512);
            layer->addChild(back, -10);
        }
        auto scroll = tt::ScrollView::create(Size(500, 400));
        scroll->setPosition(130, 300);
        layer->addChild(scroll, 1);
        auto rain = tt::ParticleSystem::createRain();
        rain->setStartSize(14);
        rain->setStartSizeVar(8);
        layer->addChild(rain, 5);
        director().runWithScene(scene);

        std::vector<Ptr<tt::Node>> nodes;
        auto addNode = [&]() {
            tt::Node* parent = chance(30) ? scroll->getContainer() : static_cast<tt::Node*>(layer.get());
            Ptr<tt::Node> node;
            if (chance(20)) {
                node = tt::LayerColor::create(Color4B(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                                      static_cast<uint8_t>(random()),
                                                      chance(50) ? 255 : static_cast<uint8_t>(random())),
                                              between(10, 300), between(10, 300));
            } else {
                node = tt::Sprite::create(pictures[random() % 4]);
                node->setScale(chance(30) ? 1.0f : between(0.4f, 4.0f));
                if (chance(15)) node->setRotation(between(-180, 180));
            }
            node->setPosition(between(-50, 800), between(-50, 1070));
            parent->addChild(node, static_cast<int>(random() % 7) - 3);
            nodes.push_back(node);
        };
        for (int i = 0; i < 12; ++i) addNode();

        int partial = 0, unchanged = 0;
        long long partialPixels = 0;
        constexpr int kFrames = 240;
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // Stretches of quiet, with the rain stopped, leave nothing changed.
            const bool quiet = (frame / 20) % 4 == 3;
            rain->setVisible(!quiet || frame % 20 == 0);
            const int changes = quiet ? 0 : static_cast<int>(random() % 4);
            for (int c = 0; c < changes && !nodes.empty(); ++c) {
                Ptr<tt::Node> node = nodes[random() % nodes.size()];
                switch (random() % 10) {
                    case 0:
                        addNode();
                        break;
                    case 1:
                        node->removeFromParent();
                        nodes.erase(std::find(nodes.begin(), nodes.end(), node));
                        break;
                    case 2:
                        node->setPosition(node->getPosition() + Vec2(between(-40, 40), between(-40, 40)));
                        break;
                    case 3:
                        node->setColor(Color3B(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                               static_cast<uint8_t>(random())));
                        break;
                    case 4:
                        node->setOpacity(chance(50) ? 255 : static_cast<uint8_t>(random()));
                        break;
                    case 5:
                        if (auto* sprite = dynamic_cast<tt::Sprite*>(node.get()))
                            sprite->setTexture(pictures[random() % 4]);
                        break;
                    case 6:
                        node->setLocalZOrder(static_cast<int>(random() % 7) - 3);
                        break;
                    case 7:
                        node->setVisible(!node->isVisible());
                        break;
                    case 8:
                        scroll->setContentOffset(Vec2(0, between(-300, 300)));
                        break;
                    default:
                        node->setScale(between(0.4f, 4.0f));
                        if (chance(30)) node->runAction(tt::RotateBy::create(0.2f, between(-90, 90)));
                        break;
                }
            }
            director().tick();
            director().drawScene();
            const Renderer::FrameStats stats = director().getRenderer()->lastFrameStats();
            if (stats.kind == Renderer::FrameKind::Partial) {
                ++partial;
                partialPixels += stats.pixels;
            }
            if (stats.kind == Renderer::FrameKind::Unchanged) ++unchanged;
            const std::vector<uint8_t> kept = pixels(device);
            director().getRenderer()->setPartialRedraw(false);
            director().drawScene();
            director().getRenderer()->setPartialRedraw(true);
            const std::vector<uint8_t> whole = pixels(device);
            ASSERT_EQ(kept.size(), whole.size());
            const auto differ = std::mismatch(kept.begin(), kept.end(), whole.begin());
            if (differ.first != kept.end()) {
                const size_t at = static_cast<size_t>(differ.first - kept.begin()) / 4;
                FAIL() << "the frame drawn from the kept one differs at pixel (" << at % run.width << ", "
                       << at / run.width << ") after a " << (stats.kind == Renderer::FrameKind::Partial ? "partial" : "other")
                       << " frame";
            }
        }
        // The run did exercise both ways, and partial frames were smaller than whole ones.
        EXPECT_GT(partial, kFrames / 3);
        EXPECT_GT(unchanged, 10);
        EXPECT_LT(partialPixels, static_cast<long long>(partial) * run.width * run.height / 2);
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
    writePictures(dir);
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
