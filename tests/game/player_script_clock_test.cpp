// The one script interpreter under the clocks that drive it: ticks one at a
// time (the headless clock) or in bursts of what real time has due (a window,
// the browser's animation frames) give the same input, ticks and commands in
// the same order, also when the game ends mid-command.
#include <gtest/gtest.h>

#include <sstream>

#include "player/script.h"
#include "player/script_player.h"

namespace {

// Writes every call as a line; ticks are numbered so a shifted event shows.
class RecordingDriver : public player::Driver {
public:
    std::vector<std::string> log;
    int tickCount = 0;
    int endAfterTicks = -1;  // the game ends after this many ticks
    bool failShots = false;

    void tick() { log.push_back("tick " + std::to_string(++tickCount)); }
    void touchDown(tt::Vec2 p) override { log.push_back("down " + text(p)); }
    void touchMove(tt::Vec2 p) override { log.push_back("move " + text(p)); }
    void touchUp(tt::Vec2 p) override { log.push_back("up " + text(p)); }
    void keyRelease(int code) override { log.push_back("key " + std::to_string(code)); }
    void enterBackground() override { log.push_back("background"); }
    void enterForeground() override { log.push_back("foreground"); }
    bool screenshot(const std::string& path, std::string& error) override {
        log.push_back("screenshot " + path);
        if (failShots) error = "no surface";
        return !failShots;
    }
    bool dump(const std::string& path, std::string& error) override {
        log.push_back("dump " + path);
        return true;
    }
    bool finished() const override { return endAfterTicks >= 0 && tickCount >= endAfterTicks; }

private:
    static std::string text(tt::Vec2 p) {
        std::ostringstream out;
        out << p.x << ' ' << p.y;
        return out.str();
    }
};

constexpr double kInterval = 1.0 / 60.0;

std::vector<player::Command> parse(const std::string& text) {
    std::vector<player::Command> commands;
    std::string error;
    EXPECT_TRUE(player::parseScript(text, commands, error)) << error;
    return commands;
}

// A frame loop whose clock has `burst` ticks due at each step, as the
// session's step runs them: each tick after what the script has due.
player::RunResult play(const std::vector<player::Command>& commands, RecordingDriver& driver, int burst) {
    player::ScriptPlayer script(commands, driver, kInterval);
    for (int guard = 0; guard < 100000 && !script.done(); ++guard) {
        for (int i = 0; i < burst && !driver.finished(); ++i) {
            if (!script.beforeTick()) break;
            driver.tick();
        }
        if (driver.finished() && !script.done()) script.beforeTick();
    }
    EXPECT_TRUE(script.done());
    return script.result();
}

struct Case {
    const char* name;
    const char* script;
    int endAfterTicks;
    std::vector<std::string> log;
    int commandsRun;
};

TEST(ScriptClock, EveryClockGivesTheSameOrder) {
    const Case cases[] = {
        {"tap between waits", "wait 0.05\ntap 10 20\nwait 0.02\ntap 30 40\n", -1,
         {"tick 1", "tick 2", "tick 3", "down 10 20", "tick 4", "up 10 20", "tick 5", "down 30 40", "tick 6",
          "up 30 40"},
         4},
        {"short drag then a release", "drag 10 10 20 20 0.03\nup 5 5\n", -1,
         {"down 10 10", "tick 1", "move 15 15", "tick 2", "move 20 20", "up 20 20", "up 5 5"}, 2},
        {"lifecycle and files", "background\nwait 0.02\nforeground\nscreenshot a b.png\ndump t.json\n", -1,
         {"background", "tick 1", "foreground", "screenshot a b.png", "dump t.json"}, 5},
        {"quit stops the rest", "wait 0.03\nquit\ntap 1 1\nwait 1\n", -1, {"tick 1", "tick 2"}, 2},
        {"the game ends during a wait", "wait 1\ntap 1 1\n", 3, {"tick 1", "tick 2", "tick 3"}, 1},
        // The move of the last tick goes; those of the ticks that never ran are
        // dropped; the release still goes.
        {"the game ends during a drag", "drag 0 0 10 10 1\nkey 82\n", 2,
         {"down 0 0", "tick 1", "move 0.166667 0.166667", "tick 2", "move 0.333333 0.333333", "up 10 10"}, 1},
    };
    for (const Case& c : cases) {
        for (int burst : {1, 3, 10}) {
            SCOPED_TRACE(std::string(c.name) + ", ticks due per step: " + std::to_string(burst));
            RecordingDriver driver;
            driver.endAfterTicks = c.endAfterTicks;
            player::RunResult result = play(parse(c.script), driver, burst);
            EXPECT_EQ(driver.log, c.log);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.commandsRun, c.commandsRun);
        }
    }
}

TEST(ScriptClock, AFailedScreenshotStopsTheScriptWithItsQuotedPath) {
    RecordingDriver driver;
    driver.failShots = true;
    player::RunResult result = play(parse("wait 0.02\nscreenshot x\x1b.png\ntap 1 1\n"), driver, 4);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, "line 2: screenshot 'x\\x1b.png' failed: no surface");
    ASSERT_FALSE(driver.log.empty());
    EXPECT_EQ(driver.log.back(), "screenshot x\x1b.png");  // the tap never came
}

TEST(ScriptClock, TicksAfterTheEndAreLeftAlone) {
    RecordingDriver driver;
    player::ScriptPlayer script(parse("tap 5 5\n"), driver, kInterval);
    ASSERT_TRUE(script.beforeTick());  // down, then this tick
    driver.tick();
    EXPECT_FALSE(script.beforeTick());  // up, and nothing left
    size_t events = driver.log.size();
    EXPECT_FALSE(script.beforeTick());
    EXPECT_EQ(driver.log.size(), events);
    EXPECT_EQ(driver.log.back(), "up 5 5");
}

}  // namespace
