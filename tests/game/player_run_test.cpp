// Whole headless runs: a session in process (trace and screenshot checked), and
// the built `tumbletot` executable for its exit codes and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "headless/headless_frontend.h"
#include "player/script.h"
#include "player/session.h"
#include "game_fixture.h"
#include "support/picture_file.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// Plays scripts against the whole game, first inside this process through a player::Session and
// then as the built program started by the shell. The in-process tests launch a session, give it
// parsed commands and look at trace events, frame counts, saved settings and a screenshot.
// SetClockFrontend replaces the clock so that step() can be given exact amounts of real time. The
// executable tests build a command line and judge exit status, error text and trace file. Trace,
// audio engine and director are shared by the whole process, so the order of attaching, launching
// and resetting matters.
const tt::Color4B kBackground(30, 144, 200, 255);

class PlayerRunTest : public tt_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // A plain colour over the full 768x1024, so that a pixel of the screenshot can be compared
        // with a known value.
        writeImage("img/themes/BG.png", 768, 1024, kBackground);
        // The process number and the test name make the folder unique, so tests running side by
        // side do not share files. It lies beside the content folder, not in it.
        work = fs::path(contentDir()).parent_path() /
               ("tumbletot-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(work);
    }
    void TearDown() override {
        std::error_code ignored;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // stop the base class from cleaning up.
        fs::remove_all(work, ignored);
        GameFixture::TearDown();
    }

    // Runs a script in a session the way the player does; returns the trace lines.
    std::vector<tt::JsonValue> runInProcess(const std::string& script, int* exitCode = nullptr,
                                            int width = 768, int height = 1024) {
        player::Options options;
        options.headless = true;
        options.contentDir = contentDir();
        // The folder outlives the call, so a second run in the same test finds the settings of the
        // first unless the test removes them.
        options.dataDir = (work / "data").string();
        options.width = width;
        options.height = height;
        std::vector<player::Command> commands;
        std::string error;
        // A non-fatal check, because a fatal gtest assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(player::parseScript(script, commands, error)) << error;

        std::ostringstream stream;
        // Attached before the session exists, so that the lines written during launch, at time 0,
        // are caught too.
        tt::Trace::instance().setStream(&stream);
        int code = -1;
        {
            // The block destroys the session first and then the frontend it refers to, while the
            // trace stream is still attached.
            tt_headless::HeadlessFrontend frontend(width, height);
            EXPECT_TRUE(frontend.valid()) << frontend.error();
            player::Session session(frontend, options);
            EXPECT_TRUE(session.launch(error)) << error;
            session.play(commands);
            session.run();
            code = session.scriptResult().exitCode;
        }
        // The trace holds a pointer to a local stream, so it has to be detached before this
        // function returns.
        tt::Trace::instance().setStream(nullptr);
        if (exitCode) *exitCode = code;
        // The raw text is kept so that two runs can be compared byte for byte, which the parsed
        // events would not allow.
        lastTrace = stream.str();

        return tt_test::parseTrace(stream.str());
    }

    // Turns events into short lines of time, kind and text, such as "1.5 store KEY_AD_COUNT=4".
    // Other kinds, among them audio and host calls apart from changeScreenName, are left out, so
    // the expected lists do not depend on them.
    static std::vector<std::string> summary(const std::vector<tt::JsonValue>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) {
            std::string ev = e.get("ev")->text;
            std::string t = tt::jsonNumber(e.get("t")->number);
            if (ev == "log") out.push_back(t + " log " + e.get("text")->text);
            else if (ev == "app") out.push_back(t + " app " + e.get("state")->text);
            else if (ev == "scene") out.push_back(t + " scene " + e.get("name")->text);
            else if (ev == "store")
                out.push_back(t + " store " + e.get("key")->text + "=" +
                              tt_test::scalarText(*e.get("value")));
            else if (ev == "host" && e.get("method")->text == "changeScreenName")
                out.push_back(t + " screen " + e.get("args")->items[0].text);
        }
        return out;
    }

    fs::path work;
    std::string lastTrace;
};

TEST_F(PlayerRunTest, LaunchBackgroundForegroundAndAScreenshotOfTheSplash) {
    const std::string shot = (work / "splash.png").string();
    int exitCode = -1;
    // The waits add up to the expected times: background comes at 1 and foreground at 1 + 0.5 =
    // 1.5. The screenshot is taken after the return to the foreground.
    auto events = runInProcess("wait 1\nbackground\nwait 0.5\nforeground\nscreenshot " + shot +
                                   "\nquit\n",
                               &exitCode);
    EXPECT_EQ(exitCode, 0);
    auto lines = summary(events);
    const std::vector<std::string> expected = {
        "0 log tumbletot native start-up",
        "0 app launch",
        "0 log after revmob delegate",
        "0 screen Splash Screen",
        "0 log after revmob delegat001",
        "0 scene SplashScene",
        "1 app background",
        "1.5 app foreground",
        "1.5 store KEY_AD_COUNT=4",
    };
    // Compares the whole list, so an extra line or a changed order fails as well as a missing one.
    EXPECT_EQ(lines, expected);
    for (const auto& e : events) {  // every line starts with t, then ev
        // Fatal, because the next two lines read members 0 and 1 directly.
        ASSERT_GE(e.members.size(), 2u);
        EXPECT_EQ(e.members[0].first, "t");
        EXPECT_EQ(e.members[1].first, "ev");
    }

    test_support::RgbaPicture picture;
    std::string error;
    // Reading the file back proves that the screenshot command wrote a picture that can be
    // decoded, and not just that the run ended well.
    ASSERT_TRUE(test_support::readRgbaPicture(shot, picture, &error)) << error;
    EXPECT_EQ(picture.width, 768);
    EXPECT_EQ(picture.height, 1024);
    // A corner away from the logo and the bar shows the splash background.
    EXPECT_TRUE(test_support::expectColourNear(picture.rgbAt(10, 10), test_support::rgbOf(kBackground), 2));
}

TEST_F(PlayerRunTest, SameScriptSameTrace) {
    const std::string script = "wait 3.2\ntap 384 512\nwait 0.5\nkey back\nwait 0.5\n";
    runInProcess(script);
    const std::string first = lastTrace;
    // A new process on a fresh installation: ids start again, no stored counter.
    tt::AudioEngine::reset();
    tt::resetWarnings();
    // Without this the second run would start from the stored counter, and its store lines would
    // differ from the first.
    fs::remove_all(work / "data");
    runInProcess(script);
    // Two empty traces would also be equal, so the first one must have a real length.
    EXPECT_GT(first.size(), 500u);
    EXPECT_EQ(first, lastTrace);
}

TEST_F(PlayerRunTest, TheGameEndingEndsTheRun) {
    // Splash, home, Back opens the welcome scene, Back there ends the game.
    int exitCode = -1;
    // The second Back comes at 3.5 + 0.5 = 4 seconds. The wait and the tap after it are there to
    // show that a finished game does not play the rest of the script.
    auto events = runInProcess("wait 3.5\nkey back\nwait 0.5\nkey back\nwait 10\ntap 1 1\n",
                               &exitCode);
    EXPECT_EQ(exitCode, 0);
    auto lines = summary(events);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("app end"), std::string::npos) << lines.back();
    // Played to its end, the script would last 14 seconds, so a last event before 5 shows that the
    // run stopped with the game.
    EXPECT_LT(events.back().get("t")->number, 5.0);  // the 10 s wait was cut short
}

TEST_F(PlayerRunTest, SettingsWrittenInOneRunAreReadInTheNext) {
    // Going to the background and returning is what stores the counter, as the first test's trace
    // shows.
    runInProcess("wait 0.1\nbackground\nforeground\n");
    std::ifstream in(work / "data" / "settings.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The value has to agree with the stored 4 in the trace, here as the line written to the
    // settings file.
    EXPECT_NE(text.str().find("int KEY_AD_COUNT 4"), std::string::npos) << text.str();
}

// The headless frontend with a real-time clock the test sets: the session's one
// frame loop as a window or a page runs it.
class SetClockFrontend : public tt_frontend::Frontend {
public:
    // Drawing, audio and view are passed on to the headless frontend. Clock, polling and
    // presenting are replaced, so the test sets the time and counts the calls.
    SetClockFrontend() : inner_(768, 1024) {}
    tt::RenderDevice& renderDevice() override { return inner_.renderDevice(); }
    tt::AudioBackend& audio() override { return inner_.audio(); }
    tt::Ptr<tt::View> createView(const std::string& title) override { return inner_.createView(title); }
    // Makes the session run the ticks that secondsNow() has made due, instead of one tick for each
    // step.
    bool realTime() const override { return true; }
    bool pollEvents(tt_frontend::EventSink&) override {
        ++polls;
        return true;
    }
    void present() override { ++presents; }
    double secondsNow() override { return now; }

    // The test moves this by hand. It starts at 100 and not at 0, so the first step runs no ticks
    // provided the session measures from its launch.
    double now = 100;
    int polls = 0, presents = 0;

private:
    tt_headless::HeadlessFrontend inner_;
};

// One step: the events, the ticks real time has due (at most ten after a
// stall: the rest is skipped), each after what the script has due, then at
// most one drawing. The headless clock's step is one tick and draws nothing.
TEST_F(PlayerRunTest, OneStepRunsTheTicksTheClockHasDueThenDrawsOnce) {
    player::Options options;
    options.contentDir = contentDir();
    options.dataDir = (work / "data").string();
    std::string error;
    SetClockFrontend clock;
    // Declared outside the block because the second session's check needs it after the first
    // session is gone.
    double interval = 0;
    {
    // The inner block ends this session before the second one is launched on the same clock.
    player::Session session(clock, options);
    ASSERT_TRUE(session.launch(error)) << error;
    interval = session.frameInterval();
    const long long framesBefore = tt::Director::getInstance()->getFrameCount();
    std::vector<player::Command> commands;
    // At 60 ticks a second, 0.1 seconds are six ticks, which is the total checked at the end.
    ASSERT_TRUE(player::parseScript("wait 0.1\nquit\n", commands, error)) << error;
    session.play(commands);
    const struct {
        double seconds;
        int ticks;
    } steps[] = {{0, 0}, {3 * interval, 3}, {0.5 * interval, 0}, {0.5 * interval, 1}, {5, 2}};
    int total = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.seconds);
        clock.now += s.seconds;
        const int polls = clock.polls, presents = clock.presents;
        const int ticks = session.step();
        total += ticks;
        EXPECT_EQ(ticks, s.ticks);
        EXPECT_EQ(clock.polls, polls + 1);
        // An upper limit and not an exact count: a step may draw nothing, but it must not draw
        // twice.
        EXPECT_LE(clock.presents, presents + 1);
    }
    EXPECT_EQ(total, 6) << "the script's wait let six ticks go by, then quit";
    EXPECT_EQ(tt::Director::getInstance()->getFrameCount() - framesBefore, 6);
    EXPECT_TRUE(session.scriptDone());
    EXPECT_GT(clock.presents, 0);
    }

    // Without a script: a stall of five seconds is ten ticks, the rest skipped.
    player::Session after(clock, options);
    ASSERT_TRUE(after.launch(error)) << error;
    // Five seconds would be 300 ticks at 60 a second; the step may run ten of them.
    clock.now += 5;
    EXPECT_EQ(after.step(), 10);
    clock.now += interval * 1.5;
    // The 1.5 intervals plus a leftover of less than one stay below 2.5, so two ticks are the most
    // that can be due. If the skipped time had been kept, this step would run ten again.
    EXPECT_LE(after.step(), 2) << "the skipped time is not raced through later";
}

TEST_F(PlayerRunTest, TheHeadlessClocksStepIsOneTickAndDrawsNothing) {
    player::Options options;
    options.headless = true;
    options.contentDir = contentDir();
    options.dataDir = (work / "data").string();
    std::string error;
    tt_headless::HeadlessFrontend frontend(768, 1024);
    player::Session session(frontend, options);
    ASSERT_TRUE(session.launch(error)) << error;
    const long long before = tt::Director::getInstance()->getFrameCount();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(session.step(), 1);
    // Nothing to wait for between steps, so a headless run goes as fast as the machine allows and
    // not at the speed of a clock.
    EXPECT_EQ(session.secondsUntilNextStep(), 0);
    EXPECT_EQ(tt::Director::getInstance()->getFrameCount() - before, 3);
}

// --- The executable -------------------------------------------------------------------------

struct Outcome {
    // The program's exit status, or -1 if it did not end by itself, for example when a signal
    // killed it.
    int exitCode;
    std::string stderrText;
};

class PlayerExecutableTest : public PlayerRunTest {
protected:
    void SetUp() override {
        PlayerRunTest::SetUp();
        // Skipping in SetUp keeps the test body from running. It comes after the base class has
        // set up, so TearDown finds the folder it removes.
        if (test_paths::kPlayer.empty()) GTEST_SKIP() << "this build has no player";
    }
    // `environment` is put before the command, e.g. "env -u HOME".
    Outcome runPlayer(const std::string& arguments, const std::string& environment = "") {
        const std::string errors = (work / "stderr.txt").string();
        // The shell runs this line. Paths are put in single quotes, and `arguments` goes in as it
        // is, so callers must quote their own paths. Output is sent to files to keep it out of the
        // test log.
        std::string command = environment + " '" + test_paths::kPlayer + "' " + arguments +
                              " > '" + (work / "stdout.txt").string() + "' 2> '" + errors + "'";
        int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        // std::system returns a wait status and not an exit code, so it has to be decoded: an exit
        // with 2 arrives as a different number.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }
    // Each call writes a new file. The tests build their whole table of cases before running the
    // first one, so a shared file would leave every case with the last script.
    std::string writeScript(const std::string& text) {
        std::string path = (work / ("script" + std::to_string(++scripts) + ".txt")).string();
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the player reads it.
        std::ofstream(path) << text;
        return path;
    }
    // The quoted options that most runs share. The data folder is the test's own, so settings are
    // written there and not in the user's home.
    std::string common() const {
        return "--headless --content '" + contentDir() + "' --data '" + (work / "data").string() +
               "'";
    }
    int scripts = 0;
};

TEST_F(PlayerExecutableTest, BadScriptLineIsRefusedBeforeAnythingRuns) {
    // Serves as evidence: a game that had started would have written its launch lines here.
    const std::string trace = (work / "trace.jsonl").string();
    auto outcome = runPlayer(common() + " --trace '" + trace + "' --script '" +
                             writeScript("wait 1\ntap 1\n") + "'");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.stderrText.find("line 2: 'tap' takes 2 numbers, got 1"), std::string::npos)
        << outcome.stderrText;
    std::ifstream in(trace);
    // Passes both when the file was not created and when it was created but stayed empty.
    EXPECT_FALSE(in.good() && in.peek() != EOF) << "the game ran";
}

TEST_F(PlayerExecutableTest, ExitCodes) {
    struct Case {
        std::string arguments;
        int exitCode;
        const char* message;
    };
    // The codes fall into three groups: 0 for a finished run, 2 for options, content or a script
    // refused at the start, and 1 for a run that began and then failed, as with the screenshot.
    const Case cases[] = {
        {common(), 0, ""},  // no script: the launch alone
        {common() + " --script '" + writeScript("wait 0.5\nquit\n") + "'", 0, ""},
        {common() + " --bogus", 2, "unknown option '--bogus'"},
        {"--headless --content /nonexistent/content", 2, "No such file or directory"},
        {common() + " --script /nonexistent/script.txt", 2, "cannot read the script"},
        {common() + " --script '" + writeScript("screenshot /nonexistent/dir/x.png\n") + "'", 1,
         "line 1: screenshot '/nonexistent/dir/x.png' failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        auto outcome = runPlayer(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.stderrText;
        // An empty message is found in any text, so the successful cases are judged by their exit
        // code alone.
        EXPECT_NE(outcome.stderrText.find(c.message), std::string::npos) << outcome.stderrText;
    }
}

// What a careless user or a hostile file can hand the player: refused with a
// clear, short message and the right exit status, or reported and survived.
TEST_F(PlayerExecutableTest, HostileOrCarelessInputIsRefusedWithAShortClearMessage) {
    const std::filesystem::path file = work / "plain-file";
    std::ofstream(file) << "not a folder";
    const std::filesystem::path loop = work / "loop";
    // The link points to itself, so following it can never reach a folder and the system reports a
    // loop.
    std::filesystem::create_symlink(loop, loop);
    std::filesystem::create_directories(work / "script-folder");
    // Far longer than a useful message. The player must shorten it and state its length, and the
    // case checks that not even 100 of these letters in a row are printed.
    const std::string longToken(20000, 'z');
    struct Case {
        std::string environment, arguments;
        int exitCode;
        std::string message;
        std::string absent;  // must not be in the messages
    };
    // Opening /dev/full works but writing to it fails, so that case ends with 1 and not 2. The
    // number 1e39 is beyond the range of a float, which ends near 3.4e38. The escape character
    // must appear as the four letters \x1b and not as the raw byte, which a terminal would obey.
    // The last two cases have no usable data folder, yet still run and exit with 0.
    const Case cases[] = {
        {"", "--headless --content '" + file.string() + "'", 2, "a file, not a folder", ""},
        {"", "--headless --content '" + loop.string() + "'", 2, "a loop of symbolic links", ""},
        {"", common() + " --script '" + (work / "script-folder").string() + "'", 2,
         "cannot read the script", ""},
        {"", common() + " --trace /dev/full --script '" + writeScript("wait 1\n") + "'", 1,
         "cannot write the trace /dev/full", ""},
        {"", common() + " --size ' 100x100'", 2, "--size needs", ""},
        {"", common() + " --size 100x+100", 2, "--size needs", ""},
        {"", common() + " --seed ' 5'", 2, "--seed needs a whole number", ""},
        {"", common() + " --seed 99999999999999999999", 2, "--seed needs a whole number", ""},
        {"", common() + " --script '" + writeScript("drag 300 500 300 1e39\n") + "'", 2,
         "line 1: '1e39' is out of range", ""},
        {"", common() + " --script '" + writeScript("wait 1\n\x1b]0;owned\x07 1\n") + "'", 2,
         "line 2: unknown command '\\x1b]0;owned\\x07'", "\x1b"},
        {"", common() + " --script '" + writeScript("tap 1 " + longToken + "\n") + "'", 2,
         "... (20000 bytes)", std::string(100, 'z')},
        {"env -u HOME -u XDG_DATA_HOME", "--headless --content '" + contentDir() + "' --script '" +
                                         writeScript("wait 0.1\n") + "'",
         0, "settings will not be kept", ""},
        {"env HOME=relative XDG_DATA_HOME=also/relative",
         "--headless --content '" + contentDir() + "' --script '" + writeScript("wait 0.1\n") + "'",
         0, "settings will not be kept", ""},
    };
    for (const auto& c : cases) {
        // Cut to 200 characters so that a failure does not flood the log; the error text below is
        // cut to 500 for the same reason.
        SCOPED_TRACE(c.environment + " " + c.arguments.substr(0, 200));
        auto outcome = runPlayer(c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.stderrText.substr(0, 500);
        EXPECT_NE(outcome.stderrText.find(c.message), std::string::npos)
            << outcome.stderrText.substr(0, 500);
        // The test is needed because an empty string is found in any text, so a case without a
        // forbidden text would always fail.
        if (!c.absent.empty()) {
            EXPECT_EQ(outcome.stderrText.find(c.absent), std::string::npos)
                << outcome.stderrText.substr(0, 500);
        }
    }
}

// A copy of the program put where an installed one lives (PREFIX/games), with
// no --content: it plays only from PREFIX/share/tumbletot, and when that is no
// content folder it says what is there and stops, whatever the build tree holds.
TEST_F(PlayerExecutableTest, TheInstalledProgramLooksOnlyWhereItIsInstalled) {
    struct Case {
        const char* name;
        // Puts one kind of object at the place of the installed content, or nothing at all for the
        // first case.
        std::function<void(const fs::path& pack)> make;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"no pack", [](const fs::path&) {}, 2, "(No such file or directory)"},
        {"a loop", [](const fs::path& pack) { fs::create_symlink(pack, pack); }, 2, "(a loop of symbolic links)"},
        {"a file", [](const fs::path& pack) { std::ofstream(pack) << "x"; }, 2, "(a file, not a folder)"},
        {"an empty folder", [](const fs::path& pack) { fs::create_directories(pack); }, 2,
         "is not a content folder (it holds no img folder)"},
        {"the pack", [this](const fs::path& pack) { fs::copy(contentDir(), pack, fs::copy_options::recursive); },
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own prefix, so what one leaves behind cannot be found by the next.
        // The names contain spaces, which is why the command quotes its paths.
        const fs::path prefix = work / (std::string("prefix-") + c.name);
        fs::create_directories(prefix / "games");
        fs::create_directories(prefix / "share");
        fs::copy_file(test_paths::kPlayer, prefix / "games" / "tumbletot");
        // Called after the share folder exists, because a link or a file can only be made inside
        // an existing folder.
        c.make(prefix / "share" / "tumbletot");
        const std::string errors = (work / "stderr.txt").string();
        // Written out here because runPlayer() starts the program from the build folder, while
        // this test needs the copy. The data folder is still given, so the content is the one
        // thing the program must find by itself.
        const std::string command = "'" + (prefix / "games" / "tumbletot").string() + "' --headless --data '" +
                                    (work / "data").string() + "' --script '" + writeScript("wait 0.1\n") +
                                    "' > /dev/null 2> '" + errors + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << text.str();
        EXPECT_NE(text.str().find(c.message), std::string::npos) << text.str();
    }
}

TEST_F(PlayerExecutableTest, ScriptFromStandardInputAndTraceToStandardOutput) {
    const std::string out = (work / "stdout.txt").string();
    // A single dash stands for standard input after --script and for standard output after
    // --trace. The doubled backslash leaves \n for printf to turn into a line end.
    std::string command = "printf 'wait 3.1\\n' | '" + test_paths::kPlayer + "' " +
                          common() + " --script - --trace - > '" + out + "' 2>/dev/null";
    // The shell reports the status of the last command in a pipe, so this is the player's exit
    // code and not that of printf.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<tt::JsonValue> events = tt_test::readTraceFile(out);
    const std::vector<std::string> scenes = tt_test::sceneNames(events);
    EXPECT_GT(events.size(), 5u);
    // The 3.1 seconds are long enough for the splash to give way to the home menu, so its name
    // shows that the piped script was really played.
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "HomeLayer"), scenes.end());
}

// --- The Java VM: loaded only for --host jvm ---------------------------------------------

TEST_F(PlayerExecutableTest, ThePlayerDoesNotNeedTheJavaVmLibraryToStart) {
    const std::string listing = (work / "dynamic.txt").string();
    // readelf -d prints the dynamic section, where the libraries the loader must find before the
    // program can start are marked as NEEDED.
    const std::string command =
        "readelf -d '" + test_paths::kPlayer + "' > '" + listing + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "readelf failed";
    std::ifstream in(listing);
    std::stringstream text;
    text << in.rdbuf();
    // Makes sure the listing has such entries at all; without them the missing libjvm below would
    // prove nothing.
    ASSERT_NE(text.str().find("(NEEDED)"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("libjvm"), std::string::npos) << text.str();
}

TEST_F(PlayerExecutableTest, TheJavaVmIsLoadedOnlyForHostJvmAndAFailureSaysWhy) {
    const fs::path brokenJdk = work / "broken-jdk";
    fs::create_directories(brokenJdk / "lib" / "server");
    // A text file under the library's name: it is found but cannot be loaded, which is a different
    // failure from a path that does not exist.
    std::ofstream(brokenJdk / "lib" / "server" / "libjvm.so") << "not a shared library\n";
    const std::string trace = (work / "trace.jsonl").string();
    const std::string run =
        common() + " --trace '" + trace + "' --script '" + writeScript("wait 1.5\nquit\n") + "'";
    struct Case {
        const char* name;
        std::string environment;
        std::string arguments;
        int exitCode;
        std::vector<std::string> messages;  // each in stderr
    };
    // The first two cases use the same wrong JAVA_HOME and differ only in --host jvm. The first
    // must exit with 0, which shows that the desktop host never needs the library.
    std::vector<Case> cases = {
        {"no Java runtime, desktop host", "env JAVA_HOME=/nonexistent/jdk", run, 0, {}},
        {"no Java runtime, --host jvm", "env JAVA_HOME=/nonexistent/jdk", run + " --host jvm", 1,
         {"cannot load the Java VM library", "/nonexistent/jdk/lib/server/libjvm.so",
          "JAVA_HOME"}},
        {"a file that is not a library", "env JAVA_HOME='" + brokenJdk.string() + "'",
         run + " --host jvm", 1,
         {"cannot load the Java VM library", (brokenJdk / "lib/server/libjvm.so").string()}},
#ifdef TUMBLETOT_PLAYER_HAS_JVM_HOST
        // The leak checker cannot trace a process running a JVM (its own SIGSEGV
        // handling), so it is off for this one run in sanitizer builds.
        {"the build's Java runtime, --host jvm", "env -u JAVA_HOME ASAN_OPTIONS=detect_leaks=0",
         run + " --host jvm", 0, {}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The cases share one trace file, so the old one is removed first. Otherwise a refused run
        // could be judged by the trace of the run before it.
        fs::remove(trace, ignored);
        auto outcome = runPlayer(c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.stderrText;
        for (const std::string& message : c.messages)
            EXPECT_NE(outcome.stderrText.find(message), std::string::npos) << outcome.stderrText;
        std::ifstream in(trace);
        std::stringstream text;
        text << in.rdbuf();
        // An exit code of 0 alone would not show that the host was used, so the trace must also
        // hold a call made through it.
        if (c.exitCode == 0) {  // the game ran and made its host calls
            EXPECT_NE(text.str().find("\"changeScreenName\""), std::string::npos) << text.str();
        } else {  // refused before the game started
            EXPECT_EQ(text.str().find("\"scene\""), std::string::npos) << text.str();
        }
    }
}

}  // namespace
