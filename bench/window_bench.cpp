// The same home-menu frame in a 768x1024 window (run under a display, e.g.
// xvfb-run -a, where SDL's "opengl" renderer draws with Mesa's software GL):
// one frame, drawing and presenting included, through the engine and the
// window frontend, and by bare SDL calls on the same window renderer.
#include <benchmark/benchmark.h>

#include <memory>

#include "home_frame.h"
#include "sdl/window_frontend.h"

namespace {

using namespace home_frame;

// One window for both benchmarks, so both draw with the very same renderer.
tt_sdl::WindowFrontend* window(benchmark::State& state) {
    static std::unique_ptr<tt_sdl::WindowFrontend> shared;
    static std::string error;
    if (!shared && error.empty()) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // measure the drawing, not the display's rate
        tt_sdl::WindowOptions options;
        options.width = kWidth + 1;  // an explicit size: not fitted to the display
        options.height = kHeight;
        auto frontend = std::make_unique<tt_sdl::WindowFrontend>(options);
        if (frontend->valid()) {
            SDL_SetWindowSize(frontend->window(), kWidth, kHeight);
            frontend->createView("Tumbletot");
            shared = std::move(frontend);
        } else {
            error = frontend->error();
        }
    }
    if (!shared) state.SkipWithError(error.c_str());
    return shared.get();
}

void BM_BareWindowFrame(benchmark::State& state) {
    tt_sdl::WindowFrontend* frontend = window(state);
    if (!frontend) return;
    BareFrame frame(frontend->sdlDevice().renderer());
    for (auto _ : state) {
        frame.draw();
        SDL_RenderPresent(frame.renderer);
    }
    state.SetLabel(frontend->rendererName());
}
// The CPU column counts every thread of the process (the GL rasteriser's too).
BENCHMARK(BM_BareWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_EngineWindowFrame(benchmark::State& state) {
    tt_sdl::WindowFrontend* frontend = window(state);
    if (!frontend) return;
    startEngine(frontend->renderDevice());
    for (auto _ : state) {
        tt::Director::getInstance()->drawScene();
        frontend->present();
    }
    stopEngine();
    state.SetLabel(frontend->rendererName());
}
BENCHMARK(BM_EngineWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
