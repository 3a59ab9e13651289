// The one interpreter of a checked script, whatever clock moves the game: the
// headless clock, the window's real time or the browser's animation frames.
// The frame loop asks it before each tick (beforeTick), and it runs the
// commands due at that moment, so input, ticks and commands come in the same
// order under every clock. Only wait, tap and drag let ticks go by.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "player/script.h"
#include "tt/geometry.h"

namespace player {

// What a script acts on: the game in the player, or a fake in tests.
class Driver {
public:
    virtual ~Driver() = default;
    virtual void touchDown(tt::Vec2 point) = 0;
    virtual void touchMove(tt::Vec2 point) = 0;
    virtual void touchUp(tt::Vec2 point) = 0;
    virtual void keyRelease(int code) = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    virtual bool dump(const std::string& path, std::string& error) = 0;
    // The game ended (or the window closed): the script stops.
    virtual bool finished() const = 0;
};

struct RunResult {
    int exitCode = 0;      // 0: the script ran out, quit, or the game ended; 1: a command failed
    std::string error;     // "line N: ..." when exitCode is 1
    int commandsRun = 0;
};

// Whole frames for a span of seconds (at least 0).
long long framesFor(double seconds, double interval);

class ScriptPlayer {
public:
    ScriptPlayer(std::vector<Command> commands, Driver& driver, double frameInterval);

    // Runs what is due before the next tick. True: that tick is the script's (let
    // it run); false once the script has nothing left (ran out, quit, the game
    // ended, or a command failed: see result()).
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
