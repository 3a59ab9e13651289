// The desktop window: an SDL window and its renderer as the drawing target,
// the SDL_mixer sound device, and the window's input and lifecycle events
// turned into the player's events in design units.
//
//   Opening     size to fit the display, renderer choice, no display
//   Events      mouse and touch as one finger, the wheel, keys, minimise (silent), close
//   Frames      presenting, read-back for screenshots
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/one_finger.h"
#include "sdl/mixer_audio_backend.h"
#include "sdl/render_device.h"
#include "tt/presentation.h"

namespace tt_sdl {

// What the window is asked to be. The default size means "as large as the
// display allows"; any other size is taken as it is.
struct WindowOptions {
    int width = tt::kDesignWidth, height = tt::kDesignHeight;  // screen pixels
    bool fullscreen = false;
};

class WindowFrontend : public tt_frontend::Frontend {
public:
    // Opens the window (hidden until the game makes its view). On failure
    // valid() is false and error() says why, e.g. that there is no display.
    explicit WindowFrontend(const WindowOptions& options);
    ~WindowFrontend() override;
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    bool valid() const { return device_ != nullptr; }
    const std::string& error() const { return error_; }

    tt::RenderDevice& renderDevice() override { return *device_; }
    tt::AudioBackend& audio() override { return *audio_; }
    tt::Ptr<tt::View> createView(const std::string& title) override;
    bool realTime() const override { return true; }
    bool pollEvents(tt_frontend::EventSink& sink) override;
    void present() override;
    double secondsNow() override;

    // The design area at the largest scale that fits `usableWidth` x
    // `usableHeight`, in window coordinates, never below one pixel.
    static void fitDesignArea(int usableWidth, int usableHeight, int& width, int& height);

    SDL_Window* window() const { return window_; }
    SdlRenderDevice& sdlDevice() { return *device_; }
    const std::string& rendererName() const { return rendererName_; }
    bool hasVsync() const { return vsync_; }
    // The view events are converted through: the engine's, else the one made here.
    tt::View* view() const;

private:
    bool open(const WindowOptions& options);
    void refreshFrameSize();
    tt::Vec2 windowToPixels(float windowX, float windowY) const;
    tt::Vec2 fingerToPixels(float normalisedX, float normalisedY) const;
    tt::Vec2 toDesign(tt::Vec2 pixels) const;
    // A touch that begins on a band reaches nothing.
    bool showsDesign(tt::Vec2 pixels) const;
    void handle(const SDL_Event& event, tt_frontend::EventSink& sink);
    void wheel(const SDL_MouseWheelEvent& event, tt_frontend::EventSink& sink);
    void goBackground(tt_frontend::EventSink& sink);
    void goForeground(tt_frontend::EventSink& sink);

    std::string error_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string rendererName_;
    bool vsync_ = false;
    std::unique_ptr<SdlRenderDevice> device_;
    std::unique_ptr<MixerAudioBackend> audio_;
    tt::Ptr<tt::View> view_;
    bool shown_ = false;
    bool closed_ = false;
    bool background_ = false;

    // The left mouse button and the touches, as one finger.
    tt_frontend::OneFinger fingers_;
    std::vector<tt_frontend::FingerEvent> fingerEvents_;
};

// What the player calls for windowed runs: null with a message in `error`
// when no window can be opened.
std::unique_ptr<tt_frontend::Frontend> makeWindowFrontend(const WindowOptions& options,
                                                          std::string& error);

}  // namespace tt_sdl
