// Input: one-at-a-time touch listeners bound to nodes, and device keys.
#pragma once

#include <functional>

#include "tt/geometry.h"
#include "tt/ref.h"

namespace tt {

class Node;

// One finger, in design units with the origin at the lower left.
class Touch {
public:
    Touch(int id, Vec2 start) : id_(id), start_(start), previous_(start), current_(start) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return current_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    void moveTo(Vec2 p) {
        previous_ = current_;
        current_ = p;
    }

private:
    int id_;
    Vec2 start_, previous_, current_;
};

// Bound to a node with Node::addTouchListener. Touches are offered front-most
// node first (reverse drawing order). onTouchBegan returning true claims the
// touch: the listener then gets its moves and its end. A claiming listener
// with swallowing on keeps the touch from the listeners behind it.
class TouchListener : public Ref {
public:
    static Ptr<TouchListener> create() { return make<TouchListener>(); }
    std::function<bool(Touch&)> onTouchBegan;
    std::function<void(Touch&)> onTouchMoved;
    std::function<void(Touch&)> onTouchEnded;
    std::function<void(Touch&)> onTouchCancelled;
    // A wheel or touchpad at a point (design units), `delta` the way the
    // content should move; true takes it from the listeners behind.
    std::function<bool(Vec2 point, Vec2 delta)> onScroll;
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

private:
    bool swallow_ = false;
    bool enabled_ = true;
};

// Released device keys. The Back key is code 6, as on the phone; other keys keep
// their own codes.
enum class KeyCode : int { KEY_NONE = 0, KEY_BACK = 6 };

}  // namespace tt
