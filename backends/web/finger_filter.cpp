/*
 * Turns the page's raw events into what the game sees. feed() passes pointer events through the
 * one-finger rule in finger_, which appends its answers to steps_, and emit() rewrites those as
 * page events and empties steps_ for the next call. Back and wheel events skip the rule and go out
 * whole. While hidden_ is set, presses, wheel events and a repeated Hidden are dropped.
 */
#include "web/finger_filter.h"

namespace tt_web {

namespace {
int pageId(tt_frontend::OneFinger::Pointer pointer) { return static_cast<int>(static_cast<unsigned>(pointer)); }
tt_frontend::OneFinger::Pointer fingerId(int pointer) { return static_cast<unsigned>(pointer); }
}  // namespace

// The rule's steps as page events: each is the pointer that was the finger
// `before`, except the Down, which is `newPointer`'s.
void FingerFilter::emit(std::vector<PageEvent>& out, int before, int newPointer) {
    using F = tt_frontend::FingerEvent::Kind;
    for (const tt_frontend::FingerEvent& step : steps_) {
        PageEvent event{PageEvent::Kind::Down, step.point.x, step.point.y, newPointer};
        switch (step.kind) {
            case F::Down: break;
            case F::Move: event.kind = PageEvent::Kind::Move; break;
            case F::Up: event.kind = PageEvent::Kind::Up; break;
            case F::Cancel: event.kind = PageEvent::Kind::Cancel; break;
        }
        // When one event yields both a Cancel and a Down, the Cancel belongs to the old finger and
        // the Down to the new one, so they carry different ids.
        if (step.kind != F::Down) event.pointer = before;
        out.push_back(event);
    }
    steps_.clear();
}

void FingerFilter::feed(const PageEvent& event, std::vector<PageEvent>& out) {
    using K = PageEvent::Kind;
    const tt::Vec2 point(event.x, event.y);
    // Read before the rule runs, since the rule may change which pointer is the finger.
    const int before = pageId(finger_.pointer());
    switch (event.kind) {
        case K::Down:
            if (hidden_) return;
            finger_.down(fingerId(event.pointer), point, steps_);
            break;
        case K::Move: finger_.move(fingerId(event.pointer), point, steps_); break;
        case K::Up: finger_.up(fingerId(event.pointer), point, steps_); break;
        case K::Cancel: finger_.lift(fingerId(event.pointer), steps_); break;
        case K::Back: out.push_back(event); return;
        case K::Wheel:
            if (!hidden_) out.push_back(event);
            return;
        case K::Hidden:
            if (hidden_) return;
            hidden_ = true;
            finger_.liftAny(steps_);
            // The lift goes out ahead of Hidden, so the game sees the touch end before it goes to
            // the background.
            emit(out, before, before);
            out.push_back(event);
            return;
        case K::Shown:
            if (!hidden_) return;
            hidden_ = false;
            out.push_back(event);
            return;
    }
    emit(out, before, event.pointer);
}

}  // namespace tt_web
