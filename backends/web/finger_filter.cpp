/*
 * Narrows the page's events to a stream where presses and lifts pair up: feed() passes an event
 * on, drops it or turns it into a lift, judging by the flags, pointer id and last point kept from
 * earlier calls.
 */
#include "web/finger_filter.h"

namespace tt_web {

void FingerFilter::feed(const PageEvent& event, std::vector<PageEvent>& out) {
    using K = PageEvent::Kind;
    switch (event.kind) {
        case K::Down:
            if (down_ || hidden_) return;
            down_ = true;
            active_ = event.pointer;
            break;
        case K::Move:
            if (!down_ || event.pointer != active_) return;
            break;
        case K::Up:
        case K::Cancel:
            if (!down_ || event.pointer != active_) return;
            down_ = false;
            // A cancelled touch (the browser took it for a gesture) still lifts the finger.
            out.push_back({K::Up, event.kind == K::Up ? event.x : lastX_,
                           event.kind == K::Up ? event.y : lastY_, active_});
            lastX_ = out.back().x;
            lastY_ = out.back().y;
            return;
        case K::Back: break;
        case K::Hidden:
            if (hidden_) return;
            hidden_ = true;
            // The lift goes out ahead of the Hidden event, and with down_ cleared the page's own
            // later Up for this touch is dropped, so the game sees one lift.
            if (down_) {
                down_ = false;
                out.push_back({K::Up, lastX_, lastY_, active_});
            }
            break;
        case K::Shown:
            if (!hidden_) return;
            hidden_ = false;
            break;
    }
    if (event.kind == K::Down || event.kind == K::Move) {
        lastX_ = event.x;
        lastY_ = event.y;
    }
    out.push_back(event);
}

}  // namespace tt_web
