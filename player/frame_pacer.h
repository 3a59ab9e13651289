// Real time to engine frames. The engine's clock moves in whole frame
// intervals; a real-time loop asks how many intervals have elapsed since it
// last looked and runs that many ticks, so a frame that is drawn late neither
// slows the game's timings down nor (with the remainder carried over) makes
// them early. After a long stall (a window being dragged, a debugger) the
// steps are capped: the game skips that time instead of racing through it.
#pragma once

namespace player {

class FramePacer {
public:
    explicit FramePacer(double interval = 1.0 / 60.0, int maxStepsPerFrame = 10);

    void start(double now);
    // Whole intervals elapsed since the last call (at most the cap); the part of
    // an interval left over counts towards the next call.
    int stepsDue(double now);
    // Real seconds until the next interval is complete (0 when one already is).
    double secondsUntilNextStep(double now) const;

    void setInterval(double interval);
    double interval() const { return interval_; }
    long long stepsTaken() const { return steps_; }
    long long stepsSkipped() const { return skipped_; }

private:
    double interval_;
    int maxSteps_;
    double last_ = 0;
    double pending_ = 0;  // real seconds not yet turned into steps
    bool started_ = false;
    long long steps_ = 0;
    long long skipped_ = 0;
};

}  // namespace player
