// The browser page: the canvas as the drawing target (WebGL), Web Audio as the
// sound device (both in media.js, no SDL), and the page's input and lifecycle
// events, which the page's script hands over through the queue below and
// pollEvents() delivers in design units.
//
//   Opening   WebGL on the canvas, sized by the page's CSS
//   Events    one finger from pointer events, the wheel, Back, tab hidden/shown
//   Frames    presenting; the canvas's pixel size follows its CSS size
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "web/canvas_render_device.h"
#include "web/web_audio_backend.h"
#include "web/finger_filter.h"

namespace tt_web {

class WebFrontend : public tt_frontend::Frontend {
public:
    WebFrontend();
    ~WebFrontend() override;
    WebFrontend(const WebFrontend&) = delete;
    WebFrontend& operator=(const WebFrontend&) = delete;

    bool valid() const { return device_ != nullptr; }
    const std::string& error() const { return error_; }

    tt::RenderDevice& renderDevice() override { return *device_; }
    tt::AudioBackend& audio() override { return *audio_; }
    tt::Ptr<tt::View> createView(const std::string& title) override;
    bool realTime() const override { return true; }
    bool pollEvents(tt_frontend::EventSink& sink) override;
    void present() override;
    double secondsNow() override;

    // From the page (through the program's exported functions).
    void post(const PageEvent& event) { queue_.push_back(event); }

private:
    void refreshFrameSize();
    tt::Vec2 toDesign(float x, float y) const;

    std::string error_;
    std::unique_ptr<CanvasRenderDevice> device_;
    std::unique_ptr<WebAudioBackend> audio_;
    tt::Ptr<tt::View> view_;
    std::vector<PageEvent> queue_;
    FingerFilter fingers_;
};

}  // namespace tt_web
