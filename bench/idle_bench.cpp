// What a window costs while nobody touches it: the whole process's CPU time
// (every thread, the GL rasteriser's too) per second of real time, over a few
// seconds of the player's real-time frames, on the home menu (its shower keeps
// falling) and on a still learning scene; against a minimal SDL program
// presenting one 768x1024 picture in a window of the player's size, 60 times
// a second, with the renderer the player would choose. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/bench/idle_bench
// Counters: `cores` (CPU seconds per second), `presents_per_s`.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "game_bench_support.h"
#include "player/frontend_select.h"
#include "player/session.h"
#include "sdl/window_frontend.h"

namespace {

using namespace game_bench;

constexpr double kSeconds = 4;
constexpr double kInterval = 1.0 / 60;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each benchmark opens and closes its own window. Were the process to leave
// the display between them, an X server that resets when its last client
// leaves (Xvfb by default) would drop the next connection about one time in
// five; so the video subsystem is held open until the process ends.
bool holdDisplay(benchmark::State& state) {
    static const bool held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!held) state.SkipWithError(SDL_GetError());
    return held;
}

// Said on stderr too: a run that stops early is otherwise known only by its label.
void skip(benchmark::State& state, const std::string& why) {
    std::fprintf(stderr, "idle_bench: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

void report(benchmark::State& state, double cpu, double wall, long long presents, const std::string& renderer) {
    state.counters["cores"] = cpu / wall;
    state.counters["presents_per_s"] = static_cast<double>(presents) / wall;
    state.SetLabel(renderer);
}

// The minimal program: one picture, cleared and copied and presented 60 times a second.
void BM_IdleMinimalSdl(benchmark::State& state) {
    if (!holdDisplay(state)) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        skip(state, SDL_GetError());
        return;
    }
    // The size the player's window takes on this display.
    int width = kScreenWidth, height = kScreenHeight;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        tt_sdl::WindowFrontend::fitDesignArea(usable.w, usable.h, width, height);
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = nullptr;
    // The player's order of choice.
    const Uint32 tries[] = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC, SDL_RENDERER_ACCELERATED,
                            SDL_RENDERER_SOFTWARE};
    for (Uint32 flags : tries) {
        if (window && (renderer = SDL_CreateRenderer(window, -1, flags))) break;
    }
    if (!renderer) {
        skip(state, "no window renderer");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::vector<uint8_t> pixels = picturePixels(kScreenWidth, kScreenHeight, 7);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kScreenWidth, kScreenHeight, 32,
                                                              kScreenWidth * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    long long presents = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds(), start = wallSeconds();
        double next = start;
        while (wallSeconds() - start < kSeconds) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            ++presents;
            next += kInterval;
            const double wait = next - wallSeconds();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
        cpu += processCpuSeconds() - cpu0;
        wall += wallSeconds() - start;
    }
    report(state, cpu, wall, presents, info.name ? info.name : "");
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_IdleMinimalSdl)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// Forwards to the window and counts what it presents.
class CountingFrontend : public tt_frontend::Frontend {
public:
    explicit CountingFrontend(tt_frontend::Frontend& inner) : inner_(inner) {}
    tt::RenderDevice& renderDevice() override { return inner_.renderDevice(); }
    tt::AudioBackend& audio() override { return inner_.audio(); }
    tt::Ptr<tt::View> createView(const std::string& title) override { return inner_.createView(title); }
    bool realTime() const override { return inner_.realTime(); }
    bool pollEvents(tt_frontend::EventSink& sink) override {
        Recorder recorder(sink, events);
        return inner_.pollEvents(recorder);
    }
    void present() override {
        ++presents;
        inner_.present();
    }
    double secondsNow() override { return inner_.secondsNow(); }
    long long presents = 0;
    std::string events;  // the lifecycle events the window reported, in order

private:
    // Passes every event on and notes the lifecycle ones.
    class Recorder : public tt_frontend::EventSink {
    public:
        Recorder(tt_frontend::EventSink& sink, std::string& log) : sink_(sink), log_(log) {}
        void touchDown(tt::Vec2 p) override { sink_.touchDown(p); }
        void touchMove(tt::Vec2 p) override { sink_.touchMove(p); }
        void touchUp(tt::Vec2 p) override { sink_.touchUp(p); }
        void touchCancel(tt::Vec2 p) override { sink_.touchCancel(p); }
        void scroll(tt::Vec2 p, tt::Vec2 d) override { sink_.scroll(p, d); }
        void keyReleased(int code) override { sink_.keyReleased(code); }
        void background() override { note("background"), sink_.background(); }
        void foreground() override { note("foreground"), sink_.foreground(); }
        void quit() override { note("quit"), sink_.quit(); }

    private:
        void note(const char* what) { log_ += log_.empty() ? what : std::string(" ") + what; }
        tt_frontend::EventSink& sink_;
        std::string& log_;
    };
    tt_frontend::Frontend& inner_;
};

// The game in a window through the player's session, left alone on a scene.
void idleGame(benchmark::State& state, bool learningScene) {
    if (!holdDisplay(state)) return;
    const ContentChoice& content = contentFolder();
    const std::string dataDir = makeTemporaryFolder("tumbletot-bench-idle");
    player::Options options;
    options.contentDir = content.dir;
    options.dataDir = dataDir;
    std::string error;
    std::unique_ptr<tt_frontend::Frontend> window = player::selectFrontend(options, error);
    if (!window) {
        skip(state, error.c_str());
        return;
    }
    auto* sdlWindow = dynamic_cast<tt_sdl::WindowFrontend*>(window.get());
    const std::string renderer = sdlWindow ? sdlWindow->rendererName() : "";
    CountingFrontend counting(*window);
    {
        player::Session session(counting, options);
        if (!session.launch(error)) {
            skip(state, error.c_str());
            return;
        }
        // The player's own frame loop, paced by real time.
        auto frames = [&](double seconds) {
            const int wanted = std::max(1, static_cast<int>(seconds * 60));
            for (int ticks = 0; ticks < wanted && !session.finished();) {
                ticks += session.step();
                const double wait = session.secondsUntilNextStep();
                if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            }
        };
        frames(4);  // the splash, then the home menu
        if (learningScene) {
            session.touchDown(tt::Vec2(230.4f, 818.176f));  // the alphabet icon
            frames(1.0 / 60);
            session.touchUp(tt::Vec2(230.4f, 818.176f));
            frames(3);  // its callback, the first letter spoken, the buttons at rest
        }
        const std::string expected = learningScene ? "GameSceen1" : "HomeLayer";
        tt::Scene* scene = tt::Director::getInstance()->getRunningScene();
        if (!scene || scene->layerClassName() != expected) {
            skip(state, "not on " + expected + " but on " + (scene ? scene->layerClassName() : "no scene") +
                            (session.finished() ? ", the session finished" : "") + "; window events: " +
                            (counting.events.empty() ? "none" : counting.events));
            return;
        }
        double cpu = 0, wall = 0;
        long long presents = 0;
        for (auto _ : state) {
            const long long before = counting.presents;
            const double cpu0 = processCpuSeconds(), start = wallSeconds();
            frames(kSeconds);
            cpu += processCpuSeconds() - cpu0;
            wall += wallSeconds() - start;
            presents += counting.presents - before;
        }
        report(state, cpu, wall, presents, renderer + ", " + content.kind);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

void BM_IdleHomeMenu(benchmark::State& state) { idleGame(state, false); }
BENCHMARK(BM_IdleHomeMenu)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_IdleLearningScene(benchmark::State& state) { idleGame(state, true); }
BENCHMARK(BM_IdleLearningScene)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace
