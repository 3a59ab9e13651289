// Actions: changes of a node over time, advanced by the node's frame steps.
//
// An action is started on a target, then stepped with each frame's dt. step()
// consumes time and returns what is left over once the action is done, so a
// sequence hands the remainder to its next action within the same frame and
// a delay of 0.3 s followed by a call-back calls at exactly 0.3 s.
#pragma once

#include <functional>
#include <vector>

#include "tt/geometry.h"
#include "tt/ref.h"

namespace tt {

class Node;
class ProgressTimer;

class Action : public Ref {
public:
    virtual void startWithTarget(Node* target);
    // Advances by dt seconds; returns the unused part of dt once done (>= 0),
    // or a negative value while still running.
    virtual double step(double dt) = 0;
    virtual bool isDone() const { return done_; }
    virtual float getDuration() const { return 0; }
    Node* getTarget() const { return target_; }
    // The node stopped it (stopAction, cleanup): a composite quits mid-step, so
    // nothing after a call-back that stopped it runs.
    virtual void stop() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // Engine internal: the frame the action was run in (it first steps on the next).
    unsigned long long runStamp = 0;

protected:
    Node* target_ = nullptr;  // the node owns its actions, so it outlives them
    bool done_ = false;
    bool stopped_ = false;
};

// An action with a duration; subclasses implement update(progress 0..1).
class ActionInterval : public Action {
public:
    explicit ActionInterval(float duration) : duration_(duration) {}
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    float getDuration() const override { return duration_; }
    virtual void update(float progress) = 0;

protected:
    float duration_;
    double elapsed_ = 0;
};

class ScaleTo : public ActionInterval {
public:
    static Ptr<ScaleTo> create(float duration, float scale);
    static Ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    float startX_ = 1, startY_ = 1, endX_, endY_;
};

class MoveTo : public ActionInterval {
public:
    static Ptr<MoveTo> create(float duration, const Vec2& position);
    MoveTo(float duration, Vec2 end) : ActionInterval(duration), end_(end) {}
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    Vec2 start_, end_;
};

class RotateBy : public ActionInterval {
public:
    static Ptr<RotateBy> create(float duration, float degrees);
    RotateBy(float duration, float degrees) : ActionInterval(duration), delta_(degrees) {}
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    float start_ = 0, delta_;
};

class FadeTo : public ActionInterval {
public:
    static Ptr<FadeTo> create(float duration, uint8_t opacity);
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    uint8_t start_ = 0, end_;
};

// Fade-in goes from the node's current opacity to 255, fade-out to 0.
class FadeIn : public FadeTo {
public:
    static Ptr<FadeIn> create(float duration);
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};
class FadeOut : public FadeTo {
public:
    static Ptr<FadeOut> create(float duration);
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

class DelayTime : public ActionInterval {
public:
    static Ptr<DelayTime> create(float duration);
    explicit DelayTime(float duration) : ActionInterval(duration) {}
    void update(float) override {}
};

// Percentage of a ProgressTimer target.
class ProgressFromTo : public ActionInterval {
public:
    static Ptr<ProgressFromTo> create(float duration, float from, float to);
    ProgressFromTo(float duration, float from, float to)
        : ActionInterval(duration), from_(from), to_(to) {}
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    float from_, to_;
    ProgressTimer* timer_ = nullptr;
};

// Calls a function once, taking no time.
class CallFunc : public Action {
public:
    static Ptr<CallFunc> create(std::function<void()> function);
    explicit CallFunc(std::function<void()> f) : function_(std::move(f)) {}
    double step(double dt) override;

private:
    std::function<void()> function_;
};

class Sequence : public Action {
public:
    static Ptr<Sequence> create(std::vector<Ptr<Action>> actions);
    template <typename... A>
    static Ptr<Sequence> create(const Ptr<A>&... actions) {
        return create(std::vector<Ptr<Action>>{Ptr<Action>(actions)...});
    }
    explicit Sequence(std::vector<Ptr<Action>> actions) : actions_(std::move(actions)) {}
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void stop() override;
    float getDuration() const override;

private:
    std::vector<Ptr<Action>> actions_;
    size_t current_ = 0;
};

// Runs its actions side by side, each stepped in the order given; done when all are.
class Spawn : public Action {
public:
    static Ptr<Spawn> create(std::vector<Ptr<Action>> actions);
    template <typename... A>
    static Ptr<Spawn> create(const Ptr<A>&... actions) {
        return create(std::vector<Ptr<Action>>{Ptr<Action>(actions)...});
    }
    explicit Spawn(std::vector<Ptr<Action>> actions) : actions_(std::move(actions)) {}
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void stop() override;
    float getDuration() const override;

private:
    std::vector<Ptr<Action>> actions_;
};

// Restarts its action whenever it ends, carrying the leftover time over; never done.
class RepeatForever : public Action {
public:
    static Ptr<RepeatForever> create(const Ptr<Action>& action);
    explicit RepeatForever(Ptr<Action> action) : inner_(std::move(action)) {}
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void stop() override;

private:
    Ptr<Action> inner_;
};

}  // namespace tt
