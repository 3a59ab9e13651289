// The player's script: which lines are accepted (and how they read), which are
// refused with which line number, and how the runner spends frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "player/options.h"
#include "player/script.h"
#include "player/script_player.h"

namespace {

using player::Command;
using K = Command::Kind;

// One script line and the single command it must read as. Rows leave keyCode at 0 and path empty
// for commands that carry neither, so a value leaking into the wrong field fails the comparison
// too.
struct GoodLine {
    const char* text;
    K kind;
    // Numbers in script order, compared exactly. A drag has five, its time last: "drag 10 20 30
    // 40" gives no time and must come back with 0.25 filled in, while "drag 10 20 30 40 1" keeps
    // its own 1.
    std::vector<double> numbers;
    // The number the driver is handed for a key command: "back" reads as 6 in either case, and a
    // number such as 82 goes through as it is.
    int keyCode;
    const char* path;
};

// The rows pin the reading of free text as well as numbers: a file name keeps its inner blanks and
// its letter case, and a # inside a word belongs to the word ("a#b.png"), while one after a blank
// starts a comment ("tap 1 2 # the home icon").
TEST(ScriptParser, GoodLines) {
    const GoodLine cases[] = {
        {"wait 3", K::Wait, {3}, 0, ""},
        {"  wait 0.25   ", K::Wait, {0.25}, 0, ""},
        {"wait 0", K::Wait, {0}, 0, ""},
        {"tap 384 512", K::Tap, {384, 512}, 0, ""},
        {"tap -10 1e3", K::Tap, {-10, 1000}, 0, ""},
        {"down 1 2", K::Down, {1, 2}, 0, ""},
        {"move 1.5 2.5", K::Move, {1.5, 2.5}, 0, ""},
        {"up 1 2", K::Up, {1, 2}, 0, ""},
        {"drag 10 20 30 40", K::Drag, {10, 20, 30, 40, 0.25}, 0, ""},
        {"drag 10 20 30 40 1", K::Drag, {10, 20, 30, 40, 1}, 0, ""},
        {"key back", K::Key, {}, 6, ""},
        {"key BACK", K::Key, {}, 6, ""},
        {"key 82", K::Key, {}, 82, ""},
        {"background", K::Background, {}, 0, ""},
        {"foreground", K::Foreground, {}, 0, ""},
        {"screenshot out/splash.png", K::Screenshot, {}, 0, "out/splash.png"},
        {"screenshot my shot.PNG", K::Screenshot, {}, 0, "my shot.PNG"},
        {"dump tree.json", K::Dump, {}, 0, "tree.json"},
        {"quit", K::Quit, {}, 0, ""},
        {"tap 1 2 # the home icon", K::Tap, {1, 2}, 0, ""},
        {"screenshot a#b.png", K::Screenshot, {}, 0, "a#b.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Command> commands;
        std::string error;
        ASSERT_TRUE(player::parseScript(c.text, commands, error)) << error;
        // Has to be fatal: the checks below index commands[0], which doesn't exist if the parser
        // accepted the line but produced no command.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].kind, c.kind);
        EXPECT_EQ(commands[0].numbers, c.numbers);
        EXPECT_EQ(commands[0].keyCode, c.keyCode);
        EXPECT_EQ(commands[0].path, c.path);
        EXPECT_EQ(commands[0].line, 1);
    }
}

// A script that must be refused. The message is matched in full, so rewording an error in the
// parser means changing its row here.
struct BadScript {
    const char* text;
    const char* error;  // the whole message: line number and reason
};

TEST(ScriptParser, BadLinesAreRefusedWithTheirLineNumber) {
    const BadScript cases[] = {
        {"jump 1 2", "line 1: unknown command 'jump'"},
        {"wait 1\n\n# note\nwiat 2", "line 4: unknown command 'wiat'"},
        {"wait", "line 1: 'wait' takes 1 numbers, got 0 (wait SECONDS)"},
        {"wait 1 2", "line 1: 'wait' takes 1 numbers, got 2 (wait SECONDS)"},
        {"wait -1", "line 1: 'wait' needs a time of 0 seconds or more"},
        {"wait 1e9", "line 1: 'wait' time is longer than a day ('1e9' s)"},
        // Finite as a double but not in the engine's float.
        {"drag 300 500 300 1e39", "line 1: '1e39' is out of range (drag X1 Y1 X2 Y2 [SECONDS])"},
        {"tap -4e38 1", "line 1: '-4e38' is out of range (tap X Y)"},
        {"wait 3s", "line 1: '3s' is not a number (wait SECONDS)"},
        {"wait nan", "line 1: 'nan' is not a number (wait SECONDS)"},
        {"wait inf", "line 1: 'inf' is not a number (wait SECONDS)"},
        {"wait 0x10", "line 1: '0x10' is not a number (wait SECONDS)"},
        {"tap 1", "line 1: 'tap' takes 2 numbers, got 1 (tap X Y)"},
        {"tap 1 2 3", "line 1: 'tap' takes 2 numbers, got 3 (tap X Y)"},
        {"tap x 2", "line 1: 'x' is not a number (tap X Y)"},
        {"drag 1 2 3", "line 1: 'drag' takes 4 or 5 numbers, got 3 (drag X1 Y1 X2 Y2 [SECONDS])"},
        {"drag 1 2 3 4 -0.5", "line 1: 'drag' needs a time of 0 seconds or more"},
        {"key", "line 1: 'key' takes one argument: back or a key code"},
        {"key menu", "line 1: 'key' needs back or a key code from 0 to 100000, not 'menu'"},
        {"key -6", "line 1: 'key' needs back or a key code from 0 to 100000, not '-6'"},
        {"background now", "line 1: 'background' takes no arguments"},
        {"quit 0", "line 1: 'quit' takes no arguments"},
        {"screenshot", "line 1: 'screenshot' needs a file name ending in .png"},
        {"screenshot shot.jpg", "line 1: 'screenshot' file name must end in .png: 'shot.jpg'"},
        {"screenshot .png", "line 1: 'screenshot' file name must end in .png: '.png'"},
        {"dump tree.txt", "line 1: 'dump' file name must end in .json: 'tree.txt'"},
        {"TAP 1 2", "line 1: unknown command 'TAP'"},
        {"wait 1\nwait 2\ntap 1 2\r\nbogus", "line 4: unknown command 'bogus'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Command> commands;
        std::string error;
        // Some rows have good lines before the bad one: the last has three commands that parse
        // before 'bogus' is met, and none of them may be left in the output.
        EXPECT_FALSE(player::parseScript(c.text, commands, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(commands.empty());  // nothing runs from a refused script
    }
}

TEST(ScriptParser, NulByteInTheMiddleIsCaught) {
    std::vector<Command> commands;
    std::string error;
    // The length is given because a std::string built from the bare literal would end at the NUL
    // and hold just "wait 1\nwa". The 15 bytes are 7 for the first line with its line end, then
    // "wa", the NUL, "it 2" and the last line end.
    EXPECT_FALSE(player::parseScript(std::string("wait 1\nwa\0it 2\n", 15), commands, error));
    EXPECT_EQ(error, "line 2: contains a NUL byte");
}

TEST(ScriptParser, CommentsBlanksAndWindowsLineEndsCountAsLines) {
    std::vector<Command> commands;
    std::string error;
    ASSERT_TRUE(player::parseScript("# launch\r\n\r\nwait 3\r\n  # indented comment\ntap 1 2\r\n",
                                    commands, error))
        << error;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[1].line, 5);
    // The vector still holds the two commands of the call above, so this checks two things: an
    // empty script is accepted, and parsing replaces what the output held instead of adding to it.
    ASSERT_TRUE(player::parseScript("", commands, error));
    EXPECT_TRUE(commands.empty());
}

TEST(ScriptParser, LinesOfOtherBlanksAreEmptyNotACrash) {
    std::vector<Command> commands;
    std::string error;
    // Form feeds and vertical tabs count as blanks. The first three lines hold nothing else and
    // give no command, and on the fourth a form feed separates "wait" from its number.
    ASSERT_TRUE(player::parseScript("\f\n\v\v\n \t\f\r\nwait\f1\v\n", commands, error)) << error;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, K::Wait);
    EXPECT_EQ(commands[0].line, 4);
}

// --- Interpreter -------------------------------------------------------------------------------

// Records what the runner asks for, one string per call, with the frame it came in.
class FakeDriver : public player::Driver {
public:
    // One sixtieth rounded to float and widened again, so it is not quite the double 1.0 / 60.0.
    // Three seconds divided by it comes out just under 180, and the timing rows still expect 180
    // frames.
    double frameInterval() const { return static_cast<double>(1.0f / 60.0f); }
    // Stands for one tick of the game. The frame that ends the game is counted before the flag is
    // set, so with endAtFrame at 30 the count stops at exactly 30 if no more frames are asked for.
    void frame() {
        ++frame_;
        if (endAtFrame > 0 && frame_ >= endAtFrame) ended = true;
    }
    void touchDown(tt::Vec2 p) override { record("down", p); }
    void touchMove(tt::Vec2 p) override { record("move", p); }
    void touchUp(tt::Vec2 p) override { record("up", p); }
    void keyRelease(int code) override { calls.push_back(at() + "key " + std::to_string(code)); }
    void enterBackground() override { calls.push_back(at() + "background"); }
    void enterForeground() override { calls.push_back(at() + "foreground"); }
    bool screenshot(const std::string& path, std::string& error) override {
        // Recorded before the outcome is decided, so a failed attempt shows in the calls as well.
        // The error text is set on failure alone, and the runner is expected to put it at the end
        // of its own message.
        calls.push_back(at() + "screenshot " + path);
        if (!screenshotWorks) error = "disk full";
        return screenshotWorks;
    }
    bool dump(const std::string& path, std::string&) override {
        calls.push_back(at() + "dump " + path);
        return true;
    }
    // The run() loop below doesn't ask this itself. A script stopping when the game ends therefore
    // depends on the ScriptPlayer checking its driver.
    bool finished() const override { return ended; }

    long frames() const { return frame_; }
    std::vector<std::string> calls;
    bool screenshotWorks = true;
    bool ended = false;
    // Zero means the game doesn't end by itself.
    long endAtFrame = 0;

private:
    // The label is the number of frames finished so far: "0: " marks a call made before the first
    // frame, "3: " one made after the third and before the fourth.
    std::string at() const { return std::to_string(frame_) + ": "; }
    void record(const char* what, tt::Vec2 p) {
        char buffer[64];
        // %g keeps at most six significant digits and drops trailing zeros, so an interpolated
        // coordinate with a tiny rounding error still reads as a plain "10". Two such numbers and
        // the short word fit well inside the buffer.
        std::snprintf(buffer, sizeof buffer, "%s %g %g", what, p.x, p.y);
        calls.push_back(at() + buffer);
    }
    long frame_ = 0;
};

// Parses a script and plays it to its end on the given driver, which the caller inspects
// afterwards. The parse check is an EXPECT because the fatal ASSERT form can't be used in a
// function that returns a value.
player::RunResult run(const std::string& script, FakeDriver& driver) {
    std::vector<Command> commands;
    std::string error;
    EXPECT_TRUE(player::parseScript(script, commands, error)) << error;
    // The headless clock: a tick whenever the script lets one go by.
    player::ScriptPlayer player(commands, driver, driver.frameInterval());
    while (player.beforeTick()) driver.frame();
    return player.result();
}

// A script and the total number of frames it must let pass.
struct TimingCase {
    const char* script;
    long frames;
};

// Times go to the nearest whole frame: 0.01 s is 0.6 of a frame and takes one, 0.008 s is 0.48 and
// takes none. A drag without a time lasts 0.25 s, or 15 frames, and one with a time of 0 still
// takes a frame so that its move can happen.
TEST(ScriptRunner, OnlyWaitTapAndDragTakeTime) {
    const TimingCase cases[] = {
        {"wait 3", 180},          {"wait 0.3", 18},         {"wait 0.01", 1},
        {"wait 0.008", 0},        {"wait 0", 0},            {"tap 1 1", 1},
        {"drag 0 0 1 1", 15},     {"drag 0 0 1 1 1", 60},   {"drag 0 0 1 1 0", 1},
        {"down 1 1\nmove 2 2\nup 2 2\nkey back\nbackground\nforeground\nscreenshot a.png\n"
         "dump a.json",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A new driver for each row, since the frame count is never reset.
        FakeDriver driver;
        EXPECT_EQ(run(c.script, driver).exitCode, 0);
        EXPECT_EQ(driver.frames(), c.frames);
    }
}

TEST(ScriptRunner, TapIsDownOneFrameUpAtThePoint) {
    FakeDriver driver;
    // 0.05 s is three frames, so the press is labelled 3. One frame then passes before the
    // release, long enough for the game to see the finger down.
    run("wait 0.05\ntap 100 200\n", driver);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"3: down 100 200", "4: up 100 200"}));
}

TEST(ScriptRunner, DragMovesOncePerFrameAlongTheLine) {
    FakeDriver driver;
    // 0.0667 s is 4.002 frames, rounded to four. After frame i the finger is at i/4 of the way, so
    // the first move is to (10, -5). The last move lands exactly on the end point, and the release
    // follows there without another frame.
    run("drag 0 0 40 -20 0.0667", driver);  // four frames
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"0: down 0 0", "1: move 10 -5",
                                                      "2: move 20 -10", "3: move 30 -15",
                                                      "4: move 40 -20", "4: up 40 -20"}));
}

TEST(ScriptRunner, KeysAndLifecycleGoThrough) {
    FakeDriver driver;
    // Both keys and the background call share label 0 because none of them takes a frame. The wait
    // goes on counting while the game is in the background, which puts the foreground call at 60.
    run("key back\nkey 82\nbackground\nwait 1\nforeground", driver);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"0: key 6", "0: key 82", "0: background",
                                                      "60: foreground"}));
}

TEST(ScriptRunner, QuitStopsTheScript) {
    FakeDriver driver;
    // Sixty frames, not 120, show that the second wait never began. Quitting counts as success, so
    // the exit code is 0.
    auto result = run("wait 1\nquit\nwait 1\nkey back", driver);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(driver.frames(), 60);
    EXPECT_TRUE(driver.calls.empty());
}

TEST(ScriptRunner, TheGameEndingStopsTheScriptMidWait) {
    FakeDriver driver;
    // Halfway through the first wait of 60 frames. The key after it must not be sent, and a game
    // that ends by itself is a success, not an error.
    driver.endAtFrame = 30;
    auto result = run("wait 1\nkey back\nwait 1", driver);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(driver.frames(), 30);
    EXPECT_TRUE(driver.calls.empty());
}

TEST(ScriptRunner, AFailedScreenshotFailsTheRunWithItsLine) {
    FakeDriver driver;
    driver.screenshotWorks = false;
    auto result = run("wait 1\n\nscreenshot x.png\nwait 1", driver);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, "line 3: screenshot 'x.png' failed: disk full");
    EXPECT_EQ(driver.frames(), 60);
}

// --- Options ------------------------------------------------------------------------------

struct OptionCase {
    // The arguments without the program's own name. At least one is needed, because the trace
    // message below reads args[0].
    std::vector<std::string> args;
    player::ParseResult result;
    // The whole message, empty when the arguments are accepted or ask for help.
    std::string error;
    // Rows for the desktop program leave this out. The browser takes a smaller set of options, so
    // the same argument can be fine for one and unknown to the other, as --headless is.
    player::Program program = player::Program::Desktop;
};

// Seeds cover the full signed 64-bit range: the lowest value is accepted, and 9223372036854775808,
// one past the highest, is refused instead of being clamped. A leading plus sign is refused too.
TEST(PlayerOptions, Table) {
    const OptionCase cases[] = {
        {{"--headless", "--size", "1080x1920", "--seed", "42", "--script", "-", "--trace", "t"},
         player::ParseResult::Run, ""},
        {{"--size", "0x100"}, player::ParseResult::Error,
         "--size needs WIDTHxHEIGHT in pixels (1 to 8192), not '0x100'"},
        {{"--size", "100"}, player::ParseResult::Error,
         "--size needs WIDTHxHEIGHT in pixels (1 to 8192), not '100'"},
        {{"--seed", "x"}, player::ParseResult::Error, "--seed needs a whole number, not 'x'"},
        {{"--script"}, player::ParseResult::Error, "--script needs a value"},
        {{"--window"}, player::ParseResult::Error, "unknown option '--window'"},
        {{"--help"}, player::ParseResult::Help, ""},
        // A bad language is quoted like every other bad value: no escape or line
        // break of it reaches the terminal.
        {{"--language", "es\x1b]0;owned\x07\nx"}, player::ParseResult::Error,
         "--language needs a language code such as es or pt-BR, not 'es\\x1b]0;owned\\x07\\x0ax'"},
        {{"--language", "C"}, player::ParseResult::Run, ""},
        {{"--language", "POSIX"}, player::ParseResult::Run, ""},
        {{"--language", "C.UTF-8"}, player::ParseResult::Run, ""},
        {{"--language", "pt_BR.UTF-8"}, player::ParseResult::Run, ""},
        // Seeds are 64-bit wherever the player runs.
        {{"--seed", "4294967301"}, player::ParseResult::Run, ""},
        {{"--seed", "-9223372036854775808"}, player::ParseResult::Run, ""},
        {{"--seed", "9223372036854775808"}, player::ParseResult::Error,
         "--seed needs a whole number, not '9223372036854775808'"},
        {{"--seed", "+5"}, player::ParseResult::Error, "--seed needs a whole number, not '+5'"},
        // The page's parameters arrive as the same options, refused as the command line's are.
        {{"--seed", "+5"}, player::ParseResult::Error, "--seed needs a whole number, not '+5'",
         player::Program::Browser},
        {{"--seed", "99999999999999999999"}, player::ParseResult::Error,
         "--seed needs a whole number, not '99999999999999999999'", player::Program::Browser},
        {{"--seed", "4294967301", "--trace", "-", "--script", "/script.txt", "--language", "es"},
         player::ParseResult::Run, "", player::Program::Browser},
        {{"--language", "\x1b[2J"}, player::ParseResult::Error,
         "--language needs a language code such as es or pt-BR, not '\\x1b[2J'", player::Program::Browser},
        {{"--trace", "t.jsonl"}, player::ParseResult::Error,
         "--trace in the browser writes to the console only ('-'), not 't.jsonl'", player::Program::Browser},
        {{"--content", "/etc"}, player::ParseResult::Error, "unknown option '--content' in the browser",
         player::Program::Browser},
        {{"--headless"}, player::ParseResult::Error, "unknown option '--headless' in the browser",
         player::Program::Browser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        player::Options options;
        std::string error;
        EXPECT_EQ(player::parseOptions(c.args, options, error, c.program), c.result);
        EXPECT_EQ(error, c.error);
    }
    player::Options options;
    std::string error;
    // Parses the first row again to look at the values it stores, which the loop doesn't check.
    // That row has to stay first, or the expectations below must move with it.
    ASSERT_EQ(player::parseOptions(cases[0].args, options, error), player::ParseResult::Run);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.width, 1080);
    EXPECT_EQ(options.height, 1920);
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, 42);
    EXPECT_EQ(options.scriptPath, "-");
    EXPECT_EQ(options.tracePath, "t");

    // 4294967301 is 2^32 + 5, so a seed squeezed through 32 bits on the way would come back as 5.
    ASSERT_EQ(player::parseOptions({"--seed", "4294967301"}, options, error), player::ParseResult::Run);
    EXPECT_EQ(options.seed, 4294967301ll);
    // The same options object as before, now parsed for the browser without arguments: both
    // folders must come out as the browser's fixed ones, not as what the desktop parse left there.
    ASSERT_EQ(player::parseOptions({}, options, error, player::Program::Browser), player::ParseResult::Run);
    EXPECT_EQ(options.contentDir, "/content");
    EXPECT_EQ(options.dataDir, "/data");
}

TEST(PlayerOptions, AHugeBadLanguageGivesAShortMessage) {
    player::Options options;
    std::string error;
    // The line break sits at the very end of the value, after 100000 letters. The message must
    // quote a shortened value and still hold no raw line break.
    EXPECT_EQ(player::parseOptions({"--language", std::string(100000, 'x') + "\n"}, options, error),
              player::ParseResult::Error);
    // Prints no more than 300 characters on failure, so a message that wasn't shortened doesn't
    // flood the test log.
    EXPECT_LT(error.size(), 200u) << error.substr(0, 300);
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// A seed beyond 32 bits asks what its low 32 bits ask, in every build: the
// generator is handed those bits, not a value a narrower `long` would clamp.
TEST(PlayerOptions, SeedsAreTakenByTheirLow32Bits) {
    // Pairs of seeds with equal low 32 bits: 2^32 + 5 and 5; -1, whose low bits are all ones, and
    // 2^32 - 1; 2^40 + 62 and 62; the lowest 64-bit value, whose low half is zero, and 0.
    const struct {
        std::int64_t seed, same;
    } cases[] = {{4294967301ll, 5}, {-1, 4294967295ll}, {(1ll << 40) + 62, 62}, {INT64_MIN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        player::seedQuizzes(c.seed);
        // drand48 draws from one state shared by the whole process and moves it on, so the
        // generator is seeded again before each draw. Equal seeds then give exactly equal doubles,
        // and no tolerance is needed.
        const double first = drand48();
        player::seedQuizzes(c.same);
        EXPECT_EQ(drand48(), first);
    }
    // The pairs above would also match if every seed set the same fixed state. Two seeds with
    // different low bits must give different draws.
    player::seedQuizzes(5);
    const double five = drand48();
    player::seedQuizzes(6);
    EXPECT_NE(drand48(), five) << "the seed reaches the generator";
}

TEST(PlayerOptions, DefaultsFollowTheEnvironment) {
    player::Options options;
    std::string error;
    ASSERT_EQ(player::parseOptions({}, options, error), player::ParseResult::Run);
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.seedGiven);
    EXPECT_EQ(options.width, 768);
    EXPECT_EQ(options.height, 1024);
    // The folder itself depends on where the tests were built and run, so the check is just that
    // there is one.
    EXPECT_FALSE(options.contentDir.empty());

    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    // The pointer is afterwards used only to tell an unset variable from one set to an empty
    // string.
    std::string saved = savedXdg ? savedXdg : "";
    std::string base;
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(player::defaultDataFolder(&base), "/srv/data/tumbletot");
    EXPECT_EQ(base, "/srv/data") << "made only inside an existing data home";
    setenv("XDG_DATA_HOME", "relative/ignored", 1);  // XDG says relative values are invalid
    // Needs HOME in the environment, since the expected path is built from it.
    EXPECT_EQ(player::defaultDataFolder(&base), std::string(std::getenv("HOME")) + "/.local/share/tumbletot");
    EXPECT_EQ(base, std::getenv("HOME")) << "made only inside an existing home folder";
    // XDG_DATA_HOME is still the relative value here, so the parsed options must fall back to the
    // home folder just as the direct call did.
    ASSERT_EQ(player::parseOptions({}, options, error), player::ParseResult::Run);
    EXPECT_EQ(options.dataBase, std::getenv("HOME"));
    // The options object still carries the home folder as its base from the parse above, so an
    // explicit --data has to clear it.
    ASSERT_EQ(player::parseOptions({"--data", "/x/y"}, options, error), player::ParseResult::Run);
    EXPECT_EQ(options.dataBase, "") << "a folder given is made whole";
    // The environment belongs to the whole test process, so later tests must find the variable as
    // it was: its old value if it had one, otherwise unset.
    if (savedXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

// An installed program's folder (games/ of some prefix) and what sits beside it:
// it looks there only, whatever the machine that built it holds.
TEST(PlayerOptions, ContentFolderBesideTheInstalledProgram) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    // Whatever an earlier run with the same id left behind is removed before anything is made.
    const fs::path root = fs::temp_directory_path() / ("tumbletot-layout-" + std::to_string(getpid()));
    fs::remove_all(root);
    EXPECT_EQ(player::contentFolderFor(""), "") << "an unknown program folder names no folder";
    struct Layout {
        const char* name;
        bool packFolder;    // the pack's folder exists where the program expects it
        bool packIsFile;    // a plain file stands there instead
        const char* note;   // the build tree's note beside the program, or null
        std::vector<const char*> folders;  // made below the prefix
        const char* programSuffix;
        const char* found;  // below the prefix; null: the installed place
    };
    // The installed place is the answer even when nothing is there, or just a plain file, so a
    // returned folder need not exist. A note's entries are relative to the program's folder and
    // tried in order: with both folders present "../content" wins, with one missing the next is
    // taken. An absolute entry is passed over, although "/" exists.
    const Layout layouts[] = {
        {"installed", true, false, nullptr, {}, "", nullptr},
        {"installed, folder given with a slash", true, false, nullptr, {}, "/", nullptr},
        {"program alone", false, false, nullptr, {}, "", nullptr},
        {"a file where the pack belongs", false, true, nullptr, {}, "", nullptr},
        {"build tree with its pack", false, false, "../content\n../src/fixture\n",
         {"content", "src/fixture"}, "", "content"},
        {"build tree without a pack", false, false, "../content\n../src/fixture\n", {"src/fixture"}, "",
         "src/fixture"},
        {"build tree with neither", false, false, "../content\n../src/fixture\n", {}, "", nullptr},
        {"a note naming an absolute folder", false, false, "/\n", {}, "", nullptr},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The row's name becomes its folder, and the folders stay until the end of the test, so
        // two rows must not share a name.
        const fs::path prefix = root / layout.name;
        const fs::path program = prefix / "games";
        // Normalised as text, which works before the folder exists and removes any ".." so that
        // the result can be compared as a string.
        const fs::path pack = (program / player::installedContentRelative()).lexically_normal();
        fs::create_directories(program);
        if (layout.packFolder) fs::create_directories(pack);
        if (layout.packIsFile) {
            // An ofstream doesn't create missing folders, so the parent has to be made first.
            fs::create_directories(pack.parent_path());
            std::ofstream(pack) << "not a folder";
        }
        // The temporary stream is closed at the end of the statement, so the whole note is on disk
        // before contentFolderFor looks for it.
        if (layout.note) std::ofstream(program / player::kBuildContentNote) << layout.note;
        for (const char* folder : layout.folders) fs::create_directories(prefix / folder);
        // The suffix is added to the string rather than the path, so that the program folder
        // arrives with exactly the trailing slash the row asks for.
        const std::string found = player::contentFolderFor(program.string() + layout.programSuffix);
        EXPECT_EQ(found, layout.found ? (prefix / layout.found).string() : pack.string());
        // Matters most for the build tree rows, whose notes say "../content": the answer must be
        // the resolved folder, not the program's folder with the entry tacked on.
        EXPECT_EQ(found.find(".."), std::string::npos) << found;
    }
    // The checks in the loop are EXPECTs, which don't leave the test, so a failed row still gets
    // its folders cleaned up here.
    fs::remove_all(root);
}

}  // namespace
