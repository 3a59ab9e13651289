#include "web/web_frontend.h"

#include "tt/input.h"
#include "tt/services.h"

#include <emscripten.h>

namespace tt_web {

// --- Opening -----------------------------------------------------------------------------

WebFrontend::WebFrontend() {
    auto device = std::make_unique<CanvasRenderDevice>();
    if (!device->valid()) {
        error_ = "cannot draw on the canvas (no WebGL)";
        return;
    }
    device_ = std::move(device);
    device_->setRedraw([] { tt::Director::getInstance()->drawScene(); });
    audio_ = std::make_unique<WebAudioBackend>();
}

WebFrontend::~WebFrontend() = default;

tt::Ptr<tt::View> WebFrontend::createView(const std::string& title) {
    view_ = tt::make<tt::View>(title, tt::Size(static_cast<float>(device_->targetWidth()),
                                               static_cast<float>(device_->targetHeight())));
    refreshFrameSize();
    return view_;
}

void WebFrontend::refreshFrameSize() {
    tt::View* current = tt::Director::getInstance()->getView();
    if (!current) current = view_.get();
    if (!current) return;
    device_->refreshSize();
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
    // Pictures the browser has decoded since the last frame are drawn now; a
    // frame held back for them is tried again.
    if (device_->decodedSinceAsked() || device_->frameHeld()) tt::Director::getInstance()->setNeedsDrawing();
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
    return true;
}

// --- Frames ------------------------------------------------------------------------------

// The browser shows what was drawn when the frame's callback returns.
void WebFrontend::present() {}

double WebFrontend::secondsNow() {
    return emscripten_get_now() / 1000.0;
}

}  // namespace tt_web
