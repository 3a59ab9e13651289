// A long random run of scenes and changes, each frame drawn from the kept
// last frame and then whole, required to give the same pixels (shared by the
// offscreen and the window tests).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sdl/png_writer.h"
#include "sdl/render_device.h"
#include "tt/actions.h"
#include "tt/renderer.h"
#include "tt/tt.h"
#include "tt/widgets.h"

namespace tt_test {

// What a run went through, so that the caller can require that partial and unchanged frames really
// occurred. partialPixels adds up the redrawn pixels of the partial frames alone, to be compared
// with partial times the frame's area.
struct RandomRunResult {
    int partial = 0, unchanged = 0;
    long long partialPixels = 0;
};

    // Pictures of every kind the renderer tells apart: opaque, translucent,
// small, wide; each with a pattern so a shifted or rescaled copy shows.
inline void writeRedrawPictures(const std::string& dir) {
    // The translucent flag decides whether the alpha channel gets a gradient or stays at 255.
    struct Kind {
        const char* name;
        int w, h;
        bool translucent;
    };
    const Kind kinds[] = {{"back.png", 96, 128, false}, {"opaque.png", 40, 30, false},
                          {"soft.png", 32, 32, true},    {"tiny.png", 7, 9, true},
                          {"wide.png", 64, 16, false}};
    for (const Kind& k : kinds) {
        // Four bytes a pixel, rows from the top without padding; the cast makes the product a
        // size_t before it can overflow an int.
        std::vector<uint8_t> rgba(static_cast<size_t>(k.w) * k.h * 4);
        for (int y = 0; y < k.h; ++y) {
            for (int x = 0; x < k.w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * k.w + x) * 4];
                // Red grows to the right and green downwards, so a copy shifted along either axis
                // changes colour. In the 40 wide picture red runs from 0 to 39 * 255 / 40 = 248.
                p[0] = static_cast<uint8_t>(x * 255 / k.w);
                p[1] = static_cast<uint8_t>(y * 255 / k.h);
                // A checkerboard of 3 x 3 pixel cells with the values 20 and 220, whose sharp
                // edges show small shifts that the slow gradients would hide.
                p[2] = static_cast<uint8_t>(((x / 3 + y / 3) % 2) * 200 + 20);
                // Alpha falls from 255 at the top left towards the bottom right. In the 32 x 32
                // picture the last pixel gets 255 - 62 * 200 / 64 = 62, so no pixel is fully
                // transparent.
                p[3] = k.translucent ? static_cast<uint8_t>(255 - (x + y) * 200 / (k.w + k.h)) : 255;
            }
        }
        std::string error;
        // A failed ASSERT leaves this function but not its caller, which goes on without the
        // remaining pictures.
        ASSERT_TRUE(tt_sdl::writePng(dir + "/" + k.name, rgba.data(), k.w, k.h, error)) << error;
    }
}


// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed read is
// reported here, and runRandomScenes stops when the buffer it gets is empty.
inline std::vector<uint8_t> framePixels(tt_sdl::SdlRenderDevice& device) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(device.readPixels(rgba, w, h, error)) << error;
    return rgba;
}

// The director runs on `device` with the pictures of writeRedrawPictures found.
inline RandomRunResult runRandomScenes(tt_sdl::SdlRenderDevice& device, bool withBackground, int kFrames) {
    using tt::Color3B;
    using tt::Color4B;
    using tt::Ptr;
    using tt::Renderer;
    using tt::Size;
    using tt::Vec2;
    tt::Director* director = tt::Director::getInstance();
    // Read once and used to turn a byte index into a pixel position, so the target must keep its
    // width during the run.
    const int width = device.targetWidth();
    const char* pictures[] = {"opaque.png", "soft.png", "tiny.png", "wide.png"};
    RandomRunResult result;
    // The fixed seed lets a failing frame be reached again by running the same build. An added or
    // removed draw from this generator changes everything that follows it.
    std::mt19937 random(1234);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    // The upper end is not reached: the largest factor is 0.9999, so between(10, 300) stays below
    // 300.
    auto between = [&](float a, float b) { return a + (b - a) * static_cast<float>(random() % 10000) / 10000.0f; };
        auto scene = tt::Scene::create();
        auto layer = tt::Layer::create();
        scene->addChild(layer);
        if (withBackground) {
            auto back = tt::Sprite::create("back.png");
            // 96 x 128 times 8 is 768 x 1024, and the order of -10 keeps it under the random
            // nodes, which use -3 to 3.
            back->setScale(8);
            back->setPosition(384, 512);
            layer->addChild(back, -10);
        }
        auto scroll = tt::ScrollView::create(Size(500, 400));
        scroll->setPosition(130, 300);
        // Order 1 lies within the nodes' range of -3 to 3, so nodes of the layer come both below
        // and above the scroll view. The rain at 5 is over them all.
        layer->addChild(scroll, 1);
        auto rain = tt::ParticleSystem::createRain();
        rain->setStartSize(14);
        rain->setStartSizeVar(8);
        layer->addChild(rain, 5);
        director->runWithScene(scene);

        std::vector<Ptr<tt::Node>> nodes;
        auto addNode = [&]() {
            // About a third of the nodes live in the scroll view's container, so that changing its
            // offset moves them without touching them directly.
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
            // The range goes past the 768 x 1024 that the background covers, so some nodes lie
            // partly or wholly outside it.
            node->setPosition(between(-50, 800), between(-50, 1070));
            parent->addChild(node, static_cast<int>(random() % 7) - 3);
            nodes.push_back(node);
        };
        for (int i = 0; i < 12; ++i) addNode();

        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // Stretches of quiet, with the rain stopped, leave nothing changed.
            const bool quiet = (frame / 20) % 4 == 3;
            // The rain still shows in the first frame of a quiet block and is hidden from the
            // second on, so its removal is itself a change to be redrawn.
            rain->setVisible(!quiet || frame % 20 == 0);
            const int changes = quiet ? 0 : static_cast<int>(random() % 4);
            // The check for an empty list also keeps the modulo below from dividing by zero.
            for (int c = 0; c < changes && !nodes.empty(); ++c) {
                // A counted copy, not a reference into the list: adding a node may move the list's
                // storage, and removing one must not free it while it is still in use.
                Ptr<tt::Node> node = nodes[random() % nodes.size()];
                switch (random() % 10) {
                    case 0:
                        addNode();
                        break;
                    case 1:
                        node->removeFromParent();
                        // Dropped from the list as well, or later changes would go to a node that
                        // is no longer in the scene.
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
                        // The list also holds colour layers; the cast yields null for them and the
                        // change is skipped.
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
                        // A rotation goes on over the following frames, so changes also come from
                        // the tick and not just from this loop.
                        if (chance(30)) node->runAction(tt::RotateBy::create(0.2f, between(-90, 90)));
                        break;
                }
            }
            // One tick serves both drawings below. A second tick between them would move the rain
            // and the actions, and the pictures would differ for that reason alone.
            director->tick();
            director->drawScene();
            // Taken before the second drawing, which replaces the renderer's last statistics.
            const Renderer::FrameStats stats = director->getRenderer()->lastFrameStats();
            if (stats.kind == Renderer::FrameKind::Partial) {
                ++result.partial;
                result.partialPixels += stats.pixels;
            }
            if (stats.kind == Renderer::FrameKind::Unchanged) ++result.unchanged;
            const std::vector<uint8_t> kept = framePixels(device);
            // Forces the same scene to be drawn whole for comparison. It is switched on again
            // right after, so that the next frame can start from a kept one.
            director->getRenderer()->setPartialRedraw(false);
            director->drawScene();
            director->getRenderer()->setPartialRedraw(true);
            const std::vector<uint8_t> whole = framePixels(device);
            // Equal sizes are a precondition of the comparison below, which reads as many bytes of
            // the second buffer as the first one has.
            if (kept.size() != whole.size() || kept.empty()) {
                ADD_FAILURE() << "no frame read back";
                return result;
            }
            const auto differ = std::mismatch(kept.begin(), kept.end(), whole.begin());
            if (differ.first != kept.end()) {
                // Four bytes make a pixel. At a width of 240, byte 1940 is pixel 485, reported as
                // (5, 2).
                const size_t at = static_cast<size_t>(differ.first - kept.begin()) / 4;
                ADD_FAILURE() << "the frame drawn from the kept one differs at pixel (" << at % width << ", "
                       << at / width << ") after a " << (stats.kind == Renderer::FrameKind::Partial ? "partial" : "other")
                       << " frame";
                // Stops at the first difference, so that one fault is not reported again for each
                // later frame.
                return result;
            }
        }
    return result;
}

}  // namespace tt_test
