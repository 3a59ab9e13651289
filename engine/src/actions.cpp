// Actions. step() consumes time and hands back what is left once done, so a
// sequence starts its next action within the same frame with the remainder.
#include "tt/actions.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "tt/limits.h"
#include "tt/node.h"
#include "tt/widgets.h"

namespace tt {

namespace {
using detail::kTimeEpsilon;
// A repeat of a zero-length action runs it once a frame, never in a tight loop.
constexpr int kMaxRepeatsPerStep = limits::kRepeatsPerStep;
}  // namespace

// Clears both flags so that one action object can run again; RepeatForever relies on this to
// restart its inner action.
void Action::startWithTarget(Node* target) {
    target_ = target;
    done_ = false;
    stopped_ = false;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

double ActionInterval::step(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    // The epsilon keeps rounding in the summed frame times from costing one extra frame.
    if (duration_ <= 0 || elapsed_ + kTimeEpsilon >= duration_) {
        update(1.0f);
        done_ = true;
        // Within the epsilon, elapsed can still be just under the duration; a negative result
        // would read as unfinished, so it is held at 0.
        return duration_ <= 0 ? dt : std::max(0.0, elapsed_ - duration_);
    }
    update(static_cast<float>(elapsed_ / duration_));
    return -1;
}

// --- Property actions -----------------------------------------------------------------

Ptr<ScaleTo> ScaleTo::create(float duration, float scale) {
    return make<ScaleTo>(duration, scale, scale);
}
Ptr<ScaleTo> ScaleTo::create(float duration, float scaleX, float scaleY) {
    return make<ScaleTo>(duration, scaleX, scaleY);
}
// The start is read here and not in create(), so in a sequence the scaling sets out from what the
// earlier actions left.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    // Straight to the factors: a button's remembered scale is not touched.
    if (t >= 1)
        target_->setScale(endX_, endY_);
    else
        target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

Ptr<MoveTo> MoveTo::create(float duration, const Vec2& position) {
    return make<MoveTo>(duration, position);
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void MoveTo::update(float t) {
    if (t >= 1)
        target_->setPosition(end_);
    else
        target_->setPosition(start_ + (end_ - start_) * t);
}

Ptr<RotateBy> RotateBy::create(float duration, float degrees) {
    return make<RotateBy>(duration, degrees);
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}
// Relative to the angle found at the start, so under RepeatForever each round turns on from where
// the last one stopped.
void RotateBy::update(float t) { target_->setRotation(start_ + delta_ * t); }

Ptr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    return make<FadeTo>(duration, opacity);
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}
// Worked in floats, since opacity can go down as well as up, then rounded to the nearest step:
// from 255 to 0 at t = 0.5 gives 127.5, stored as 128.
void FadeTo::update(float t) {
    float value = start_ + (static_cast<float>(end_) - start_) * std::min(1.0f, t);
    target_->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))));
}

Ptr<FadeIn> FadeIn::create(float duration) { return make<FadeIn>(duration); }
Ptr<FadeOut> FadeOut::create(float duration) { return make<FadeOut>(duration); }
Ptr<DelayTime> DelayTime::create(float duration) { return make<DelayTime>(duration); }

Ptr<ProgressFromTo> ProgressFromTo::create(float duration, float from, float to) {
    return make<ProgressFromTo>(duration, from, to);
}
void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<ProgressTimer*>(target);
}
void ProgressFromTo::update(float t) {
    if (timer_) timer_->setPercentage(t >= 1 ? to_ : from_ + (to_ - from_) * t);
}

// --- Instant and composite actions ---------------------------------------------------------

Ptr<CallFunc> CallFunc::create(std::function<void()> function) {
    return make<CallFunc>(std::move(function));
}
double CallFunc::step(double dt) {
    if (done_) return dt;
    // Set before the call, so a function that leads back into this step does not run a second
    // time.
    done_ = true;
    if (function_) {
        Ptr<CallFunc> keepAlive(this);  // the call may stop and drop this action
        function_();
    }
    return dt;
}

Ptr<Sequence> Sequence::create(std::vector<Ptr<Action>> actions) {
    // Nulls are dropped here because step(), stop() and getDuration() use the entries unchecked.
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return make<Sequence>(std::move(actions));
}
void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    current_ = 0;
    // The others start when their turn comes, so that they read the target's state at that moment.
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}
// Runs as many actions as dt covers. With dt 0.05 and a delay that has 0.02 left, the next action
// starts at once and is stepped by 0.03. An empty sequence finishes straight away and returns dt.
double Sequence::step(double dt) {
    if (done_) return dt;
    Ptr<Sequence> keepAlive(this);
    while (current_ < actions_.size()) {
        Ptr<Action> action = actions_[current_];
        double left = action->step(dt);
        if (stopped_) return -1;  // a call-back stopped us: nothing after it runs
        if (left < 0) return -1;
        dt = left;
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
    done_ = true;
    return dt;
}
// Passed down to the children, so a composite nested in this one sees its own stopped_ flag and
// ends its loop too.
void Sequence::stop() {
    Action::stop();
    for (auto& a : actions_) a->stop();
}
float Sequence::getDuration() const {
    float total = 0;
    for (auto& a : actions_) total += a->getDuration();
    return total;
}

Ptr<Spawn> Spawn::create(std::vector<Ptr<Action>> actions) {
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return make<Spawn>(std::move(actions));
}
void Spawn::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    for (auto& a : actions_) a->startWithTarget(target);
}
double Spawn::step(double dt) {
    if (done_) return dt;
    Ptr<Spawn> keepAlive(this);
    bool allDone = true;
    // With dt 0.1, tracks that need 0.03 and 0.08 more leave 0.07 and 0.02; the spawn hands on
    // 0.02.
    double leftover = dt;
    for (auto& a : actions_) {
        if (a->isDone()) continue;
        Ptr<Action> action = a;
        double left = action->step(dt);
        if (stopped_) return -1;
        if (left < 0)
            allDone = false;
        else
            leftover = std::min(leftover, left);  // the longest track finishes last
    }
    if (!allDone) return -1;
    done_ = true;
    return leftover;
}
void Spawn::stop() {
    Action::stop();
    for (auto& a : actions_) a->stop();
}
float Spawn::getDuration() const {
    float longest = 0;
    for (auto& a : actions_) longest = std::max(longest, a->getDuration());
    return longest;
}

Ptr<RepeatForever> RepeatForever::create(const Ptr<Action>& action) {
    return make<RepeatForever>(action);
}
void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}
void RepeatForever::stop() {
    Action::stop();
    if (inner_) inner_->stop();
}
// Reports -1 whatever happens, so it has no end of its own and an action placed after it in a
// sequence is not reached. Time left over from one round goes into the next, up to
// kMaxRepeatsPerStep rounds a frame.
double RepeatForever::step(double dt) {
    if (!inner_) return -1;
    Ptr<RepeatForever> keepAlive(this);
    double left = inner_->step(dt);
    for (int repeats = 0; left >= 0 && !stopped_ && repeats < kMaxRepeatsPerStep; ++repeats) {
        // Restarted before the checks below, so the inner action is ready for the next frame even
        // when the loop breaks here.
        inner_->startWithTarget(target_);
        // Without a duration, the leftover would never shrink: once a frame.
        if (inner_->getDuration() <= 0 || left <= kTimeEpsilon) break;
        left = inner_->step(left);
    }
    return -1;
}

}  // namespace tt
