// The script played against frames driven from outside (the browser): the same
// input, frames and commands in the same order as the virtual-clock runner.
#include <gtest/gtest.h>

#include <sstream>

#include "player/live_script.h"
#include "player/script.h"
#include "player/script_runner.h"

namespace {

// Writes every call as a line; frames are numbered so a shifted event shows.
class RecordingDriver : public player::Driver {
public:
    // Input, lifecycle calls, files and frames share one list, so comparing two logs also compares
    // their interleaving.
    std::vector<std::string> log;
    int frameCount = 0;
    // Negative means the game never ends by itself; see finished().
    int endAfterFrames = -1;  // the game ends after this many frames
    bool failShots = false;

    double frameInterval() const override { return 1.0 / 60.0; }
    void frame() override { log.push_back("frame " + std::to_string(++frameCount)); }
    void touchDown(tt::Vec2 p) override { log.push_back("down " + text(p)); }
    void touchMove(tt::Vec2 p) override { log.push_back("move " + text(p)); }
    void touchUp(tt::Vec2 p) override { log.push_back("up " + text(p)); }
    void keyRelease(int code) override { log.push_back("key " + std::to_string(code)); }
    void enterBackground() override { log.push_back("background"); }
    void enterForeground() override { log.push_back("foreground"); }
    // The attempt is logged before the result is decided, so a failing screenshot still appears as
    // the last entry.
    bool screenshot(const std::string& path, std::string& error) override {
        log.push_back("screenshot " + path);
        if (failShots) error = "no surface";
        return !failShots;
    }
    bool dump(const std::string& path, std::string& error) override {
        log.push_back("dump " + path);
        return true;
    }
    bool finished() const override { return endAfterFrames >= 0 && frameCount >= endAfterFrames; }

private:
    static std::string text(tt::Vec2 p) {
        std::ostringstream out;
        out << p.x << ' ' << p.y;
        return out.str();
    }
};

std::vector<player::Command> parse(const std::string& text) {
    std::vector<player::Command> commands;
    std::string error;
    EXPECT_TRUE(player::parseScript(text, commands, error)) << error;
    return commands;
}

// The browser's loop: before each tick the script runs what is due.
player::RunResult playLive(const std::vector<player::Command>& commands, RecordingDriver& driver) {
    // LiveScript gets the driver's own interval, so both ways of playing turn seconds into the
    // same number of frames.
    player::LiveScript live(commands, driver, driver.frameInterval());
    // A false return means no further frame is run, though that last call may still have delivered
    // input. The guard turns a script that never ends into a failure of the done() check instead
    // of a hang.
    for (int guard = 0; guard < 100000 && live.beforeTick(); ++guard) driver.frame();
    EXPECT_TRUE(live.done());
    return live.result();
}

struct Case {
    const char* name;
    const char* script;
    int endAfterFrames;
};

TEST(LiveScript, SameOrderAsTheVirtualClockRunner) {
    // Back to back taps show why order matters: down 1 2, frame 1, up 1 2, down 3 4, frame 2, up 3
    // 4, key 6. The release and the next press fall between the same two frames, and a player that
    // spent an extra frame there would give a different log.
    const Case cases[] = {
        {"waits", "wait 0.05\nwait 0\nwait 0.1\n", -1},
        {"tap between waits", "wait 0.05\ntap 10 20\nwait 0.02\ntap 30 40\n", -1},
        {"taps back to back", "tap 1 2\ntap 3 4\nkey back\n", -1},
        {"drag with its default time", "drag 0 0 100 50\n", -1},
        {"short drag", "drag 10 10 20 20 0.01\nup 5 5\n", -1},
        {"raw touches", "down 1 1\nmove 2 2\nwait 0.03\nmove 3 3\nup 3 3\n", -1},
        {"lifecycle and files", "background\nwait 0.05\nforeground\nscreenshot a b.png\ndump t.json\n", -1},
        {"quit stops the rest", "wait 0.05\nquit\ntap 1 1\nwait 1\n", -1},
        {"the game ends during a wait", "wait 1\ntap 1 1\n", 10},
        {"the game ends during a drag", "drag 0 0 10 10 1\nkey 82\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<player::Command> commands = parse(c.script);
        RecordingDriver virtualClock, live;
        // Both drivers get the same end frame, so a game that ends mid-command has to cut both
        // runs at the same point.
        virtualClock.endAfterFrames = live.endAfterFrames = c.endAfterFrames;
        player::RunResult expected = player::runScript(commands, virtualClock);
        player::RunResult got = playLive(commands, live);
        EXPECT_EQ(live.log, virtualClock.log);
        EXPECT_EQ(got.exitCode, expected.exitCode);
        EXPECT_EQ(got.commandsRun, expected.commandsRun);
        // Two empty logs would also be equal, so this makes sure the case did something.
        EXPECT_FALSE(live.log.empty());
    }
}

TEST(LiveScript, AFailedScreenshotStopsTheScriptWithItsLine) {
    std::vector<player::Command> commands = parse("wait 0.02\nscreenshot x.png\ntap 1 1\n");
    RecordingDriver driver;
    driver.failShots = true;
    player::RunResult result = playLive(commands, driver);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, "line 2: screenshot x.png failed: no surface");
    ASSERT_FALSE(driver.log.empty());
    EXPECT_EQ(driver.log.back(), "screenshot x.png");  // the tap never came
}

TEST(LiveScript, TicksAfterTheEndAreLeftAlone) {
    std::vector<player::Command> commands = parse("tap 5 5\n");
    RecordingDriver driver;
    player::LiveScript live(commands, driver, driver.frameInterval());
    // The press is delivered inside this call, and the release has to wait until a frame has run,
    // so the game sees the finger down for one frame.
    ASSERT_TRUE(live.beforeTick());  // down, then this tick
    driver.frame();
    EXPECT_FALSE(live.beforeTick());  // up, and nothing left
    // The count is taken after the script has ended; the next call must add nothing to it, neither
    // a second release nor a frame.
    size_t events = driver.log.size();
    EXPECT_FALSE(live.beforeTick());
    EXPECT_EQ(driver.log.size(), events);
    EXPECT_EQ(driver.log.back(), "up 5 5");
}

}  // namespace
