// Real time to engine frames: whole intervals, remainder carried, stalls capped.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "player/frame_pacer.h"

namespace {

using player::FramePacer;
// Every time below is a multiple of this interval, so the expected step counts read as whole
// frames.
constexpr double kInterval = 1.0 / 60.0;

TEST(FramePacerTest, StepsFollowTheRealTimeElapsed) {
    struct Case {
        const char* name;
        std::vector<double> framesAt;  // in intervals since the start
        std::vector<int> steps;
    };
    // Expected steps are the whole intervals reached so far minus those already returned. In the
    // jitter case 1.4 gives 1 and leaves 0.4, 2.3 reaches 2, 3.9 reaches 3 and 4.1 reaches 4. For
    // the backward clock 2, 1, 3 the baseline stays at 2, so the last call owes one step, not two.
    const std::vector<Case> cases = {
        {"on time", {1, 2, 3, 4}, {1, 1, 1, 1}},
        {"one frame late catches up at once", {1, 2, 5, 6}, {1, 1, 3, 1}},
        {"a twice-as-fast display ticks every other frame", {0.5, 1, 1.5, 2, 2.5, 3}, {0, 1, 0, 1, 0, 1}},
        {"jitter carries the remainder", {1.4, 2.3, 3.9, 4.1}, {1, 1, 1, 1}},
        {"slightly early frames are not lost", {0.9, 2.1, 2.9, 4.05}, {0, 2, 0, 2}},
        {"a long stall is capped at ten", {1, 301, 302}, {1, 10, 1}},
        {"a clock stepping back adds nothing", {2, 1, 3}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(kInterval, 10);
        pacer.start(100.0);
        std::vector<int> steps;
        for (double at : c.framesAt) steps.push_back(pacer.stepsDue(100.0 + at * kInterval));
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(FramePacerTest, GameTimeStaysWithinOneFrameOfRealTimeUnderJitter) {
    std::mt19937 random(7);
    // The longest frame is 3 intervals, well under the cap of 10, so no call can drop time and the
    // skipped count must end at 0.
    std::uniform_real_distribution<double> frameLength(0.2 * kInterval, 3.0 * kInterval);
    FramePacer pacer(kInterval, 10);
    const double start = 5000.0;
    pacer.start(start);
    double now = start;
    long long steps = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        now += frameLength(random);
        steps += pacer.stepsDue(now);
        const double gameTime = steps * kInterval;
        // The small allowance absorbs rounding in the summed times; a real extra step would
        // overshoot by far more.
        ASSERT_LE(gameTime, now - start + 1e-9) << "never ahead of real time, frame " << frame;
        ASSERT_GT(gameTime, now - start - kInterval) << "never a frame behind, frame " << frame;
    }
    EXPECT_EQ(pacer.stepsTaken(), steps);
    EXPECT_EQ(pacer.stepsSkipped(), 0);
}

TEST(FramePacerTest, StallSkipsTimeAndCounts) {
    FramePacer pacer(kInterval, 10);
    pacer.start(0);
    EXPECT_EQ(pacer.stepsDue(2.0), 10);  // 120 intervals elapsed
    EXPECT_EQ(pacer.stepsSkipped(), 110);
    // The 110 skipped intervals are dropped rather than queued, otherwise this call would return
    // 10 again.
    EXPECT_EQ(pacer.stepsDue(2.0 + kInterval), 1) << "steady again after the stall";
}

TEST(FramePacerTest, WaitUntilTheNextStep) {
    FramePacer pacer(kInterval, 10);
    pacer.start(10.0);
    EXPECT_NEAR(pacer.secondsUntilNextStep(10.0), kInterval, 1e-12);
    EXPECT_NEAR(pacer.secondsUntilNextStep(10.0 + 0.25 * kInterval), 0.75 * kInterval, 1e-9);
    // At 1.5 intervals a step is already due, so the wait is 0. Asking does not consume it;
    // stepsDue below takes it and leaves half an interval.
    EXPECT_EQ(pacer.secondsUntilNextStep(10.0 + 1.5 * kInterval), 0.0);
    EXPECT_EQ(pacer.stepsDue(10.0 + 1.5 * kInterval), 1);
    EXPECT_NEAR(pacer.secondsUntilNextStep(10.0 + 1.5 * kInterval), 0.5 * kInterval, 1e-9);
}

TEST(FramePacerTest, FirstCallWithoutStartOnlyStartsTheClock) {
    FramePacer pacer(kInterval, 10);
    // The first time seen becomes the origin. Measured from zero, 1234 seconds would give a capped
    // burst of steps.
    EXPECT_EQ(pacer.stepsDue(1234.0), 0);
    EXPECT_EQ(pacer.stepsDue(1234.0 + 2 * kInterval), 2);
}

}  // namespace
