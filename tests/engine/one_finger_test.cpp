// The frontends' one-finger rule: what the game sees of several pointers. A
// resting finger never blocks: a new pointer takes over and the resting touch
// is cancelled, never ended (so it taps nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/one_finger.h"

namespace {

using tt_frontend::FingerEvent;
using tt_frontend::OneFinger;

// One scripted pointer call. Lift, LiftAny and Cancel are replayed without a position, so their
// rows leave x and y at the default 0.
struct Step {
    enum { Down, Move, Up, Lift, LiftAny, Cancel } what;
    // LiftAny takes no pointer, so its rows write 0 here as a filler.
    OneFinger::Pointer pointer;
    float x = 0, y = 0;
};

// Flattens the events into one line such as "down 5,5, up 6,6", so a case states kinds, positions
// and order in a single string. Coordinates are cut to whole numbers, which is why the table uses
// whole positions. No events give an empty string.
std::string text(const std::vector<FingerEvent>& events) {
    // Indexed by the numeric value of the event's kind, so the order here must follow the order of
    // that enum.
    const char* names[] = {"down", "move", "up", "cancel"};
    std::string out;
    for (const FingerEvent& e : events) {
        if (!out.empty()) out += ", ";
        out += std::string(names[static_cast<int>(e.kind)]) + " " + std::to_string(static_cast<int>(e.point.x)) +
               "," + std::to_string(static_cast<int>(e.point.y));
    }
    return out;
}

// One row of the table: the steps to replay, the full text of the events expected from them, and
// whether a finger is still down after the last step.
struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* seen;
    bool downAfter;
};

TEST(OneFinger, ARestingFingerGivesWayAndIsCancelledNotLifted) {
    const Case cases[] = {
        {"a tap", {{Step::Down, 1, 5, 5}, {Step::Up, 1, 6, 6}}, "down 5,5, up 6,6", false},
        {"a drag", {{Step::Down, 1, 1, 1}, {Step::Move, 1, 4, 9}, {Step::Up, 1, 4, 20}},
         "down 1,1, move 4,9, up 4,20", false},
        {"a resting palm and a tapping finger: the tap goes through, the palm taps nothing",
         {{Step::Down, 1, 10, 10}, {Step::Down, 2, 50, 50}, {Step::Up, 2, 50, 50}, {Step::Up, 1, 10, 10}},
         "down 10,10, cancel 10,10, down 50,50, up 50,50", false},
        {"the resting finger is cancelled where it last was, and its later moves are nothing",
         {{Step::Down, 1, 10, 10}, {Step::Move, 1, 12, 30}, {Step::Down, 2, 50, 50}, {Step::Move, 1, 90, 90},
          {Step::Move, 2, 55, 60}, {Step::Up, 2, 55, 60}, {Step::Move, 1, 95, 95}},
         "down 10,10, move 12,30, cancel 12,30, down 50,50, move 55,60, up 55,60", false},
        {"three fingers in turn: each newest one is the finger",
         {{Step::Down, 1, 1, 1}, {Step::Down, 2, 2, 2}, {Step::Down, 3, 3, 3}, {Step::Up, 2, 2, 2},
          {Step::Up, 3, 3, 3}},
         "down 1,1, cancel 1,1, down 2,2, cancel 2,2, down 3,3, up 3,3", false},
        {"the old finger never comes back: after the new one lifts, nothing is down",
         {{Step::Down, 1, 1, 1}, {Step::Down, 2, 2, 2}, {Step::Up, 2, 2, 2}, {Step::Move, 1, 8, 8},
          {Step::Up, 1, 8, 8}},
         "down 1,1, cancel 1,1, down 2,2, up 2,2", false},
        {"the same pointer down again: its release was lost, so it is lifted first",
         {{Step::Down, 7, 1, 1}, {Step::Move, 7, 3, 3}, {Step::Down, 7, 9, 9}},
         "down 1,1, move 3,3, up 3,3, down 9,9", true},
        {"moves and ups with nothing down are nothing", {{Step::Move, 1, 1, 1}, {Step::Up, 1, 1, 1}}, "", false},
        {"a pointer lifted without a position comes up where it last was",
         {{Step::Down, 4, 2, 2}, {Step::Move, 4, 7, 8}, {Step::Lift, 4}, {Step::Lift, 4}},
         "down 2,2, move 7,8, up 7,8", false},
        {"lifting another pointer leaves the finger down", {{Step::Down, 4, 2, 2}, {Step::Lift, 5}}, "down 2,2",
         true},
        {"hiding lifts the finger once", {{Step::Down, 4, 2, 2}, {Step::LiftAny, 0}, {Step::LiftAny, 0}},
         "down 2,2, up 2,2", false},
        {"a cancel is once, for the finger only, and taps nothing",
         {{Step::Down, 4, 2, 2}, {Step::Move, 4, 3, 3}, {Step::Cancel, 5}, {Step::Cancel, 4}, {Step::Cancel, 4},
          {Step::Up, 4, 3, 3}},
         "down 2,2, move 3,3, cancel 3,3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case: some cases end with a finger down, and that state must not
        // reach the next one.
        OneFinger finger;
        std::vector<FingerEvent> seen;
        for (const Step& s : c.steps) {
            // Down, Move and Up use this point. For Lift and Cancel the expected position is the
            // last one the finger reported, as in "move 7,8, up 7,8".
            const tt::Vec2 p(s.x, s.y);
            switch (s.what) {
                case Step::Down: finger.down(s.pointer, p, seen); break;
                case Step::Move: finger.move(s.pointer, p, seen); break;
                case Step::Up: finger.up(s.pointer, p, seen); break;
                case Step::Lift: finger.lift(s.pointer, seen); break;
                case Step::LiftAny: finger.liftAny(seen); break;
                case Step::Cancel: finger.cancel(s.pointer, seen); break;
            }
        }
        // The whole text is compared, so an extra event fails the case just as a missing one does.
        EXPECT_EQ(text(seen), c.seen);
        // Checked apart from the events, because the state must agree too: lifting pointer 5 while
        // 4 is down adds no event and must leave 4 down.
        EXPECT_EQ(finger.down(), c.downAfter);
    }
}

}  // namespace
