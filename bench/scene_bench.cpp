// Scene replacement and simulation on the game's own scenes, with full-size
// pictures decoded by the software drawing target (see game_bench_support.h
// for which content folder is used; the label says "pack" or "generated").
//
//   BM_ReplaceWithLearningScene  the home menu replaced by a learning scene:
//       the scene built, replaceScene, and the frame that frees the old one.
//       "warm": every picture already in the texture cache (target < 1 ms);
//       "cold": every picture decoded from disk, for comparison.
//   BM_HourOfHomeLayerTicks  an hour of 60 Hz frames of the real home menu
//       without drawing; x_real_time is how many times faster than real time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "game_bench_support.h"
#include "learn/learning_scenes.h"
#include "shell/home_layer.h"

namespace {

using namespace game_bench;

// Counts the pictures the engine asks the drawing target to decode.
class CountingDevice : public tt_sdl::SoftwareRenderDevice {
public:
    CountingDevice() : SoftwareRenderDevice(kScreenWidth, kScreenHeight) {}
    std::shared_ptr<tt::Texture> loadImage(const std::string& path) override {
        ++decoded;
        return SoftwareRenderDevice::loadImage(path);
    }
    long long decoded = 0;
};

// Runs `scene`, lets it settle and draws it twice (a sprite at rest gets its
// scaled copy on the second drawing, as on screen).
void runAndDraw(const tt::Ptr<tt::Scene>& scene) {
    auto* director = tt::Director::getInstance();
    director->replaceScene(scene);
    director->tick();
    director->drawScene();
    director->drawScene();
}

void BM_ReplaceWithLearningScene(benchmark::State& state, int themeNumber, bool warm) {
    const ContentChoice& content = contentFolder();
    CountingDevice device;  // outlives the engine's scenes
    GameEngine engine(content.dir);
    auto* director = tt::Director::getInstance();
    director->setRenderDevice(&device);

    // Scenes kept aside hold their pictures in the cache (it drops only what nothing uses).
    director->runWithScene(tt::Scene::create());
    tt::Ptr<tt::Scene> homeHolder = HomeLayer::createScene();
    runAndDraw(homeHolder);
    tt::Ptr<tt::Scene> learningHolder;
    if (warm) {
        learningHolder = learn::createLearningScene(themeNumber);
        runAndDraw(learningHolder);
    }

    long long decodedWhileTimed = 0;
    size_t cachedAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the menu: frees the last learning scene (and, cold, its pictures).
        director->replaceScene(HomeLayer::createScene());
        director->tick();
        engine.forgetRecordings();
        const long long decodedBefore = device.decoded;
        state.ResumeTiming();

        director->replaceScene(learn::createLearningScene(themeNumber));
        director->tick();  // the home menu is freed at the end of this frame

        state.PauseTiming();
        decodedWhileTimed += device.decoded - decodedBefore;
        cachedAfter = tt::TextureCache::instance().size();
        state.ResumeTiming();
    }
    state.counters["decoded_per_replace"] =
        static_cast<double>(decodedWhileTimed) / static_cast<double>(state.iterations());
    state.counters["cached_textures"] = static_cast<double>(cachedAfter);
    state.SetLabel(content.kind);
}
BENCHMARK_CAPTURE(BM_ReplaceWithLearningScene, strip_GameSceen1_warm, 1, true)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReplaceWithLearningScene, colour_GameSceen3_warm, 3, true)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReplaceWithLearningScene, info_GameSceen4_warm, 4, true)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReplaceWithLearningScene, strip_GameSceen1_cold, 1, false)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReplaceWithLearningScene, colour_GameSceen3_cold, 3, false)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReplaceWithLearningScene, info_GameSceen4_cold, 4, false)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int kFramesPerHour = 60 * 60 * 60;

void BM_HourOfHomeLayerTicks(benchmark::State& state) {
    const ContentChoice& content = contentFolder();
    GameEngine engine(content.dir);
    auto* director = tt::Director::getInstance();
    director->runWithScene(HomeLayer::createScene());
    director->drawScene();
    for (int i = 0; i < 600; ++i) director->tick();  // the rain in its steady state
    double computed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFramesPerHour; ++i) director->tick();
        computed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Seconds of play per second of computing.
    const double played = kFramesPerHour * director->getAnimationInterval() * static_cast<double>(state.iterations());
    state.counters["x_real_time"] = played / computed;
    state.counters["stepped_nodes"] = static_cast<double>(director->getSteppedNodeCount());
    state.SetLabel(content.kind);
}
BENCHMARK(BM_HourOfHomeLayerTicks)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
