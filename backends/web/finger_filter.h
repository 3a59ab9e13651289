// The page's pointer and lifecycle events on their way to the game: one
// finger at a time by the frontends' one-finger rule (frontend/one_finger.h),
// whatever the page reports (mouse, several touches, cancelled gestures, a
// tab hidden with a finger down).
#pragma once

#include <vector>

#include "frontend/one_finger.h"

namespace tt_web {

// What the page reports, before it reaches the game. Points are canvas pixels
// (origin top left).
struct PageEvent {
    enum class Kind { Down, Move, Up, Cancel, Back, Hidden, Shown, Wheel } kind;
    float x = 0, y = 0;
    int pointer = 0;  // the page's pointer id: touches and the mouse differ
    float dx = 0, dy = 0;  // Wheel: the page's scroll deltas in canvas pixels (positive: right, down)
};

// Out of the filter, Cancel is the game's: the finger gave way to another
// pointer (no tap, no drag). Into it, Cancel is the page's pointercancel, which
// lifts the finger where it last was. A finger still down when the tab is
// hidden is lifted where it last was, and nothing is pressed or scrolled until
// the tab is shown again.
class FingerFilter {
public:
    // Appends what the game should see for `event` to `out` (design-unit
    // conversion is the caller's).
    void feed(const PageEvent& event, std::vector<PageEvent>& out);
    bool down() const { return finger_.down(); }
    bool hidden() const { return hidden_; }

private:
    void emit(std::vector<PageEvent>& out, int before, int newPointer);

    tt_frontend::OneFinger finger_;
    std::vector<tt_frontend::FingerEvent> steps_;
    bool hidden_ = false;
};

}  // namespace tt_web
