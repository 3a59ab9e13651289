// What the browser page's pointer and tab events become for the game: one
// finger at a time (a resting one gives way), every press ended or cancelled
// exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/finger_filter.h"

namespace {

using tt_web::PageEvent;
using K = PageEvent::Kind;

// Turns events into one line of text, so that a whole sequence is compared at once. Positions lose
// their fraction, and back, hidden and shown are written without position or pointer.
std::string text(const std::vector<PageEvent>& events) {
    const char* names[] = {"down", "move", "up", "cancel", "back", "hidden", "shown", "wheel"};
    std::string out;
    for (const PageEvent& e : events) {
        if (!out.empty()) out += ", ";
        // The kind's number is the index, so the names must stand in the order in which
        // PageEvent::Kind declares its values.
        out += names[static_cast<int>(e.kind)];
        if (e.kind == K::Down || e.kind == K::Move || e.kind == K::Up || e.kind == K::Cancel || e.kind == K::Wheel)
            out += " " + std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y)) +
                   "#" + std::to_string(e.pointer);
    }
    return out;
}

struct Case {
    const char* name;
    // Fed one by one in this order; `out` must match the complete result, so a dropped event shows
    // by its absence.
    std::vector<PageEvent> in;
    const char* out;
};

TEST(WebFingerFilter, OneFingerAtATime) {
    // After the kind come x, y and the pointer's number. A finger that gives way is cancelled at
    // its last known place: in the mouse case pointer 11 went down at 5,5 and moved to 6,6, so the
    // cancel says 6,6, and its own later up is dropped.
    const Case cases[] = {
        {"a tap", {{K::Down, 1, 2, 7}, {K::Up, 3, 4, 7}}, "down 1,2#7, up 3,4#7"},
        {"a drag", {{K::Down, 1, 1, 1}, {K::Move, 5, 5, 1}, {K::Up, 9, 9, 1}}, "down 1,1#1, move 5,5#1, up 9,9#1"},
        {"a move with nothing down", {{K::Move, 5, 5, 1}, {K::Up, 5, 5, 1}}, ""},
        {"a resting finger gives way to a second one and is cancelled, not lifted",
         {{K::Down, 1, 1, 1}, {K::Down, 50, 50, 2}, {K::Move, 60, 60, 2}, {K::Up, 60, 60, 2},
          {K::Move, 2, 2, 1}, {K::Up, 3, 3, 1}, {K::Down, 70, 70, 2}, {K::Up, 70, 70, 2}},
         "down 1,1#1, cancel 1,1#1, down 50,50#2, move 60,60#2, up 60,60#2, down 70,70#2, up 70,70#2"},
        {"the mouse takes over from a resting touch",
         {{K::Down, 5, 5, 11}, {K::Move, 6, 6, 11}, {K::Down, 90, 90, 1}, {K::Up, 91, 91, 1}, {K::Up, 6, 6, 11}},
         "down 5,5#11, move 6,6#11, cancel 6,6#11, down 90,90#1, up 91,91#1"},
        {"a cancelled touch is lifted where it last was",
         {{K::Down, 1, 1, 3}, {K::Move, 8, 9, 3}, {K::Cancel, 0, 0, 3}, {K::Up, 8, 9, 3}}, "down 1,1#3, move 8,9#3, up 8,9#3"},
        {"hiding the tab lifts the finger first, once",
         {{K::Down, 4, 4, 1}, {K::Move, 6, 6, 1}, {K::Hidden}, {K::Hidden}, {K::Up, 9, 9, 1}, {K::Shown}},
         "down 4,4#1, move 6,6#1, up 6,6#1, hidden, shown"},
        {"no press while hidden, and shown only after hidden",
         {{K::Shown}, {K::Hidden}, {K::Down, 1, 1, 1}, {K::Shown}, {K::Down, 2, 2, 1}, {K::Up, 2, 2, 1}},
         "hidden, shown, down 2,2#1, up 2,2#1"},
        {"Back passes with a finger down", {{K::Down, 1, 1, 1}, {K::Back}, {K::Up, 1, 1, 1}}, "down 1,1#1, back, up 1,1#1"},
        {"the wheel passes, but not while hidden",
         {{K::Wheel, 4, 5, 0, 0, 120}, {K::Hidden}, {K::Wheel, 4, 5, 0, 0, 120}, {K::Shown}},
         "wheel 4,5#0, hidden, shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, since it remembers the finger that is down and whether the
        // page is hidden.
        tt_web::FingerFilter filter;
        std::vector<PageEvent> out;
        // One event fed in may append none, one or several: a second finger's down appends the
        // cancel of the first and then its own down.
        for (const PageEvent& e : c.in) filter.feed(e, out);
        EXPECT_EQ(text(out), c.out);
        // However the sequence went, no press may be left open at its end.
        EXPECT_FALSE(filter.down());
    }
}

}  // namespace
