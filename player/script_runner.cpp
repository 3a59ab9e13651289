/*
 * Plays a list of commands in order through the Driver interface, turning times into whole frames.
 * Waits and drags end early once the driver has finished, and no further command is then started.
 * A failed screenshot or dump stops the run with exit code 1 and the script line in the message.
 */
#include "player/script_runner.h"

#include "tt/services.h"

#include <algorithm>
#include <cmath>

namespace player {

long long framesFor(double seconds, double interval) {
    // Written as "not greater" so that NaN gives 0 too, and a zero interval never reaches the
    // division.
    if (!(interval > 0) || !(seconds > 0)) return 0;
    // Rounds to the nearest frame: at 1/60 s, 0.25 s is 15 frames and 0.008 s (0.48 of a frame) is
    // 0.
    return std::llround(seconds / interval);
}

namespace {

void frames(Driver& driver, long long count) {
    for (long long i = 0; i < count && !driver.finished(); ++i) driver.frame();
}

// `first` is the index of the X: 0 for a touch or the start of a drag, 2 for its end.
tt::Vec2 point(const Command& command, size_t first) {
    return tt::Vec2(static_cast<float>(command.numbers[first]),
                    static_cast<float>(command.numbers[first + 1]));
}

}  // namespace

RunResult runScript(const std::vector<Command>& commands, Driver& driver) {
    RunResult result;
    using K = Command::Kind;
    for (const Command& command : commands) {
        if (driver.finished()) break;
        // Counted before it runs, so quit and a command that fails are included.
        ++result.commandsRun;
        std::string error;
        switch (command.kind) {
            case K::Wait: frames(driver, framesFor(command.numbers[0], driver.frameInterval())); break;
            case K::Tap:
                driver.touchDown(point(command, 0));
                // Gives the game one frame with the finger down before it is lifted.
                frames(driver, 1);
                driver.touchUp(point(command, 0));
                break;
            case K::Down: driver.touchDown(point(command, 0)); break;
            case K::Move: driver.touchMove(point(command, 0)); break;
            case K::Up: driver.touchUp(point(command, 0)); break;
            case K::Drag: {
                tt::Vec2 from = point(command, 0), to = point(command, 2);
                long long count =
                    std::max<long long>(1, framesFor(command.numbers[4], driver.frameInterval()));
                driver.touchDown(from);
                for (long long k = 1; k <= count && !driver.finished(); ++k) {
                    driver.frame();
                    // With 4 steps the fractions are 0.25, 0.5, 0.75 and 1, so the last move lands
                    // on the end point.
                    float f = static_cast<float>(k) / static_cast<float>(count);
                    driver.touchMove(from + (to - from) * f);
                }
                // Outside the loop, so the touch is lifted even if the game ends halfway through
                // the drag.
                driver.touchUp(to);
                break;
            }
            case K::Key: driver.keyRelease(command.keyCode); break;
            case K::Background: driver.enterBackground(); break;
            case K::Foreground: driver.enterForeground(); break;
            case K::Screenshot:
                if (!driver.screenshot(command.path, error)) {
                    result.exitCode = 1;
                    result.error = "line " + std::to_string(command.line) + ": screenshot " +
                                   tt::quoteForMessage(command.path, 120) + " failed: " + error;
                    return result;
                }
                break;
            case K::Dump:
                if (!driver.dump(command.path, error)) {
                    result.exitCode = 1;
                    result.error = "line " + std::to_string(command.line) + ": dump " +
                                   tt::quoteForMessage(command.path, 120) + " failed: " + error;
                    return result;
                }
                break;
            case K::Quit: return result;
        }
    }
    return result;
}

}  // namespace player
