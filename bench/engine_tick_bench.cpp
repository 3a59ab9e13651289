// The engine's frame step on a home-menu-like scene: full-screen picture,
// title band, 22 scaled icons with touch listeners in a scroll view, a button
// menu and the 1000-particle rain. Counts heap allocations per frame too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "tt/renderer.h"
#include "tt/tt.h"

namespace {

// Shared by all threads that allocate; relaxed order is enough because only the total matters.
std::atomic<long long> g_allocations{0};

}  // namespace

// Replaces the global operator new for the whole program, so allocations by the engine and the
// standard library are counted along with the benchmark's own. Memory comes from malloc, which is
// why the deletes below must use free. A size of 0 becomes 1, because malloc(0) may return null
// and that would be taken for exhausted memory.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tt;

// A picture of a size, never decoded.
class NullTexture : public Texture {
public:
    int width() const override { return 180; }
    int height() const override { return 180; }
};

// Draws nothing; lets the benchmark include the cost of building vertices.
// Every file it is given "decodes" to a picture, so sprites are drawn.
class NullDevice : public RenderDevice {
public:
    std::shared_ptr<Texture> loadImage(const std::string&) override { return std::make_shared<NullTexture>(); }
    std::shared_ptr<Texture> renderText(const std::string&, float, const std::string&, int,
                                        const TextStyle&) override {
        return nullptr;
    }
    int targetWidth() const override { return tt::kDesignWidth; }
    int targetHeight() const override { return tt::kDesignHeight; }
    void beginFrame(Color4B) override {}
    void drawTriangles(const Texture*, const Vertex*, int vertexCount, const int*, int) override {
        // Runs on over all frames until the benchmark sets it back to zero.
        vertices += vertexCount;
    }
    void pushClip(int, int, int, int) override {}
    void popClip() override {}
    void endFrame() override {}
    bool saveScreenshot(const std::string&, std::string&) override { return false; }
    long long vertices = 0;
};

// The scene's picture files (empty: the null device does not read them), so
// that names resolve and sprites have textures.
const std::string& contentFolder() {
    static const std::string dir = [] {
        // The process id keeps two benchmark runs at the same time out of each other's folder.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("tt_tick_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (int i = 1; i <= 22; ++i) std::ofstream(folder / ("icon_" + std::to_string(i) + ".png")) << "x";
        std::ofstream(folder / "BG.png") << "x";
        std::ofstream(folder / "setting.png") << "x";
        // Registered while `dir` is still being initialised, so at exit `dir` is destroyed before
        // this handler runs. The handler therefore builds the path again instead of reading `dir`.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("tt_tick_bench_" + std::to_string(::getpid())),
                                        ignored);
        });
        return folder.string();
    }();
    return dir;
}

// `device` decodes the pictures; null leaves them out (the tick-only benchmark).
void buildHomeLikeScene(RenderDevice* device = nullptr) {
    // Clears what an earlier benchmark or repetition left behind. The root folder and the device
    // have to be in place before the sprites below are created from file names.
    Director::reset();
    FileUtils::instance().reset();
    FileUtils::instance().setRoot(contentFolder());
    if (device) Director::getInstance()->setRenderDevice(device);
    Size win = Director::getInstance()->getWinSize();
    auto scene = Scene::create();
    auto layer = Layer::create();
    scene->addChild(layer);
    auto bg = Sprite::create("BG.png");
    bg->setPosition(win.width / 2, win.height / 2);
    layer->addChild(bg);
    auto band = LayerColor::create(Color4B(205, 106, 25, 250), win.width, win.height * 0.1f);
    band->setPosition(0, win.height * 0.9f);
    layer->addChild(band);
    // Alpha 0: the container holds the icons without a visible colour of its own.
    auto container = LayerColor::create(Color4B(236, 226, 51, 0));
    auto scroll = ScrollView::create(Size(win.width, win.height * 0.82f), container);
    scroll->setDirection(ScrollView::Direction::VERTICAL);
    scroll->setPosition(0, win.height * 0.079f);
    float row = win.height * 0.25f;
    for (int i = 0; i < 22; ++i) {
        auto icon = Sprite::create("icon_" + std::to_string(i + 1) + ".png");
        icon->setScale(1.5f);
        icon->setTag(22 - i);
        auto listener = TouchListener::create();
        listener->onTouchBegan = [](Touch&) { return false; };
        icon->addTouchListener(listener);
        icon->setPosition(i % 2 == 0 ? win.width * 0.7f : win.width * 0.3f, row);
        container->addChild(icon);
        // Icons stand in pairs, even i at 0.7 of the width and odd i at 0.3, so the row rises only
        // after the second of a pair.
        if (i % 2 == 1) row += win.height * 0.23f;
    }
    // After 11 pairs row is 0.25 + 11 * 0.23 = 2.78 window heights. The content is then 0.95 *
    // 2.78 = 2.64 heights tall, and the offset is 0.95 - 2.78 = -1.83 heights, which shifts the
    // content down to show its upper end first.
    scroll->setContentSize(Size(win.width, 0.95f * row));
    scroll->setContentOffset(Vec2(0, 0.95f * win.height - row));
    layer->addChild(scroll);
    auto menu = Menu::create();
    auto settings = MenuItemImage::create("setting.png", "setting.png", [](Ref*) {});
    settings->setPosition(win.width * 0.8f, win.height * 0.95f);
    menu->addChild(settings);
    layer->addChild(menu);
    auto rain = ParticleSystem::createRain();
    rain->setPosition(win.width * 0.5f, win.height * 0.8f);
    rain->setScale(2);
    rain->setStartSize(6);
    rain->setStartSizeVar(2);
    rain->setEndSize(2);
    rain->setStartColor(Color4F{1.0f, 0.2f, 0.0f, 0.6f});
    rain->setEndColor(Color4F{1.0f, 0.6f, 0.2f, 0.6f});
    layer->addChild(rain);
    Director::getInstance()->runWithScene(scene);
    // At 60 frames a second this is ten seconds of play. It runs before the callers take their
    // first allocation count, so building the scene and filling the particle system stay out of
    // the figures.
    for (int i = 0; i < 600; ++i) Director::getInstance()->tick();  // rain in its steady state
}

// One hour of virtual play at 60 frames a second, simulated without drawing.
void BM_HourOfHomeMenuTicks(benchmark::State& state) {
    buildHomeLikeScene();
    Director* director = Director::getInstance();
    long long allocations = 0;
    for (auto _ : state) {
        long long before = g_allocations.load();
        // 60 frames * 60 seconds * 60 minutes = 216000 ticks, all within one benchmark iteration;
        // the divisor below uses the same number and must change with it.
        for (int i = 0; i < 216000; ++i) director->tick();
        allocations += g_allocations.load() - before;
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / (216000.0 * state.iterations()));
    state.counters["stepped_nodes"] = static_cast<double>(director->getSteppedNodeCount());
    Director::reset();
}
// One iteration is already a full hour of ticks, so the count is fixed at 1 and the spread comes
// from five repetitions, reported only as aggregates. Each repetition builds its scene anew.
BENCHMARK(BM_HourOfHomeMenuTicks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TickAndDraw(benchmark::State& state) {
    NullDevice device;
    buildHomeLikeScene(&device);
    Director* director = Director::getInstance();
    // One frame is drawn ahead of the loop, so work done only on the first draw is not measured.
    // The vertex count is cleared and the allocation count read after it, which leaves both
    // covering the loop's frames alone.
    director->drawScene();
    device.vertices = 0;
    long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        director->tick();
        director->drawScene();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
    state.counters["vertices_per_frame"] = static_cast<double>(device.vertices) / static_cast<double>(frames);
    // The director was given a pointer to `device`, a local of this function, so it is reset
    // before the device goes out of scope.
    Director::reset();
}
BENCHMARK(BM_TickAndDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
