// The real home menu (HomeLayer: background, title band, 22 icons in the
// scroll view, the settings button, the falling drops) on the software
// drawing target at 768x1024, left alone until only the drops move; then one
// frame per iteration (the clock advanced one tick, then the frame drawn),
// drawn whole or only where it changed since the last frame.
//
//   valgrind --tool=callgrind --toggle-collect='*measuredHomeFrame*' build/bench/redraw_bench
//
// gives the instructions of each kind of frame (callgrind's per-function
// inclusive counts of measuredHomeFrameWhole and measuredHomeFramePartial,
// divided by the iterations). Counters: `pixels` redrawn per frame,
// `rectangles` per frame.
#include <benchmark/benchmark.h>

#include "game_bench_support.h"
#include "shell/home_layer.h"

namespace {

using namespace game_bench;

__attribute__((noinline)) void measuredHomeFrameWhole() { tt::Director::getInstance()->drawScene(); }
__attribute__((noinline)) void measuredHomeFramePartial() { tt::Director::getInstance()->drawScene(); }

void homeFrame(benchmark::State& state, bool partial) {
    const ContentChoice& content = contentFolder();
    GameEngine engine(content.dir);
    auto* director = tt::Director::getInstance();
    director->runWithScene(HomeLayer::createScene());
    tt::Renderer* renderer = director->getRenderer();
    renderer->setPartialRedraw(partial);
    // Four seconds: the splash of drops fills the screen, the icons settle.
    for (int i = 0; i < 240; ++i) {
        director->tick();
        director->drawScene();
    }
    long long pixels = 0, rectangles = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        director->tick();
        state.ResumeTiming();
        if (partial) measuredHomeFramePartial();
        else measuredHomeFrameWhole();
        const tt::Renderer::FrameStats& stats = renderer->lastFrameStats();
        pixels += stats.pixels;
        rectangles += stats.rectangles;
        ++frames;
        engine.forgetRecordings();
    }
    state.counters["pixels"] = static_cast<double>(pixels) / static_cast<double>(frames);
    state.counters["rectangles"] = static_cast<double>(rectangles) / static_cast<double>(frames);
    state.SetLabel(content.kind);
}

void BM_HomeMenuFrameWhole(benchmark::State& state) { homeFrame(state, false); }
BENCHMARK(BM_HomeMenuFrameWhole)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_HomeMenuFramePartial(benchmark::State& state) { homeFrame(state, true); }
BENCHMARK(BM_HomeMenuFramePartial)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
