// The scene tree: Node, Scene, Layer, LayerColor, Sprite and Label.
//
// Ownership: a node holds its children, actions and timers. Stepping keeps the
// node alive (a call-back may remove it from the tree) and never lets the
// vectors being walked reallocate: timers scheduled while timers run wait in
// pendingTimers_, stopped actions are blanked and swept after the walk.
#include "tt/node.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "tt/actions.h"
#include "tt/limits.h"
#include "tt/director.h"
#include "tt/input.h"
#include "tt/json.h"
#include "tt/renderer.h"
#include "tt/services.h"
#include "tt/widgets.h"

namespace tt {

namespace detail {
// One clock for the whole tree: runAction() and schedule() stamp new work from it, and
// updateActionsAndTimers() checks the stamps to hold that work back during the frame it began in.
FrameClock& frameClock() {
    static FrameClock clock;
    return clock;
}
}  // namespace detail

namespace {

using detail::kTimeEpsilon;
using detail::multiplyOpacity;
constexpr int kMaxTimerCallsPerStep = limits::kTimerCallsPerStep;

Transform translation(float x, float y) {
    Transform t;
    t.tx = x;
    t.ty = y;
    return t;
}

// Exact values for the quarter turns the game uses (270 must not leave -4e-8 behind).
void rotationCosSin(float degrees, float& c, float& s) {
    // fmod keeps the sign, so negative turns are lifted into the 0 to 360 range first: -90 becomes
    // 270 and 450 becomes 90, and both reach an exact branch below.
    float turn = std::fmod(degrees, 360.0f);
    if (turn < 0) turn += 360.0f;
    if (turn == 0) { c = 1; s = 0; return; }
    if (turn == 90) { c = 0; s = 1; return; }
    if (turn == 180) { c = -1; s = 0; return; }
    if (turn == 270) { c = 0; s = -1; return; }
    double rad = static_cast<double>(degrees) * M_PI / 180.0;
    c = static_cast<float>(std::cos(rad));
    s = static_cast<float>(std::sin(rad));
}

}  // namespace

// --- Node ----------------------------------------------------------------------

Ptr<Node> Node::create() {
    Ptr<Node> node = make<Node>();
    node->init();
    return node;
}

Node::Node() = default;

Node::~Node() {
    for (auto& action : actions_)
        if (action) action->stop();
    // A child may outlive this node if someone else holds it. parent_ is a plain pointer, so it is
    // cleared here, or a later walk up the tree would read freed memory.
    for (auto& child : children_) child->parent_ = nullptr;
}

// Keeps the z order the child already has, whether from setLocalZOrder() or from an earlier
// parent.
void Node::addChild(const Ptr<Node>& child) {
    if (child) addChild(child, child->zOrder_);
}

void Node::addChild(const Ptr<Node>& child, int localZOrder) {
    if (!child) return;
    // The walk starts at this node, so adding a node to itself is refused as well as adding one of
    // its ancestors.
    for (Node* p = this; p; p = p->parent_)
        if (p == child.get()) return;  // would make a cycle
    Ptr<Node> keep = child;
    if (child->parent_) {
        // Already a child here, so only its order changes: it keeps its arrival number and gets
        // neither onExit() nor onEnter().
        if (child->parent_ == this) {
            child->setLocalZOrder(localZOrder);
            return;
        }
        // Passing false lets actions and timers survive a move between parents. A running child
        // still gets onExit() here, and onEnter() below if the new parent is running.
        child->parent_->removeChild(child.get(), false);
    }
    child->parent_ = this;
    child->zOrder_ = localZOrder;
    // The arrival number settles ties in z order. Children added with z 0, 0 and -1 sort as third,
    // first, second.
    child->arrival_ = nextArrival_++;
    children_.push_back(child);
    childrenDirty_ = true;
    // Comes last so that onEnter() finds the parent, the z order and the list entry already in
    // place.
    if (running_ && !child->running_) child->onEnter();
}

void Node::addChild(const Ptr<Node>& child, int localZOrder, int tag) {
    if (!child) return;
    // Set before the add, because the add may run onEnter(), which may want the tag.
    child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(const Ptr<Node>& child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, localZOrder);
}

// The child hears onExit() and is cleaned up while parent_ still points here, and only then is
// unlinked. With cleanupChild false its actions and timers stay, ready for another parent.
void Node::removeChild(Node* child, bool cleanupChild) {
    if (!child || child->parent_ != this) return;
    // children_ may hold the last reference; this one keeps the child usable through the
    // call-backs and the erase.
    Ptr<Node> keep(child);
    if (child->running_) child->onExit();
    if (cleanupChild) child->cleanup();
    // onExit may run game code that changed the children; look again.
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const Ptr<Node>& c) { return c.get() == child; });
    // If onExit() already took the child out, parent_ is left alone, since it may name a new
    // parent by now.
    if (it != children_.end()) {
        child->parent_ = nullptr;
        children_.erase(it);
    }
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this, true);
}

void Node::removeAllChildren() {
    std::vector<Ptr<Node>> old;
    // Emptying the list first means that onExit() code sees no children here, and that new ones it
    // adds land in the fresh list and stay.
    old.swap(children_);
    for (auto& child : old) {
        if (child->running_) child->onExit();
        child->cleanup();
        child->parent_ = nullptr;
    }
}

// Hands out the live list, in drawing order. Adding or removing children changes it under the
// caller, so code that does so while looping needs a copy.
const std::vector<Ptr<Node>>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

// Sorting waits until someone needs the order, so adding many children costs one sort. std::sort
// may swap equal items; the arrival number is what keeps children of equal z in the order they
// were added.
void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(), [](const Ptr<Node>& a, const Ptr<Node>& b) {
        if (a->zOrder_ != b->zOrder_) return a->zOrder_ < b->zOrder_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

// Looks at direct children only and doesn't sort first. If several share the tag, the first in the
// list's present order wins.
Node* Node::getChildByTag(int tag) const {
    for (auto& child : children_)
        if (child->tag_ == tag) return child.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& child : children_)
        if (child->name_ == name) return child.get();
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (zOrder_ == z) return;
    zOrder_ = z;
    if (parent_) parent_->childrenDirty_ = true;
}

// --- Geometry --------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    // A position that is not a number would hide the node and everything under it for good.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    position_ = position;
}
void Node::setContentSize(const Size& size) { contentSize_ = size; }
void Node::setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }
void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
void Node::setScale(float scale) { scaleX_ = scaleY_ = scale; }
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}
void Node::setScaleX(float sx) { scaleX_ = sx; }
void Node::setScaleY(float sy) { scaleY_ = sy; }
void Node::setRotation(float degreesClockwise) { rotation_ = degreesClockwise; }

Transform Node::nodeToParentTransform() const {
    float c, s;
    rotationCosSin(rotation_, c, s);
    Transform t;
    // Clockwise in a y-up space: (1,0) turns towards (0,-1).
    t.a = c * scaleX_;
    t.b = -s * scaleX_;
    t.c = s * scaleY_;
    t.d = c * scaleY_;
    // The pivot is the anchor in node units: anchor (0.5, 0.5) on a 100 by 40 node gives (50, 20).
    Vec2 pivot(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
    // With the anchor ignored, position_ means the lower left corner of the unscaled, unturned
    // node, yet scaling and turning still happen about the pivot.
    Vec2 pos = ignoreAnchor_ ? position_ + pivot : position_;
    // Chosen so that the pivot lands exactly on pos. With pivot (50, 20), scale 2, no turn and pos
    // (200, 100), the offset is (100, 60), and the pivot maps to 100 + 2 * 50 = 200 and 60 + 2 *
    // 20 = 100.
    t.tx = pos.x - (t.a * pivot.x + t.c * pivot.y);
    t.ty = pos.y - (t.b * pivot.x + t.d * pivot.y);
    return t;
}

// Applies the node's own transform first and then each ancestor's, going outwards. Nothing is
// cached, so a changed position or scale anywhere above shows at once, at the cost of a walk to
// the root per call.
Transform Node::nodeToWorldTransform() const {
    Transform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->nodeToParentTransform());
    return t;
}

// The box is in the parent's space, unlike the one in dumpCommonFields(), which is in world space.
Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return nodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

// --- Look ------------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) { opacity_ = opacity; }

// Climbs only while the parent cascades: the first parent that doesn't ends the walk, and whatever
// opacity lies above it has no effect. visit() reaches the same rule from the top down.
uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_)
        return multiplyOpacity(opacity_, parent_->getDisplayedOpacity());
    return opacity_;
}

// --- Actions and timers --------------------------------------------------------------

Action* Node::runAction(const Ptr<Action>& action) {
    if (!action) return nullptr;
    action->startWithTarget(this);
    // The stamp makes updateActionsAndTimers() pass the action over for the frame it was started
    // in, so it doesn't receive a dt that began before it did.
    action->runStamp = detail::frameClock().stampNow();
    actions_.push_back(action);
    // The list owns the action. The plain pointer is for calls such as stopAction() and holds no
    // reference of its own.
    return action.get();
}

void Node::stopAllActions() {
    for (auto& action : actions_) {
        if (!action) continue;
        action->stop();
        // While the actions are being stepped a slot is emptied, not erased, so the indexes of the
        // running loop stay right; the sweep after the loop drops it.
        if (steppingActions_) action.reset();
    }
    if (!steppingActions_) actions_.clear();
}

void Node::stopAction(Action* action) {
    if (!action) return;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i].get() != action) continue;
        action->stop();
        if (steppingActions_)
            actions_[i].reset();
        else
            actions_.erase(actions_.begin() + static_cast<long>(i));
        return;
    }
}

// Emptied slots and actions that are stopped or done may still be in the list until the next
// sweep, so the list's size would count too many.
int Node::getNumberOfRunningActions() const {
    int n = 0;
    for (auto& action : actions_)
        if (action && !action->isStopped() && !action->isDone()) ++n;
    return n;
}

// A key names one live timer per node, and scheduling it again replaces the old timer and starts
// its elapsed time from zero. An interval of zero or less means a call on every step.
void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    if (!callback) return;
    Timer timer{key, std::move(callback), interval, 0.0, false, detail::frameClock().stampNow()};
    // The timer being replaced may be the one whose call-back is running now. Overwriting it would
    // destroy that function in mid-call, so the old one is only marked and the new one waits.
    if (steppingTimers_) {
        for (auto& t : timers_)
            if (t.key == key) t.removed = true;
        for (auto& t : pendingTimers_)
            if (t.key == key) t.removed = true;
        pendingTimers_.push_back(std::move(timer));
        return;
    }
    for (auto& t : timers_) {
        if (t.key == key && !t.removed) {
            // Replaces in place, so the timer keeps its turn among the node's other timers.
            t = std::move(timer);
            return;
        }
    }
    timers_.push_back(std::move(timer));
}

// Marks first and erases only when no timer is running, since erasing would shift the timers under
// the loop. Marked pending timers are dropped when the step merges them.
void Node::unschedule(const std::string& key) {
    for (auto& t : timers_)
        if (t.key == key) t.removed = true;
    for (auto& t : pendingTimers_)
        if (t.key == key) t.removed = true;
    if (!steppingTimers_)
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [](const Timer& t) { return t.removed; }),
                      timers_.end());
}

void Node::unscheduleAll() {
    for (auto& t : timers_) t.removed = true;
    // This list can be emptied even during a step: the loop that makes the call-backs walks
    // timers_ only.
    pendingTimers_.clear();
    if (!steppingTimers_) timers_.clear();
}

// Pending timers count too, so a call-back that has just scheduled a key sees it as scheduled.
bool Node::isScheduled(const std::string& key) const {
    for (auto& t : timers_)
        if (t.key == key && !t.removed) return true;
    for (auto& t : pendingTimers_)
        if (t.key == key && !t.removed) return true;
    return false;
}

// Goes down the whole subtree, so a removed branch leaves no action or timer behind on its
// descendants.
void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    for (auto& child : children_) child->cleanup();
}

// Runs the timers first and then the actions, and returns whether any call-back or action step
// took place.
bool Node::updateActionsAndTimers(float dt) {
    if (steppingTimers_ || steppingActions_) return false;  // re-entered from a call-back
    bool worked = false;
    // A call-back may remove this node from the tree; keep it alive until we return.
    Ptr<Node> keepAlive(referenceCount() > 0 ? this : nullptr);
    const detail::FrameClock& clock = detail::frameClock();
    const bool wasRunning = running_;
    // True only if the node was running at the start and a call-back took it out; the rest of its
    // timers and actions are then skipped. A node stepped outside a running scene isn't cut short.
    auto stoppedRunning = [&] { return wasRunning && !running_; };

    if (!timers_.empty()) {
        steppingTimers_ = true;
        for (size_t i = 0; i < timers_.size() && !stoppedRunning(); ++i) {
            Timer& timer = timers_[i];  // stable: nothing is added to timers_ while stepping
            if (timer.removed || clock.startedThisFrame(timer.stamp)) continue;
            // A timer without an interval gets the real dt, while the loop below hands each call
            // the interval itself.
            if (timer.interval <= 0) {
                worked = true;
                timer.callback(dt);
                continue;
            }
            timer.elapsed += dt;
            // Catches up on a long step: with interval 0.5 and dt 1.25 there are two calls, and
            // 0.25 is carried over. Past the cap, the unspent time also stays in elapsed for later
            // steps. A call-back can end the loop by unscheduling its own timer.
            for (int calls = 0; calls < kMaxTimerCallsPerStep && !timer.removed &&
                                timer.elapsed + kTimeEpsilon >= timer.interval && !stoppedRunning();
                 ++calls) {
                // The epsilon lets a timer fire slightly early, which could leave a tiny negative
                // remainder; it is held at zero.
                timer.elapsed = std::max(0.0, timer.elapsed - timer.interval);
                worked = true;
                timer.callback(timer.interval);
            }
        }
        steppingTimers_ = false;
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [](const Timer& t) { return t.removed; }),
                      timers_.end());
        // Moved over only now, when no reference into timers_ is held, as the push may reallocate
        // the list.
        for (auto& t : pendingTimers_)
            if (!t.removed) timers_.push_back(std::move(t));
        pendingTimers_.clear();
    }

    if (!actions_.empty() && !stoppedRunning()) {
        steppingActions_ = true;
        const size_t count = actions_.size();  // actions run from here start next frame
        for (size_t i = 0; i < count && i < actions_.size() && !stoppedRunning(); ++i) {
            // The counted copy keeps the action alive while it steps, even if its own call-back
            // stops it and empties the slot. It also doesn't depend on the list's storage, which
            // runAction() may reallocate.
            Ptr<Action> action = actions_[i];
            if (!action || action->isStopped() || clock.startedThisFrame(action->runStamp)) continue;
            worked = true;
            double left = action->step(dt);
            // A result of zero or more counts as finished. The slot is compared again because a
            // call-back may have emptied it during the step.
            if ((left >= 0 || action->isDone()) && i < actions_.size() && actions_[i] == action)
                actions_[i].reset();
        }
        steppingActions_ = false;
        actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                      [](const Ptr<Action>& a) { return !a || a->isStopped(); }),
                       actions_.end());
    }
    return worked;
}

// --- Running state ---------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are entered, so a child added by one of their call-backs is entered
    // by addChild() itself.
    running_ = true;
    // An onEnter() may change children_, so a copy is walked; the test below skips children that
    // have left or were already entered.
    std::vector<Ptr<Node>> snapshot = children_;
    for (auto& child : snapshot)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
    // Cleared first, so that a child added by an onExit() call-back isn't entered into a node that
    // is leaving.
    running_ = false;
    std::vector<Ptr<Node>> snapshot = children_;
    for (auto& child : snapshot)
        if (child->parent_ == this && child->running_) child->onExit();
}

void Node::onKeyReleased(KeyCode) {}

// Works on a copy, as a picture that arrives is reported to its parent, which may rearrange its
// children. Descendants look before the node itself does.
void Node::lookForArrivals() {
    std::vector<Ptr<Node>> snapshot = children_;
    for (auto& child : snapshot) child->lookForArrivals();
    lookAgainIfMissing();
}

void Node::addTouchListener(const Ptr<TouchListener>& listener) {
    if (listener) touchListeners_.push_back(listener);
}

// --- Drawing and dump --------------------------------------------------------------------

void Node::visit(Renderer& renderer, const Transform& parent, uint8_t parentOpacity) {
    if (!visible_) return;
    Transform world = nodeToParentTransform().then(parent);
    uint8_t shown = multiplyOpacity(opacity_, parentOpacity);
    // A node that doesn't cascade passes on full opacity. A node at opacity 0 is still walked,
    // because its children may be visible; only visible_ cuts off a whole branch.
    uint8_t passed = cascadeOpacity_ ? shown : 255;
    sortChildrenIfNeeded();
    size_t i = 0;
    // Children with negative z are drawn before the node and so lie behind it; z 0 and up lie in
    // front. The split relies on the sort just above.
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i)
        children_[i]->visit(renderer, world, passed);
    draw(renderer, world, shown);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world, passed);
}

void Node::draw(Renderer&, const Transform&, uint8_t) {}

// Writes fields into an object the caller has already opened and leaves it open, so subclasses can
// add their own, as Label does. A null or empty image writes null for both image and found, which
// sets "uses no picture" apart from "picture missing".
void Node::dumpCommonFields(JsonWriter& out, const std::string* image, bool found,
                            const std::string& foundPath) const {
    out.key("class");
    out.value(className());
    out.key("name");
    out.value(name_);
    out.key("tag");
    out.value(tag_);
    out.key("image");
    if (image && !image->empty())
        out.value(*image);
    else
        out.null();
    out.key("found");
    if (image && !image->empty())
        out.value(found);
    else
        out.null();
    out.key("path");
    if (!foundPath.empty())
        out.value(FileUtils::instance().relativeToRoot(foundPath));
    else
        out.null();
    out.key("color");
    out.beginArray();
    out.value(static_cast<int>(color_.r));
    out.value(static_cast<int>(color_.g));
    out.value(static_cast<int>(color_.b));
    out.endArray();
    out.key("opacity");
    // The node's own value, without what its parents take away; getDisplayedOpacity() gives the
    // combined one.
    out.value(static_cast<int>(opacity_));
    out.key("visible");
    out.value(visible_);
    out.key("scale");
    out.beginArray();
    out.value(static_cast<double>(scaleX_));
    out.value(static_cast<double>(scaleY_));
    out.endArray();
    out.key("rotation");
    out.value(static_cast<double>(rotation_));
    Rect box = nodeToWorldTransform().applyToRect(
        Rect(0, 0, contentSize_.width, contentSize_.height));
    out.key("bbox");
    out.beginObject();
    out.key("x");
    out.value(static_cast<double>(box.origin.x));
    out.key("y");
    out.value(static_cast<double>(box.origin.y));
    out.key("w");
    out.value(static_cast<double>(box.size.width));
    out.key("h");
    out.value(static_cast<double>(box.size.height));
    out.endObject();
}

void Node::dumpFields(JsonWriter& out) const { dumpCommonFields(out, nullptr, false); }

// --- Scene and layers ----------------------------------------------------------------------

Ptr<Scene> Scene::create() {
    Ptr<Scene> scene = make<Scene>();
    scene->init();
    return scene;
}

// Ignoring a centred anchor puts the unscaled scene's lower left corner at its position while it
// still scales and turns about its middle. Layer does the same.
Scene::Scene() {
    ignoreAnchor_ = true;
    anchor_ = Vec2(0.5f, 0.5f);
    contentSize_ = Director::getInstance()->getWinSize();
}

// Takes the first Layer in drawing order, subclasses included, then the first child of any kind,
// and "Scene" only when there are no children.
std::string Scene::layerClassName() const {
    sortChildrenIfNeeded();
    for (auto& child : children_)
        if (dynamic_cast<const Layer*>(child.get())) return child->className();
    if (!children_.empty()) return children_.front()->className();
    return "Scene";
}

Ptr<Layer> Layer::create() {
    Ptr<Layer> layer = make<Layer>();
    layer->init();
    return layer;
}

Layer::Layer() {
    ignoreAnchor_ = true;
    anchor_ = Vec2(0.5f, 0.5f);
    cascadeOpacity_ = true;
    contentSize_ = Director::getInstance()->getWinSize();
}

bool Layer::init() {
    if (!Node::init()) return false;
    contentSize_ = Director::getInstance()->getWinSize();
    return true;
}

Ptr<LayerColor> LayerColor::create(const Color4B& color) {
    Ptr<LayerColor> layer = make<LayerColor>();
    layer->initWithColor(color);
    return layer;
}

Ptr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
    Ptr<LayerColor> layer = make<LayerColor>();
    layer->initWithColor(color, width, height);
    return layer;
}

// Its opacity is its fill's alpha, so it must not dim what it holds: a fully
// transparent colour layer is a common container for visible children.
LayerColor::LayerColor() { cascadeOpacity_ = false; }

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    // The qualified call stays in this class, even if a subclass overrides the longer form.
    return LayerColor::initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    color_ = Color3B(color.r, color.g, color.b);
    // The alpha is kept as the node's opacity, so a later setOpacity() changes the fill's alpha.
    opacity_ = color.a;
    contentSize_ = Size(width, height);
    return true;
}

void LayerColor::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    if (opacity == 0) return;
    renderer.drawQuad(nullptr, world, contentSize_, Color4B(color_.r, color_.g, color_.b, opacity));
}

// --- Sprite ------------------------------------------------------------------------------------

Ptr<Sprite> Sprite::create(const std::string& file) {
    Ptr<Sprite> sprite = make<Sprite>();
    sprite->initWithFile(file);
    return sprite;
}

Ptr<Sprite> Sprite::create() {
    Ptr<Sprite> sprite = make<Sprite>();
    sprite->init();
    return sprite;
}

Sprite::Sprite() { anchor_ = Vec2(0.5f, 0.5f); }

// A missing picture isn't a failure: the sprite becomes 0 by 0, keeps the name for another try and
// still returns true. Any size set earlier is replaced by the picture's own.
bool Sprite::initWithFile(const std::string& file) {
    file_ = file;
    // Read before the lookup, so that a file arriving after this point makes the count differ and
    // causes another try.
    lookedUpAt_ = FileUtils::instance().arrivals();
    path_.clear();
    texture_ = file.empty() ? nullptr : TextureCache::instance().image(file, &path_);
    contentSize_ = texture_ ? Size(static_cast<float>(texture_->width()),
                                   static_cast<float>(texture_->height()))
                            : Size(0, 0);
    return true;
}

void Sprite::setTexture(const std::string& file) { initWithFile(file); }

// draw() comes here every time, so a missing picture must be cheap: it is looked up again only
// after the arrivals count has changed, and once per change.
void Sprite::lookAgainIfMissing() {
    if (texture_ || file_.empty() || lookedUpAt_ == FileUtils::instance().arrivals()) return;
    initWithFile(file_);
    if (!texture_) return;
    Director::getInstance()->setNeedsDrawing();
    // The sprite's size has just gone from nothing to the picture's, and the parent may have to
    // lay it out again.
    if (parent_) parent_->childPictureArrived(this);
}

void Sprite::onEnter() {
    Node::onEnter();
    lookAgainIfMissing();  // files may have arrived while it was out of the scene
}

void Sprite::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    lookAgainIfMissing();
    if (!texture_ || opacity == 0) return;
    renderer.drawQuad(texture_.get(), world, contentSize_,
                      Color4B(color_.r, color_.g, color_.b, opacity));
}

void Sprite::dumpFields(JsonWriter& out) const { dumpCommonFields(out, &file_, isFound(), path_); }

// --- Label ---------------------------------------------------------------------------------------

Ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions, TextHAlignment h,
                                TextVAlignment v) {
    Ptr<Label> label = make<Label>();
    label->init();
    label->text_ = text;
    label->font_ = fontFile;
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlign_ = h;
    label->vAlign_ = v;
    label->rasterise();
    return label;
}

Label::Label() { anchor_ = Vec2(0.5f, 0.5f); }

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rasterise();
}

// Without an outline the colour is applied as a tint in draw(), so no new texture is needed. Alpha
// is applied there in both cases, so a change of alpha alone never redraws the text.
void Label::setTextColor(const Color4B& color) {
    const bool changed = color.r != color_.r || color.g != color_.g || color.b != color_.b;
    color_ = Color3B(color.r, color.g, color.b);
    textAlpha_ = color.a;
    // An outlined text carries its fill colour: tinting would darken the ring too.
    if (outline_ > 0 && changed) rasterise();
}

void Label::setColor(const Color3B& color) { setTextColor(Color4B(color.r, color.g, color.b, textAlpha_)); }

void Label::setOutline(int width, const Color4B& color) {
    // Clamped before the comparison, so asking for 100 when the width is already 64, in the same
    // colour, does no work.
    width = std::max(0, std::min(width, 64));
    if (width == outline_ && color == outlineColor_) return;
    outline_ = width;
    outlineColor_ = color;
    rasterise();
}

namespace {
struct TextScript {
    std::string script;
    TextDirection direction = TextDirection::LeftToRight;
};
TextScript& textScriptState() {
    static TextScript state;
    return state;
}
}  // namespace

// One setting shared by all labels. Existing labels keep the script they were drawn with until
// something makes them rasterise again.
void Label::setTextScript(const std::string& script, TextDirection direction) {
    textScriptState() = TextScript{script, direction};
}
const std::string& Label::textScript() { return textScriptState().script; }
TextDirection Label::textDirection() { return textScriptState().direction; }

// Drops the old texture first, so without a device, text or usable font the label draws nothing.
// It copies the shared script and direction, so that dumpFields() reports what this label was
// really made with.
void Label::rasterise() {
    texture_.reset();
    script_ = textScript();
    direction_ = textDirection();
    lookedUpAt_ = FileUtils::instance().arrivals();
    RenderDevice* device = Director::getInstance()->getRenderDevice();
    if (device && !text_.empty()) {
        std::string path = font_.empty() ? std::string() : FileUtils::instance().fullPathForFilename(font_);
        if (path.empty()) {
            // The font's name is part of the key, so each missing font is reported once, however
            // many labels use it.
            warnOnce("font:" + font_, "missing font \"" + font_ + "\"");
        } else {
            int wrap = dimensions_.width > 0 ? static_cast<int>(dimensions_.width) : 0;
            TextStyle style;
            style.script = script_;
            style.direction = direction_;
            style.outline = outline_;
            style.outlineColor = outlineColor_;
            // Fully opaque on purpose: draw() applies textAlpha_, and putting it in here too would
            // fade the text twice.
            style.fill = Color4B(color_.r, color_.g, color_.b, 255);
            texture_ = device->renderText(path, fontSize_, text_, wrap, style);
            if (!texture_) {
                // A damaged overlay font gives way to the pack's own.
                const auto all = FileUtils::instance().allPathsForFilename(font_);
                for (size_t i = 1; i < all.size() && !texture_; ++i)
                    texture_ = device->renderText(all[i], fontSize_, text_, wrap, style);
            }
        }
    }
    float w = texture_ ? static_cast<float>(texture_->width()) : 0;
    float h = texture_ ? static_cast<float>(texture_->height()) : 0;
    // Each given dimension overrides the texture's, axis by axis: an 80 by 20 text with dimensions
    // (200, 0) gets a size of 200 by 20. This holds without a texture too.
    if (dimensions_.width > 0) w = dimensions_.width;
    if (dimensions_.height > 0) h = dimensions_.height;
    contentSize_ = Size(w, h);
}

void Label::lookAgainIfMissing() {
    if (texture_ || text_.empty() || font_.empty() || lookedUpAt_ == FileUtils::instance().arrivals()) return;
    rasterise();
    if (texture_) Director::getInstance()->setNeedsDrawing();
}

void Label::onEnter() {
    Node::onEnter();
    lookAgainIfMissing();
}

void Label::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    lookAgainIfMissing();
    if (!texture_) return;
    uint8_t alpha = multiplyOpacity(opacity, textAlpha_);
    if (alpha == 0) return;
    float tw = static_cast<float>(texture_->width());
    float th = static_cast<float>(texture_->height());
    float x = 0, y = 0;
    // LEFT and BOTTOM keep offset 0. An 80 by 20 text in a 200 by 50 box sits at x 60 when centred
    // and at y 30 at the top. Text wider than its box gets a negative offset when centred and
    // sticks out on both sides.
    if (hAlign_ == TextHAlignment::CENTER) x = (contentSize_.width - tw) * 0.5f;
    if (hAlign_ == TextHAlignment::RIGHT) x = contentSize_.width - tw;
    if (vAlign_ == TextVAlignment::TOP) y = contentSize_.height - th;
    if (vAlign_ == TextVAlignment::CENTER) y = (contentSize_.height - th) * 0.5f;
    // Outlined text has its colours in the texture, so white leaves them as they are and only
    // alpha is applied.
    const Color4B tint = outline_ > 0 ? Color4B(255, 255, 255, alpha) : Color4B(color_.r, color_.g, color_.b, alpha);
    renderer.drawQuad(texture_.get(), translation(x, y).then(world), Size(tw, th), tint);
}

void Label::dumpFields(JsonWriter& out) const {
    dumpCommonFields(out, nullptr, false);
    out.key("text");
    out.value(text_);
    out.key("font");
    out.value(font_);
    // Script and outline are written only when in use, so readers of the dump must treat these
    // keys as optional.
    if (!script_.empty()) {
        out.key("script");
        out.value(script_);
        out.key("direction");
        out.value(direction_ == TextDirection::RightToLeft ? "rtl" : "ltr");
    }
    if (outline_ > 0) {
        out.key("outline");
        out.value(outline_);
    }
}

}  // namespace tt
