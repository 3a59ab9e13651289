/*
 * Plays checked commands against a Driver, one tick at a time. beforeTick takes the next command,
 * has expand turn it into small steps in a queue, and performs steps until one of them claims the
 * coming tick. Touch steps go straight to the driver, and commands without touches or waiting go
 * through runCommand. The queue holds the steps of one command at a time, and the next command is
 * taken only when it is empty.
 */
#include "player/script_player.h"

#include <algorithm>
#include <cmath>

#include "tt/services.h"

namespace player {

// Rounds to the nearest frame: at 60 frames a second 0.25 s gives 15, 0.01 s gives 1 and 0.005 s
// gives 0. The negated comparisons also send NaN to 0.
long long framesFor(double seconds, double interval) {
    if (!(interval > 0) || !(seconds > 0)) return 0;
    return std::llround(seconds / interval);
}

namespace {

tt::Vec2 point(const Command& command, size_t first) {
    return tt::Vec2(static_cast<float>(command.numbers[first]),
                    static_cast<float>(command.numbers[first + 1]));
}

}  // namespace

// Steps point into commands_, so the vector must not change after this. The driver is held by
// reference and must outlive the player.
ScriptPlayer::ScriptPlayer(std::vector<Command> commands, Driver& driver, double frameInterval)
    : commands_(std::move(commands)), driver_(driver), interval_(frameInterval) {}

// A command becomes a list of steps; a Frames step lets that many ticks go by.
void ScriptPlayer::expand(const Command& command) {
    using K = Command::Kind;
    using S = Step::Kind;
    switch (command.kind) {
        // A wait that rounds to 0 frames still queues its step, which beforeTick drops without
        // using a tick.
        case K::Wait: steps_.push_back({S::Frames, framesFor(command.numbers[0], interval_), {}, nullptr}); break;
        case K::Tap:
            steps_.push_back({S::Down, 0, point(command, 0), nullptr});
            // The tick between press and release lets the game run once with the finger down.
            steps_.push_back({S::Frames, 1, {}, nullptr});
            steps_.push_back({S::Up, 0, point(command, 0), nullptr});
            break;
        case K::Down: steps_.push_back({S::Down, 0, point(command, 0), nullptr}); break;
        case K::Move: steps_.push_back({S::Move, 0, point(command, 0), nullptr}); break;
        case K::Up: steps_.push_back({S::Up, 0, point(command, 0), nullptr}); break;
        case K::Drag: {
            tt::Vec2 from = point(command, 0), to = point(command, 2);
            // At least one move, so a drag of 0 seconds still reaches its target before the
            // release.
            long long count = std::max<long long>(1, framesFor(command.numbers[4], interval_));
            steps_.push_back({S::Down, 0, from, nullptr});
            for (long long k = 1; k <= count; ++k) {
                // k starts at 1 because the press already covers the starting point. For "drag 0 0
                // 100 0 0.25" at 60 frames a second count is 15, so k = 3 moves to x = 20 and k =
                // 15 to x = 100.
                float f = static_cast<float>(k) / static_cast<float>(count);
                steps_.push_back({S::Frames, 1, {}, nullptr});
                steps_.push_back({S::Move, 0, from + (to - from) * f, nullptr});
            }
            steps_.push_back({S::Up, 0, to, nullptr});
            break;
        }
        default: steps_.push_back({S::Command, 0, {}, &command}); break;
    }
}

// False ends the script, for quit as for a failed file command; the exit code tells them apart,
// since quit leaves it at 0.
bool ScriptPlayer::runCommand(const Command& command) {
    using K = Command::Kind;
    std::string error;
    switch (command.kind) {
        case K::Key: driver_.keyRelease(command.keyCode); return true;
        case K::Background: driver_.enterBackground(); return true;
        case K::Foreground: driver_.enterForeground(); return true;
        case K::Screenshot:
        case K::Dump: {
            bool shot = command.kind == K::Screenshot;
            bool ok = shot ? driver_.screenshot(command.path, error) : driver_.dump(command.path, error);
            if (!ok) {
                result_.exitCode = 1;
                result_.error = "line " + std::to_string(command.line) + (shot ? ": screenshot " : ": dump ") +
                                tt::quoteForMessage(command.path, 120) + " failed: " + error;
            }
            return ok;
        }
        case K::Quit: return false;
        default: return true;
    }
}

// Call it once before each tick. For a tap the first call sends the press and returns true; the
// call after that tick sends the release and goes on to the next command.
bool ScriptPlayer::beforeTick() {
    using S = Step::Kind;
    while (!done_) {
        if (steps_.empty()) {
            // The end of the game is looked at here only between commands, so one already begun
            // still works through its steps.
            if (driver_.finished() || next_ >= commands_.size()) break;
            // Counted at the start, so quit and a command that fails are included.
            ++result_.commandsRun;
            expand(commands_[next_++]);
            continue;
        }
        Step& step = steps_.front();
        switch (step.kind) {
            case S::Frames:
                // Once the game has ended no tick runs; a drag's remaining moves go
                // with their ticks, its release is still sent.
                if (driver_.finished()) {
                    steps_.pop_front();
                    if (!steps_.empty() && steps_.front().kind == S::Move) steps_.pop_front();
                    continue;
                }
                if (step.frames <= 0) {
                    steps_.pop_front();
                    continue;
                }
                // No path through this case reaches the shared pop below, which would discard a
                // wait that still has ticks left.
                if (--step.frames == 0) steps_.pop_front();
                return true;  // this tick is the step's
            case S::Down: driver_.touchDown(step.point); break;
            case S::Move: driver_.touchMove(step.point); break;
            case S::Up: driver_.touchUp(step.point); break;
            case S::Command:
                if (!runCommand(*step.command)) {
                    done_ = true;
                    steps_.clear();
                    return false;
                }
                break;
        }
        steps_.pop_front();
    }
    done_ = true;
    return false;
}

}  // namespace player
