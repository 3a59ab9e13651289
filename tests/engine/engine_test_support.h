// Shared fixture for the engine tests: a clean director per test, a recording
// render device with images made up by name, and a probe node that reports
// its own destruction.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tt/renderer.h"
#include "tt/tt.h"

namespace tt_test {

// A size and an opacity with no pixels behind them, enough for tests of layout and drawing order.
class FakeTexture : public tt::Texture {
public:
    FakeTexture(int w, int h, bool opaque = false) : w_(w), h_(h), opaque_(opaque) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    bool isOpaque() const override { return opaque_; }

private:
    int w_, h_;
    bool opaque_;
};

// Decodes only the files it was told about (by base name); others are "broken".
class FakeDevice : public tt::RenderDevice {
public:
    // One recorded drawTriangles() call. The vertices are a copy, but the texture is a bare
    // pointer that does not keep it alive: compare it, and read through it only while something
    // else holds the texture. Of the indices only their count is kept.
    struct Draw {
        const tt::Texture* texture;
        std::vector<tt::Vertex> vertices;
        int indexCount;
    };

    int width = 768, height = 1024;
    // Keyed by base name, so two files of the same name in different folders share one entry.
    std::map<std::string, std::pair<int, int>> imageSizes;
    std::set<std::string> opaqueImages;  // base names decoded as opaque
    // Counts failed attempts too, so a test can tell a cached image from one loaded again.
    int loads = 0;
    tt::TextStyle lastTextStyle;  // the style of the last text asked for
    int clearedFrames = 0, coveredFrames = 0;
    std::vector<Draw> draws;
    // Grows over all frames, unlike draws, which each new frame empties. clipDepth is back at 0
    // when every push had its pop.
    std::vector<std::array<int, 4>> clips;
    int clipDepth = 0;
    int frames = 0;

    std::shared_ptr<tt::Texture> loadImage(const std::string& path) override {
        ++loads;
        // "/tmp/x/star.png" is looked up as "star.png"; the file itself is not opened here.
        auto it = imageSizes.find(std::filesystem::path(path).filename().string());
        if (it == imageSizes.end()) return nullptr;
        return std::make_shared<FakeTexture>(it->second.first, it->second.second,
                                             opaqueImages.count(it->first) > 0);
    }
    using tt::RenderDevice::renderText;
    // Sizes the text by a simple rule instead of a font: half the point size per byte wide and one
    // point size high, so "Play" at 20 points is 40 by 20. Bytes are counted, not characters, so
    // an accented letter of two bytes counts twice. Empty text gives null, yet its style is still
    // recorded.
    std::shared_ptr<tt::Texture> renderText(const std::string&, float pointSize,
                                            const std::string& text, int, const tt::TextStyle& style) override {
        lastTextStyle = style;
        if (text.empty()) return nullptr;
        return std::make_shared<FakeTexture>(static_cast<int>(text.size() * pointSize / 2),
                                             static_cast<int>(pointSize));
    }
    int targetWidth() const override { return width; }
    int targetHeight() const override { return height; }
    // Both ways of starting a frame empty draws, so after a tick that drew, it holds that frame
    // alone; the two counters tell which way was taken.
    void beginFrame(tt::Color4B) override {
        draws.clear();
        ++clearedFrames;
    }
    void beginFrameCovered() override {
        draws.clear();
        ++coveredFrames;
    }
    void drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices, int vertexCount,
                       const int*, int indexCount) override {
        // Copied because the caller's array need only last for the call.
        draws.push_back({texture, std::vector<tt::Vertex>(vertices, vertices + vertexCount), indexCount});
    }
    void pushClip(int x, int y, int w, int h) override {
        clips.push_back({x, y, w, h});
        ++clipDepth;
    }
    void popClip() override { --clipDepth; }
    void endFrame() override { ++frames; }
    bool saveScreenshot(const std::string&, std::string& error) override {
        error = "not supported";
        return false;
    }
};

// Writes through the given pointer when it dies, so the bool must outlive the node and must not be
// null.
class Probe : public tt::Node {
public:
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

// The engine's singletons live as long as the process, so they are reset before and after each
// test; otherwise one test's scene, content root or trace would leak into the next.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        tt::Director::reset();
        tt::FileUtils::instance().reset();
        tt::Trace::instance().reset();
    }
    void TearDown() override {
        // The director goes first, while the device it was given by bare pointer still exists:
        // device_ is destroyed with the fixture, after TearDown().
        tt::Director::reset();
        tt::Trace::instance().reset();
        tt::FileUtils::instance().reset();
        // Empty unless the test called useDevice(), so tests without images touch no folder.
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    tt::Director& director() { return *tt::Director::getInstance(); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) director().tick();
    }
    // A running scene with one plain layer (what every game screen looks like).
    tt::Ptr<tt::Layer> runSceneWithLayer() {
        auto scene = tt::Scene::create();
        auto layer = tt::Layer::create();
        scene->addChild(layer);
        director().runWithScene(scene);
        return layer;
    }
    // Installs the fake device and a resource folder; images are made by addImage.
    FakeDevice& useDevice() {
        // Made on first use; later calls return the same device with its counts and images, so
        // addImage() can call this freely.
        if (!device_) {
            device_ = std::make_unique<FakeDevice>();
            director().setRenderDevice(device_.get());
            // The process id and the test's name keep tests that run in parallel processes out of
            // each other's folders.
            folder_ = std::filesystem::path(::testing::TempDir()) /
                      ("tt_engine_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(folder_);
            tt::FileUtils::instance().setRoot(folder_.string());
        }
        return *device_;
    }
    // An image needs both halves: a file on disk for the lookup to find, and a size for the device
    // to "decode". Give a plain name, since no subfolder is made and the device looks up base
    // names.
    void addImage(const std::string& name, int w, int h) {
        useDevice();
        std::ofstream(folder_ / name) << "image";
        device_->imageSizes[name] = {w, h};
    }
    // The file exists but has no size entry, so it is found and then loadImage() returns null.
    void addBrokenFile(const std::string& name) {
        useDevice();
        std::ofstream(folder_ / name) << "not an image";
    }

    std::unique_ptr<FakeDevice> device_;
    std::filesystem::path folder_;
};

}  // namespace tt_test
