// The page's pointer and lifecycle events on their way to the game: one
// finger at a time, whatever the page reports (mouse, several touches,
// cancelled gestures, a tab hidden with a finger down).
#pragma once

#include <vector>

namespace tt_web {

// What the page reports, before it reaches the game. Points are canvas pixels
// (origin top left).
struct PageEvent {
    enum class Kind { Down, Move, Up, Cancel, Back, Hidden, Shown } kind;
    float x = 0, y = 0;
    int pointer = 0;  // the page's pointer id: touches and the mouse differ
};

// One finger at a time: a second pointer is ignored until the first is up, and
// a finger still down when the tab is hidden is released where it last was.
class FingerFilter {
public:
    // Appends what the game should see for `event` to `out` (design-unit
    // conversion is the caller's).
    void feed(const PageEvent& event, std::vector<PageEvent>& out);
    bool down() const { return down_; }
    bool hidden() const { return hidden_; }

private:
    bool down_ = false;
    bool hidden_ = false;
    int active_ = 0;
    float lastX_ = 0, lastY_ = 0;
};

}  // namespace tt_web
