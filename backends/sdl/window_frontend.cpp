/*
 * Opens an SDL window with a renderer, a drawing device and sound, and turns SDL's events into
 * calls on an EventSink. open() builds these in order and the constructor takes them down again if
 * a step fails. Each poll first brings the view's size up to date, then passes SDL events one by
 * one to handle(). Positions go from window points or touch fractions to target pixels, then
 * through the current view to design units. Mouse and touch presses gather in fingerEvents_ and
 * are delivered after each event, while keys, wheel and lifecycle changes go straight to the sink.
 */
#include "sdl/window_frontend.h"

#include <algorithm>
#include <cmath>

#include "tt/input.h"
#include "tt/services.h"

namespace tt_sdl {

namespace {

// A caller who asks for exactly the design size cannot be told from one who asked for nothing, so
// that size is fitted to the display too.
bool isDefaultSize(const WindowOptions& options) {
    return options.width == tt::kDesignWidth && options.height == tt::kDesignHeight;
}

}  // namespace

// --- Opening -----------------------------------------------------------------------------

void WindowFrontend::fitDesignArea(int usableWidth, int usableHeight, int& width, int& height) {
    // The tighter side decides: a usable area of half the design width and the full design height
    // gives 0.5, and both sides shrink by it, which keeps the shape.
    double scale = std::min(usableWidth / static_cast<double>(tt::kDesignWidth),
                            usableHeight / static_cast<double>(tt::kDesignHeight));
    // Zero or negative room, possible once borders have been subtracted, falls back to the design
    // size.
    if (!(scale > 0)) scale = 1;
    // Rounded down so the result does not exceed the usable area; the floor of 1 keeps a tiny
    // scale from giving a size of zero.
    width = std::max(1, static_cast<int>(std::floor(tt::kDesignWidth * scale)));
    height = std::max(1, static_cast<int>(std::floor(tt::kDesignHeight * scale)));
}

// A failure is reported through valid() and error(), not thrown, so the destructor still runs on a
// failed object. That is why the pointers are nulled and the flag cleared here: otherwise the
// renderer, window and video subsystem would be released twice.
WindowFrontend::WindowFrontend(const WindowOptions& options) {
    if (!open(options)) {
        device_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

// Returns false with error_ set at the first step that fails and leaves the clean-up to the
// constructor. device_ is made only after the last step that can return false, so valid(), which
// tests device_, also means there is a window and a renderer.
bool WindowFrontend::open(const WindowOptions& options) {
    // Makes Android's back button arrive as the key SDLK_AC_BACK, which handle() turns into
    // KEY_BACK.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // SDL reads this hint when a texture is created, so it has to be set before the device makes
    // its first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("cannot open a window: no display available (") + SDL_GetError() +
                 "); run with --headless";
        return false;
    }
    // Set before the driver check, so that a refusal there also shuts the video subsystem down.
    videoStarted_ = true;
    // Without a display SDL settles for a driver that shows nothing; unless that
    // driver was asked for by name, there is no window to open.
    const char* driver = SDL_GetCurrentVideoDriver();
    // An empty variable counts as not asked.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const std::string driverName = driver ? driver : "";
    if ((!asked || !*asked) &&
        (driverName == "offscreen" || driverName == "dummy" || driverName == "evdev")) {
        error_ = "cannot open a window: no display available (SDL found only its \"" + driverName +
                 "\" video driver); set DISPLAY or run with --headless";
        return false;
    }

    int width = options.width, height = options.height;
    SDL_Rect usable{0, 0, 0, 0};
    const bool knowsDisplay = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (isDefaultSize(options) && knowsDisplay) fitDesignArea(usable.w, usable.h, width, height);
    // A width or height of zero or less, on either side, replaces both with the design size at
    // scale 1.
    if (width <= 0 || height <= 0) fitDesignArea(tt::kDesignWidth, tt::kDesignHeight, width, height);

    // Hidden until createView() or present() shows it. With high DPI allowed, the target can have
    // more pixels than the window has points, so the two sizes must not be mixed.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Tumbletot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // The title bar takes part of the usable height too, once a window manager says how much.
    int top = 0, left = 0, bottom = 0, right = 0;
    // With 1000 usable, a window 980 high and borders of 37 and 8 need 1025, so the area is fitted
    // again into a height of 955. The side borders are subtracted as well, although only the
    // height triggers this.
    if (!options.fullscreen && isDefaultSize(options) && knowsDisplay &&
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        height + top + bottom > usable.h) {
        fitDesignArea(usable.w - left - right, usable.h - top - bottom, width, height);
        SDL_SetWindowSize(window_, width, height);
    }

    // Tried from best to plainest; the first that works is kept. The reasons for the failed tries
    // are joined and shown only if none works.
    const Uint32 tries[] = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC,
                            SDL_RENDERER_ACCELERATED, SDL_RENDERER_SOFTWARE};
    std::string failures;
    for (Uint32 rendererFlags : tries) {
        renderer_ = SDL_CreateRenderer(window_, -1, rendererFlags);
        if (renderer_) break;
        failures += std::string(failures.empty() ? "" : "; ") + SDL_GetError();
    }
    if (!renderer_) {
        error_ = "cannot draw in the window: " + failures;
        return false;
    }
    SDL_RendererInfo info;
    // Taken from what the renderer reports, not from the flags that were tried, so hasVsync()
    // tells what was really granted.
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        rendererName_ = info.name ? info.name : "";
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    device_ = std::make_unique<SdlRenderDevice>(renderer_);
    device_->keepFramesInTexture();
    // A presented frame is gone from the back buffer; a screenshot then draws it again.
    device_->setRedraw([] { tt::Director::getInstance()->drawScene(); });
    audio_ = std::make_unique<MixerAudioBackend>();
    return true;
}

// Takes things down in the reverse order of open(): the renderer belongs to the window, and both
// need the video subsystem. After a failed open the pointers are null and the flag is false, so
// nothing is released here.
WindowFrontend::~WindowFrontend() {
    audio_.reset();
    device_.reset();  // before the renderer, so textures held elsewhere are not freed twice
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<tt_frontend::Frontend> makeWindowFrontend(const WindowOptions& options,
                                                          std::string& error) {
    auto frontend = std::make_unique<WindowFrontend>(options);
    if (!frontend->valid()) {
        // Copied out before returning, because the failed frontend and its error string are
        // destroyed on the way out.
        error = frontend->error();
        return nullptr;
    }
    return frontend;
}

// Needs an opened frontend, as it uses window_ and device_ unchecked. The view is sized in target
// pixels, not window points.
tt::Ptr<tt::View> WindowFrontend::createView(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
    view_ = tt::make<tt::View>(title, tt::Size(static_cast<float>(device_->targetWidth()),
                                               static_cast<float>(device_->targetHeight())));
    if (!shown_) {
        SDL_ShowWindow(window_);
        shown_ = true;
    }
    // Read again after showing, so a target size that changed with it reaches the view.
    refreshFrameSize();
    return view_;
}

// Null until a view exists on either side, so the methods that convert positions test for it.
tt::View* WindowFrontend::view() const {
    if (tt::View* engineView = tt::Director::getInstance()->getView()) return engineView;
    return view_.get();
}

// Runs at the start of each poll as well as on size events, so a change that came without an event
// is caught by the next poll. The view is touched, and a redraw asked for, only when the size
// differs.
void WindowFrontend::refreshFrameSize() {
    tt::View* current = view();
    if (!current) return;
    const tt::Size pixels(static_cast<float>(device_->targetWidth()),
                          static_cast<float>(device_->targetHeight()));
    // A target of zero pixels keeps the last good size in the view.
    if (pixels.width > 0 && pixels.height > 0 && !(current->getFrameSize() == pixels)) {
        current->setFrameSize(pixels);
        tt::Director::getInstance()->setNeedsDrawing();
    }
}

// --- Events ------------------------------------------------------------------------------

tt::Vec2 WindowFrontend::windowToPixels(float windowX, float windowY) const {
    // With a window of 800 x 600 points and a target of 1600 x 1200 pixels, the point (100, 50)
    // becomes (200, 100). A window that reports no size gives a scale of 1, which avoids a
    // division by zero.
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    const float pixelsW = static_cast<float>(device_->targetWidth());
    const float pixelsH = static_cast<float>(device_->targetHeight());
    // HiDPI: window coordinates are points, the renderer draws in pixels.
    const float sx = windowW > 0 ? pixelsW / static_cast<float>(windowW) : 1;
    const float sy = windowH > 0 ? pixelsH / static_cast<float>(windowH) : 1;
    return tt::Vec2(windowX * sx, windowY * sy);
}

// SDL gives touches as fractions of the window, so no window size is needed: 0.5 across a target
// 1600 wide is pixel 800.
tt::Vec2 WindowFrontend::fingerToPixels(float normalisedX, float normalisedY) const {
    return tt::Vec2(normalisedX * static_cast<float>(device_->targetWidth()),
                    normalisedY * static_cast<float>(device_->targetHeight()));
}

tt::Vec2 WindowFrontend::toDesign(tt::Vec2 pixels) const {
    tt::View* current = view();
    // Before there is a view, pixels pass through unchanged.
    return current ? current->pixelsToDesign(pixels) : pixels;
}

bool WindowFrontend::showsDesign(tt::Vec2 pixels) const {
    tt::View* current = view();
    return !current || current->showsPixel(pixels);
}

namespace {

// Pointer names for the one-finger rule: the mouse, and each touch of each device.
constexpr tt_frontend::OneFinger::Pointer kMouse = ~tt_frontend::OneFinger::Pointer(0);

// The device goes above bit 31 and the finger below, so finger 3 of device 1 and finger 3 of
// device 2 stay two pointers.
tt_frontend::OneFinger::Pointer touchPointer(const SDL_TouchFingerEvent& e) {
    return (static_cast<tt_frontend::OneFinger::Pointer>(e.touchId) << 32) ^
           static_cast<tt_frontend::OneFinger::Pointer>(e.fingerId);
}

// Design units a wheel's notch scrolls, as a short drag would.
constexpr float kWheelNotch = 64;

}  // namespace

void WindowFrontend::goBackground(tt_frontend::EventSink& sink) {
    // Minimised, hidden and entering the background can arrive for one and the same change; the
    // flag lets only the first through.
    if (background_) return;
    background_ = true;
    // A finger held while the window goes away never comes up otherwise.
    fingers_.liftAny(fingerEvents_);
    // Delivered here rather than left to pollEvents(), so the sink sees the finger lifted before
    // it hears background(). Clearing the list then keeps pollEvents() from delivering it twice.
    tt_frontend::deliver(fingerEvents_, sink);
    fingerEvents_.clear();
    sink.background();
    // As a phone pauses a hidden app's sound: nothing plays until the window is back.
    audio_->suspend(true);
}

void WindowFrontend::goForeground(tt_frontend::EventSink& sink) {
    // The shown event of a window that was never in the background ends here, so foreground()
    // follows only an earlier background().
    if (!background_) return;
    background_ = false;
    audio_->suspend(false);
    sink.foreground();
}

void WindowFrontend::wheel(const SDL_MouseWheelEvent& event, tt_frontend::EventSink& sink) {
    // Made by SDL from a touch, not by a real wheel.
    if (event.which == SDL_TOUCH_MOUSEID) return;
    const tt::Vec2 pixels = windowToPixels(static_cast<float>(event.mouseX), static_cast<float>(event.mouseY));
    if (!showsDesign(pixels)) return;
    // A touchpad reports fractions of a notch; turning the wheel towards you
    // (negative y) shows what lies below, as a finger moving up does.
    const float flip = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    // One notch towards you, preciseY -1, gives +64 down the page; a quarter notch away gives -16.
    // A flipped device reports the opposite sign, which flip undoes on both axes.
    const tt::Vec2 delta(event.preciseX * flip * kWheelNotch, -event.preciseY * flip * kWheelNotch);
    if (delta.x == 0 && delta.y == 0) return;
    sink.scroll(toDesign(pixels), delta);
}

// Returns false once the window is closed, and on later calls too. The sound is updated on each
// call, even if no event came.
bool WindowFrontend::pollEvents(tt_frontend::EventSink& sink) {
    refreshFrameSize();
    SDL_Event event;
    // Finger events are delivered after each SDL event, so they keep their order among keys and
    // wheel turns. Closing ends the loop at once: SDL can send both a window close and a quit for
    // one click, and the sink should hear quit() once.
    while (!closed_ && SDL_PollEvent(&event)) {
        handle(event, sink);
        tt_frontend::deliver(fingerEvents_, sink);
        fingerEvents_.clear();
    }
    audio_->update();
    return !closed_;
}

void WindowFrontend::handle(const SDL_Event& event, tt_frontend::EventSink& sink) {
    tt::Vec2 pixels;
    switch (event.type) {
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The kept frame lived in a render target whose content is gone; if it were not
            // forgotten, a later exposed event would show it.
            device_->forgetFrame();
            tt::Director::getInstance()->setNeedsDrawing();
            break;
        case SDL_QUIT:
            closed_ = true;
            sink.quit();
            break;
        case SDL_WINDOWEVENT:
            // Events of other windows are ignored.
            if (event.window.windowID != SDL_GetWindowID(window_)) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closed_ = true;
                    sink.quit();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    goBackground(sink);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    goForeground(sink);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    refreshFrameSize();
                    tt::Director::getInstance()->setNeedsDrawing();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // The shown picture was lost: shown again from the kept frame, or drawn again.
                    if (device_->holdsLastFrame()) present();
                    else tt::Director::getInstance()->setNeedsDrawing();
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            goBackground(sink);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            goForeground(sink);
            break;
        case SDL_DISPLAYEVENT:
            refreshFrameSize();
            break;

        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of touches. Those touches arrive as finger events
            // below, so taking both would press twice.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            pixels = windowToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            if (!showsDesign(pixels)) break;  // a band: nothing is there
            fingers_.down(kMouse, toDesign(pixels), fingerEvents_);
            break;
        // Unlike a press, a move is not tested against the bands, so a drag that began on the
        // design area goes on across them. Hovering with no button held takes the up() path on
        // each motion.
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            const tt::Vec2 point =
                toDesign(windowToPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            if (!(event.motion.state & SDL_BUTTON_LMASK)) {
                fingers_.up(kMouse, point, fingerEvents_);  // released outside the window without a button event
            } else {
                fingers_.move(kMouse, point, fingerEvents_);
            }
            break;
        }
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            // Not tested against the bands either: a press begun on the design area must end even
            // if it is released on a band.
            fingers_.up(kMouse,
                        toDesign(windowToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y))),
                        fingerEvents_);
            break;
        case SDL_MOUSEWHEEL:
            wheel(event.wheel, sink);
            break;

        case SDL_FINGERDOWN:
            pixels = fingerToPixels(event.tfinger.x, event.tfinger.y);
            if (!showsDesign(pixels)) break;
            fingers_.down(touchPointer(event.tfinger), toDesign(pixels), fingerEvents_);
            break;
        case SDL_FINGERMOTION:
            // As with the mouse, only the start of a touch is tested against the bands; moves and
            // lifts are passed on wherever they are.
            fingers_.move(touchPointer(event.tfinger), toDesign(fingerToPixels(event.tfinger.x, event.tfinger.y)),
                          fingerEvents_);
            break;
        case SDL_FINGERUP:
            fingers_.up(touchPointer(event.tfinger), toDesign(fingerToPixels(event.tfinger.x, event.tfinger.y)),
                        fingerEvents_);
            break;

        // Acts on release, so a held key, which SDL repeats as key-down events, counts once.
        // Escape, Backspace and the Android back key all become KEY_BACK; other keys keep SDL's
        // key code.
        case SDL_KEYUP: {
            const SDL_Keycode key = event.key.keysym.sym;
            const bool back = key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
            sink.keyReleased(back ? static_cast<int>(tt::KeyCode::KEY_BACK) : static_cast<int>(key));
            break;
        }
        default:
            break;
    }
}

// --- Frames ------------------------------------------------------------------------------

void WindowFrontend::present() {
    // Covers a frame presented before createView() has shown the window.
    if (!shown_) {
        SDL_ShowWindow(window_);
        shown_ = true;
    }
    device_->presentFrame();
}

double WindowFrontend::secondsNow() {
    // The counter's rate is fixed while the program runs, so it is asked for once. Only
    // differences between two results mean anything: 30,000,000 ticks at 10,000,000 a second are 3
    // seconds.
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

}  // namespace tt_sdl
