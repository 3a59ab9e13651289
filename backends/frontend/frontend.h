// What a platform gives the player: a drawing target, a sound device, a view,
// and a stream of input and lifecycle events. Every frontend (the headless one
// with its virtual clock, the desktop window, a browser page) implements this
// and needs nothing else from the player.
#pragma once

#include <string>

#include "tt/director.h"
#include "tt/platform.h"

namespace tt_frontend {

// Receives what the platform reports, in design units (origin lower left).
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void touchDown(tt::Vec2 point) = 0;
    virtual void touchMove(tt::Vec2 point) = 0;
    virtual void touchUp(tt::Vec2 point) = 0;
    // The finger gave way to another (see one_finger.h): no tap, no drag.
    virtual void touchCancel(tt::Vec2 point) = 0;
    // A mouse wheel or touchpad over `point`: what lies there scrolls by
    // `delta` (design units, the way the content moves), as a drag would move it.
    virtual void scroll(tt::Vec2 point, tt::Vec2 delta) = 0;
    virtual void keyReleased(int code) = 0;  // 6 is Back
    virtual void background() = 0;
    virtual void foreground() = 0;
    virtual void quit() = 0;  // the window was closed
};

class Frontend {
public:
    virtual ~Frontend() = default;
    virtual tt::RenderDevice& renderDevice() = 0;
    virtual tt::AudioBackend& audio() = 0;
    // Makes the view the game asks for at launch (the window or the offscreen surface).
    virtual tt::Ptr<tt::View> createView(const std::string& title) = 0;
    virtual bool realTime() const = 0;
    // Real-time frontends: deliver pending platform events; false once closed.
    virtual bool pollEvents(EventSink& sink) { return true; }
    // Shows the frame just drawn (a window presents; headless does nothing).
    virtual void present() {}
    // Seconds of a monotonic clock (real-time frontends).
    virtual double secondsNow() { return 0; }
};

}  // namespace tt_frontend
