#include "web/web_frontend.h"

#include "tt/input.h"
#include "tt/presentation.h"
#include "tt/services.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tt_web {

// --- Opening -----------------------------------------------------------------------------

WebFrontend::WebFrontend() {
    // Keys are the page's (Escape is Back; the parental gate has a text field).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("cannot start SDL's video: ") + SDL_GetError();
        return;
    }
    // Resizable with the page's CSS giving the size: SDL keeps the canvas's
    // pixel size at its CSS size times the device pixel ratio.
    window_ = SDL_CreateWindow("Tumbletot", 0, 0, tt::kDesignWidth, tt::kDesignHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = std::string("cannot use the canvas: ") + SDL_GetError();
        return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error_ = std::string("cannot draw on the canvas: ") + SDL_GetError();
        return;
    }
    device_ = std::make_unique<tt_sdl::SdlRenderDevice>(renderer_);
    device_->setRedraw([] { tt::Director::getInstance()->drawScene(); });
    audio_ = std::make_unique<tt_sdl::MixerAudioBackend>();
}

WebFrontend::~WebFrontend() {
    audio_.reset();
    device_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

tt::Ptr<tt::View> WebFrontend::createView(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
    view_ = tt::make<tt::View>(title, tt::Size(static_cast<float>(device_->targetWidth()),
                                               static_cast<float>(device_->targetHeight())));
    refreshFrameSize();
    return view_;
}

void WebFrontend::refreshFrameSize() {
    tt::View* current = tt::Director::getInstance()->getView();
    if (!current) current = view_.get();
    if (!current) return;
    const tt::Size pixels(static_cast<float>(device_->targetWidth()),
                          static_cast<float>(device_->targetHeight()));
    if (pixels.width > 0 && pixels.height > 0 && !(current->getFrameSize() == pixels)) {
        current->setFrameSize(pixels);
        tt::Director::getInstance()->setNeedsDrawing();  // the canvas was resized or turned
    }
}

// --- Events ------------------------------------------------------------------------------

tt::Vec2 WebFrontend::toDesign(float x, float y) const {
    tt::View* current = tt::Director::getInstance()->getView();
    if (!current) current = view_.get();
    return current ? current->pixelsToDesign(tt::Vec2(x, y)) : tt::Vec2(x, y);
}

bool WebFrontend::pollEvents(tt_frontend::EventSink& sink) {
    refreshFrameSize();
    // SDL's own view of the canvas (mouse, touch, window) is not used: the page
    // reports input itself, so drop what SDL collected.
    SDL_Event ignored;
    while (SDL_PollEvent(&ignored)) {
    }
    std::vector<PageEvent> pending;
    pending.swap(queue_);
    std::vector<PageEvent> events;
    tt::View* shown = tt::Director::getInstance()->getView();
    for (const PageEvent& event : pending) {
        // A press on a band (a wide or a tall screen) reaches nothing, nor does the rest of that touch.
        const bool pressOrWheel = event.kind == PageEvent::Kind::Down || event.kind == PageEvent::Kind::Wheel;
        if (pressOrWheel && shown && !shown->showsPixel(tt::Vec2(event.x, event.y))) continue;
        fingers_.feed(event, events);
    }
    using K = PageEvent::Kind;
    for (const PageEvent& event : events) {
        switch (event.kind) {
            case K::Down: sink.touchDown(toDesign(event.x, event.y)); break;
            case K::Move: sink.touchMove(toDesign(event.x, event.y)); break;
            case K::Up: sink.touchUp(toDesign(event.x, event.y)); break;
            case K::Back: sink.keyReleased(static_cast<int>(tt::KeyCode::KEY_BACK)); break;
            case K::Hidden: sink.background(); break;
            case K::Shown:
                sink.foreground();
                tt::Director::getInstance()->setNeedsDrawing();
                break;
            case K::Cancel: sink.touchCancel(toDesign(event.x, event.y)); break;
            case K::Wheel: {
                // The page scrolls down for a positive dy: the content moves up, as under a finger moving up.
                const tt::Vec2 at = toDesign(event.x, event.y);
                const tt::Vec2 beyond = toDesign(event.x + event.dx, event.y + event.dy);
                sink.scroll(at, tt::Vec2(at.x - beyond.x, at.y - beyond.y));
                break;
            }
        }
    }
    audio_->update();
    return true;
}

// --- Frames ------------------------------------------------------------------------------

void WebFrontend::present() {
    SDL_RenderPresent(renderer_);
    device_->setFrameKept(false);
}

double WebFrontend::secondsNow() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now() / 1000.0;
#else
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
#endif
}

}  // namespace tt_web
