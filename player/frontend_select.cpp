/*
 * Turns the parsed options into one concrete frontend that the caller then owns; whether a window
 * can be chosen is settled at compile time, by whether its header is found.
 */
#include "player/frontend_select.h"

#include "headless/headless_frontend.h"

#if __has_include("sdl/window_frontend.h")
#include "sdl/window_frontend.h"
#define TUMBLETOT_HAS_WINDOW 1
#endif

namespace player {

std::unique_ptr<tt_frontend::Frontend> selectFrontend(const Options& options, std::string& error) {
    if (options.headless) {
        auto frontend = std::make_unique<tt_headless::HeadlessFrontend>(options.width, options.height);
        // A constructor returns no status, so the result is checked here, and its message copied
        // before the object goes.
        if (!frontend->valid()) {
            error = "cannot make the offscreen surface: " + frontend->error();
            return nullptr;
        }
        return frontend;
    }
#ifdef TUMBLETOT_HAS_WINDOW
    tt_sdl::WindowOptions window;
    window.width = options.width;
    window.height = options.height;
    window.fullscreen = options.fullscreen;
    return tt_sdl::makeWindowFrontend(window, error);
#else
    error = "this build has no window frontend; run with --headless";
    return nullptr;
#endif
}

}  // namespace player
