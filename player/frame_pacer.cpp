#include "player/frame_pacer.h"

#include <cmath>

namespace player {

FramePacer::FramePacer(double interval, int maxStepsPerFrame)
    : interval_(interval > 0 ? interval : 1.0 / 60.0),
      maxSteps_(maxStepsPerFrame > 0 ? maxStepsPerFrame : 1) {}

void FramePacer::start(double now) {
    last_ = now;
    pending_ = 0;
    started_ = true;
}

void FramePacer::setInterval(double interval) {
    if (interval > 0) interval_ = interval;
}

int FramePacer::stepsDue(double now) {
    if (!started_) {
        start(now);
        return 0;
    }
    if (now <= last_) return 0;  // a clock that steps back adds nothing, and loses nothing
    pending_ += now - last_;
    last_ = now;
    // A tiny tolerance keeps 1/60 s of real time, measured in binary fractions,
    // from coming out as 0.9999999 of a step.
    double whole = std::floor(pending_ / interval_ + 1e-6);
    if (whole <= 0) return 0;
    pending_ = std::fmax(0.0, pending_ - whole * interval_);
    int steps = static_cast<int>(std::fmin(whole, 1e9));
    if (steps > maxSteps_) {
        skipped_ += steps - maxSteps_;
        steps = maxSteps_;
    }
    steps_ += steps;
    return steps;
}

double FramePacer::secondsUntilNextStep(double now) const {
    if (!started_) return 0;
    double elapsed = pending_ + (now > last_ ? now - last_ : 0);
    return elapsed >= interval_ ? 0 : interval_ - elapsed;
}

}  // namespace player
