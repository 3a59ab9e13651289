// One software-rendered 768x1024 frame of the home-menu kind, drawn whole
// through the engine (scene tree, Director::drawScene, the SDL render device)
// and by a bare SDL program on the same kind of renderer drawing the same
// picture the same way (home_frame.h). Before measuring, the bare frame is
// compared with the engine's pixel for pixel: the benchmark stops if they
// differ, so the two always measure one picture.
#include <benchmark/benchmark.h>

#include "home_frame.h"
#include "sdl/software_render_device.h"

namespace {

using namespace home_frame;

// The measured frames, each in a function of its own, so that an instruction
// count can take them alone (the counts hold on a busy machine too):
//   valgrind --tool=callgrind --toggle-collect='*measuredBareFrame*'
//       --toggle-collect='*measuredEngineFrame*' build/bench/render_bench   (one line)
__attribute__((noinline)) void measuredBareFrame(BareFrame& frame) { frame.draw(); }
__attribute__((noinline)) void measuredEngineFrame() { tt::Director::getInstance()->drawScene(); }

void BM_BareSdlFrame(benchmark::State& state) {
    static const long long differing = pixelsDifferingFromEngine();
    if (differing != 0) {
        state.SkipWithError(("the bare frame differs from the engine's in " + std::to_string(differing) +
                             " pixels").c_str());
        return;
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    {
        BareFrame frame(renderer);
        for (auto _ : state) {
            measuredBareFrame(frame);
            benchmark::DoNotOptimize(target->pixels);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_BareSdlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineFrame(benchmark::State& state) {
    tt_sdl::SoftwareRenderDevice device(kWidth, kHeight);
    startEngine(device);
    for (auto _ : state) {
        measuredEngineFrame();
        benchmark::DoNotOptimize(device.surface()->pixels);
    }
    stopEngine();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
