// Stored settings survive a kill at any moment: a child process writes settings
// in a loop and is killed with SIGKILL at a random moment, again and again; the
// file must then read back as the state after the last write the child saw
// finish, or after the one it was in the middle of, never as a corrupt file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tt/services.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

// The writes form one sequence across every child: write w (from 1) belongs to
// generation g = (w - 1) / 3 + 1 and sets, in turn, "value" = g, "even" = (g is
// even) and "gen" = g. Each state of the file therefore names the write it
// follows, and a file that matches no write is a lost or mixed-up write.
struct State {
    int value = 0;
    bool even = true;
    int gen = 0;
};

State stateAfter(long long write) {
    if (write == 0) return {};
    const int g = static_cast<int>((write - 1) / 3 + 1);
    const int step = static_cast<int>((write - 1) % 3);
    return {g, step >= 1 ? g % 2 == 0 : (g - 1) % 2 == 0, step == 2 ? g : g - 1};
}

// The write a state follows, or -1 when no write leaves it.
long long writeOf(const State& state) {
    for (long long candidate : {3LL * state.gen, 3LL * state.gen + 1, 3LL * state.gen + 2}) {
        if (candidate < 0) continue;
        const State expected = stateAfter(candidate);
        if (expected.value == state.value && expected.even == state.even &&
            expected.gen == state.gen)
            return candidate;
    }
    return -1;
}

State readState(const tt::UserDefault& settings) {
    return {settings.getIntegerForKey("value", 0), settings.getBoolForKey("even", true),
            settings.getIntegerForKey("gen", 0)};
}

// The child: loads the file the last child left, then carries the sequence on,
// reporting each write that returned through the pipe.
[[noreturn]] void writeForever(const std::string& folder, int reportFd) {
    tt::setWarningListener([](const std::string&, const std::string&) {});
    tt::UserDefault& settings = tt::UserDefault::instance();
    settings.setDataFolder(folder);
    long long write = writeOf(readState(settings));
    if (write < 0) _exit(3);  // the parent sees this as a corrupt start
    for (;;) {
        ++write;
        const State next = stateAfter(write);
        switch ((write - 1) % 3) {
            case 0: settings.setIntegerForKey("value", next.value); break;
            case 1: settings.setBoolForKey("even", next.even); break;
            case 2: settings.setIntegerForKey("gen", next.gen); break;
        }
        if (::write(reportFd, &write, sizeof write) != sizeof write) _exit(4);
    }
}

class SettingsKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tumbletot-kill-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        tt::UserDefault::instance().reset();
    }
    std::string folder_;
};

TEST_F(SettingsKillTest, FileHoldsTheLastFinishedWriteOrTheOneInFlightAfterEveryKill) {
    constexpr int kRounds = 200;
    std::mt19937 random(20261223);
    // Most kills land within the first writes after the first, some after many.
    std::uniform_int_distribution<int> pause(0, 30000);  // microseconds
    const fs::path file = fs::path(folder_) / "settings.txt";
    long long confirmed = 0;  // the state the file must be in or one write past
    int killsMidWrite = 0;    // rounds whose file held the write in flight
    for (int round = 0; round < kRounds; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            writeForever(folder_, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        // The pause starts once the child finished a write, so a loaded machine
        // (slow start, slow fsync) still kills it while it is writing.
        long long reported;
        if (::read(pipeFds[0], &reported, sizeof reported) == sizeof reported) confirmed = reported;
        const timespec wait{0, pause(random) * 1000L};
        ::nanosleep(&wait, nullptr);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child stopped by itself (exit "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ") - it found the file corrupt";
        while (::read(pipeFds[0], &reported, sizeof reported) == sizeof reported)
            confirmed = reported;
        ::close(pipeFds[0]);

        const std::string bytes = test_support::readFileBytes(file);
        tt::UserDefault::Table table;
        std::string error;
        ASSERT_TRUE(tt::UserDefault::parse(bytes, table, error))
            << "round " << round << ": " << error << "\n" << bytes;
        tt::UserDefault& settings = tt::UserDefault::instance();
        tt::setWarningListener([&](const std::string&, const std::string& message) {
            ADD_FAILURE() << "round " << round << ": " << message;
        });
        settings.setDataFolder(folder_);
        tt::setWarningListener(nullptr);
        const long long found = writeOf(readState(settings));
        settings.reset();
        ASSERT_TRUE(found == confirmed || found == confirmed + 1)
            << "round " << round << ": the file follows write " << found << " but write "
            << confirmed << " was the last one reported finished";
        if (found == confirmed + 1) ++killsMidWrite;
        confirmed = found;
    }
    // The rounds must have written something, or nothing was tested.
    EXPECT_GT(confirmed, kRounds) << "too few writes happened before the kills";
    RecordProperty("writes", std::to_string(confirmed));
    RecordProperty("killsMidWrite", killsMidWrite);
}

}  // namespace
