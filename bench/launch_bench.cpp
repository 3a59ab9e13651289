// Start-up to the first drawn frame, headless, in process: the player's
// headless frontend (offscreen surface, silent audio), its Session launching
// LearningApp (settings, resources, the splash scene), then the first
// Director::drawScene. The texture cache starts empty each time, so every
// picture of the splash is decoded; the files themselves are in the page
// cache after the first run. Target: under 200 ms. The whole process,
// exec and exit included, is measured from outside (see README.md).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game_bench_support.h"
#include "headless/headless_frontend.h"
#include "player/session.h"

namespace {

using namespace game_bench;

void BM_LaunchToFirstFrame(benchmark::State& state) {
    const ContentChoice& content = contentFolder();
    const std::string dataDir = makeTemporaryFolder("tumbletot-bench-data");
    size_t texturesLoaded = 0;
    for (auto _ : state) {
        tt::Director::reset();  // no scene, no textures: a fresh process's engine
        tt::TextureCache::instance().clear();
        tt::FileUtils::instance().reset();
        tt::UserDefault::instance().reset();
        GameEngine::resetGameSwitches();
        {
            player::Options options;
            options.headless = true;
            options.contentDir = content.dir;
            options.dataDir = dataDir;
            tt_headless::HeadlessFrontend frontend(options.width, options.height);
            player::Session session(frontend, options);
            std::string error;
            if (!frontend.valid() || !session.launch(error)) {
                state.SkipWithError(frontend.valid() ? error.c_str() : frontend.error().c_str());
                break;
            }
            tt::Director::getInstance()->drawScene();
            benchmark::DoNotOptimize(frontend.renderDevice().targetWidth());
            state.PauseTiming();
            texturesLoaded = tt::TextureCache::instance().size();
        }  // the session's shut-down is not part of start-up
        state.ResumeTiming();
    }
    state.counters["textures_loaded"] = static_cast<double>(texturesLoaded);
    state.SetLabel(content.kind);
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}
BENCHMARK(BM_LaunchToFirstFrame)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
