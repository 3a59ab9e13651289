// The one-finger rule every frontend applies to what its platform reports
// (mouse, several touches, pens): the game sees one finger at a time, and a
// finger that rests never blocks. When another pointer goes down, it becomes
// the finger and the resting one's touch is cancelled (no tap, no drag); what
// the resting pointer does afterwards is ignored. A down from the pointer that
// is already the finger means its release was lost: it is lifted first.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend.h"
#include "tt/geometry.h"

namespace tt_frontend {

// What the game is to see: one finger's down, moves, and its up or cancel.
struct FingerEvent {
    enum class Kind { Down, Move, Up, Cancel } kind;
    tt::Vec2 point;  // in whatever space the frontend fed in
};

class OneFinger {
public:
    // The platform's name for a pointer (a touch's id, the mouse, ...).
    using Pointer = std::uint64_t;

    // Each appends what the game should see to `out`. A frontend leaves out the
    // downs that reach nothing (on a band); that pointer is then never the finger.
    void down(Pointer pointer, tt::Vec2 point, std::vector<FingerEvent>& out);
    void move(Pointer pointer, tt::Vec2 point, std::vector<FingerEvent>& out);
    void up(Pointer pointer, tt::Vec2 point, std::vector<FingerEvent>& out);
    // The pointer went away without a position (a release lost outside the
    // window, a gesture the platform took): lifted where it last was.
    void lift(Pointer pointer, std::vector<FingerEvent>& out);
    // The platform hides the game: whatever finger is down is lifted where it last was.
    void liftAny(std::vector<FingerEvent>& out);
    // The pointer's touch is cancelled where it last was (no tap).
    void cancel(Pointer pointer, std::vector<FingerEvent>& out);

    bool down() const { return down_; }
    Pointer pointer() const { return pointer_; }

private:
    bool down_ = false;
    Pointer pointer_ = 0;
    tt::Vec2 last_;
};

// Hands `events` (in design units) to the game.
void deliver(const std::vector<FingerEvent>& events, EventSink& sink);

}  // namespace tt_frontend
