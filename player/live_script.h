// A checked script played against a game whose frames someone else drives (the
// browser's animation frames). Each engine tick is preceded by before_tick(),
// which runs the commands due at that moment, so the order of input, frames
// and commands is exactly the one runScript gives under the virtual clock.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "player/script.h"
#include "player/script_runner.h"

namespace player {

class LiveScript {
public:
    LiveScript(const std::vector<Command>& commands, Driver& driver, double frameInterval);

    // Runs what is due before the next tick. False once the script has nothing
    // left (ran out, quit, or a command failed: see result()).
    bool beforeTick();
    bool done() const { return done_; }
    const RunResult& result() const { return result_; }

private:
    struct Step {
        enum class Kind { Frames, Down, Move, Up, Command } kind;
        long long frames = 0;
        tt::Vec2 point;
        const Command* command = nullptr;  // Command: key, background, ..., quit
    };
    void expand(const Command& command);
    bool runCommand(const Command& command);

    std::vector<Command> commands_;
    Driver& driver_;
    double interval_;
    size_t next_ = 0;
    std::deque<Step> steps_;
    RunResult result_;
    bool done_ = false;
};

}  // namespace player
