// Runs a checked script against a driver: the game in the player, or a fake in
// tests. Only wait, tap and drag advance the clock.
#pragma once

#include <string>
#include <vector>

#include "player/script.h"
#include "tt/geometry.h"

namespace player {

class Driver {
public:
    virtual ~Driver() = default;
    virtual double frameInterval() const = 0;
    virtual void frame() = 0;  // one frame of the clock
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

RunResult runScript(const std::vector<Command>& commands, Driver& driver);

}  // namespace player
