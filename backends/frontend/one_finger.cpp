/*
 * Reduces reports from several pointers to one finger's events, remembering which pointer is the
 * finger and where it last was. The methods only append to the caller's list; deliver passes that
 * list to the game afterwards, in order.
 */
#include "one_finger.h"

namespace tt_frontend {

void OneFinger::down(Pointer pointer, tt::Vec2 point, std::vector<FingerEvent>& out) {
    // The old touch is closed at its own last point before the new one opens. If pointer 1 rests
    // at A and pointer 2 lands at B, the list gets Cancel at A, then Down at B.
    if (down_) {
        // The same pointer again: its release was lost. Another: the resting finger gives way.
        out.push_back({pointer == pointer_ ? FingerEvent::Kind::Up : FingerEvent::Kind::Cancel, last_});
    }
    down_ = true;
    pointer_ = pointer;
    last_ = point;
    out.push_back({FingerEvent::Kind::Down, point});
}

void OneFinger::move(Pointer pointer, tt::Vec2 point, std::vector<FingerEvent>& out) {
    if (!down_ || pointer != pointer_) return;
    last_ = point;
    out.push_back({FingerEvent::Kind::Move, point});
}

void OneFinger::up(Pointer pointer, tt::Vec2 point, std::vector<FingerEvent>& out) {
    if (!down_ || pointer != pointer_) return;
    down_ = false;
    last_ = point;
    out.push_back({FingerEvent::Kind::Up, point});
}

void OneFinger::lift(Pointer pointer, std::vector<FingerEvent>& out) {
    if (down_ && pointer == pointer_) up(pointer, last_, out);
}

void OneFinger::liftAny(std::vector<FingerEvent>& out) {
    if (down_) up(pointer_, last_, out);
}

void OneFinger::cancel(Pointer pointer, std::vector<FingerEvent>& out) {
    if (!down_ || pointer != pointer_) return;
    // pointer_ keeps its old value, so it means something only while down_ is true.
    down_ = false;
    out.push_back({FingerEvent::Kind::Cancel, last_});
}

void deliver(const std::vector<FingerEvent>& events, EventSink& sink) {
    for (const FingerEvent& event : events) {
        switch (event.kind) {
            case FingerEvent::Kind::Down: sink.touchDown(event.point); break;
            case FingerEvent::Kind::Move: sink.touchMove(event.point); break;
            case FingerEvent::Kind::Up: sink.touchUp(event.point); break;
            case FingerEvent::Kind::Cancel: sink.touchCancel(event.point); break;
        }
    }
}

}  // namespace tt_frontend
