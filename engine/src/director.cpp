// The director (scenes, the frame clock, drawing, input dispatch), the view's
// resolution policies and the application object.
//
// One frame (tick): the clock advances; while animating, every running node
// with actions or timers is stepped in tree order (timers, then actions);
// scenes replaced during the frame are released and unused textures purged;
// the audio backend gets its update.
#include "tt/director.h"

#include <cmath>

#include <algorithm>

#include "engine_internal.h"
#include "tt/renderer.h"
#include "tt/services.h"
#include "tt/widgets.h"

namespace tt {

namespace {


View::Factory& viewFactory() {
    static View::Factory factory;
    return factory;
}

using ListenerEntry = std::pair<Ptr<Node>, Ptr<TouchListener>>;

// Drawing order: children below zero, the node itself, the other children.
// Reversed, this is front-most first. A scroll view's children only see
// touches that fall inside its window.
void collectListeners(Node* node, Vec2 point, std::vector<ListenerEntry>& out) {
    // A hidden or stopped node hides its whole subtree from touches. The list comes out back to
    // front, and callers walk it from the end.
    if (!node->isVisible() || !node->isRunning()) return;
    bool childrenReachable = true;
    if (auto* scroll = dynamic_cast<ScrollView*>(node)) {
        // A scroll view's window is tested in its own space. Outside it just the children are cut
        // off; the view's own listeners are still collected.
        Vec2 local = scroll->convertToNodeSpace(point);
        Size view = scroll->getViewSize();
        childrenReachable = Rect(0, 0, view.width, view.height).containsPoint(local);
    }
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        if (childrenReachable) collectListeners(children[i].get(), point, out);
    const auto& listeners = node->touchListeners();
    // Added in reverse, because callers read the list backwards: listeners A, B go in as B, A and
    // A is asked first.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if ((*it)->isEnabled()) out.emplace_back(Ptr<Node>(node), *it);
    for (; i < children.size(); ++i)
        if (childrenReachable) collectListeners(children[i].get(), point, out);
}

// Same order as for touches, but without the visibility test: a hidden node that runs still gets
// keys.
void collectKeyboardNodes(Node* node, std::vector<Ptr<Node>>& out) {
    if (!node->isRunning()) return;
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectKeyboardNodes(children[i].get(), out);
    if (node->isKeyboardEnabled()) out.emplace_back(node);
    for (; i < children.size(); ++i) collectKeyboardNodes(children[i].get(), out);
}

// A parent comes before its children. The list owns its nodes, so a node removed by an earlier
// step stays alive until the list is cleared.
void collectSteppedNodes(Node* node, std::vector<Ptr<Node>>& out) {
    if (!node->isRunning()) return;
    if (node->hasActionsOrTimers()) out.emplace_back(node);
    for (const auto& child : node->getChildren()) collectSteppedNodes(child.get(), out);
}

}  // namespace

// --- View -------------------------------------------------------------------------

Ptr<View> View::create(const std::string& title) {
    if (viewFactory()) {
        if (Ptr<View> view = viewFactory()(title)) return view;
    }
    return make<View>(title, kDesignSize);
}

void View::setFactory(Factory factory) { viewFactory() = std::move(factory); }

View::View(const std::string& title, Size frameSizeInPixels) : title_(title), frame_(frameSizeInPixels) {
    update();
}

void View::setFrameSize(Size pixels) {
    frame_ = pixels;
    update();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A size that is zero, negative or not a number leaves the old one in place, while the policy
    // is taken over regardless.
    if (width > 0 && height > 0) design_ = Size(width, height);
    policy_ = policy;
    update();
}

void View::setSceneLaidOutSideways(bool sideways) {
    if (sideways == sideways_) return;
    sideways_ = sideways;
    update();
}

// Keeps two mappings. Scale, visible size and origin are read from upright_, so the values a game
// lays out by stay the same for a sideways scene; pixelsToDesign() uses current_, which follows
// the scene.
void View::update() {
    upright_ = makePresentation(frame_, design_, policy_, false);
    current_ = sideways_ ? makePresentation(frame_, design_, policy_, true) : upright_;
}

float View::getScale() const { return upright_.scaleX; }
float View::getScaleY() const { return upright_.scaleY; }

Size View::getVisibleSize() const { return upright_.visibleSize(design_); }

// The visible part is centred in the design area: 800 visible of 1000 units wide gives x = 100.
Vec2 View::getVisibleOrigin() const {
    Size visible = getVisibleSize();
    return Vec2((design_.width - visible.width) * 0.5f, (design_.height - visible.height) * 0.5f);
}

Vec2 View::designOriginInPixels() const { return upright_.origin; }

Vec2 View::pixelsToDesign(Vec2 pixelsTopLeft) const { return current_.pixelsToDesign(pixelsTopLeft); }

// --- Director ---------------------------------------------------------------------------

struct Director::ActiveTouch {
    int id;
    Touch touch;
    // The listeners that accepted the touch, front-most first. The references keep them alive
    // until it ends or the scene is replaced.
    std::vector<ListenerEntry> claimed;
};

Director* Director::getInstance() {
    // Never destroyed: scenes released at exit would outlive the backends.
    static Director* director = new Director;
    return director;
}

// Scenes go first, while the view, renderer and devices still exist for their onExit() and
// destructors; textures are cleared afterwards. A touch in progress is dropped without a cancel
// call.
void Director::reset() {
    Director* d = getInstance();
    d->touch_.reset();
    Ptr<Scene> old = d->running_;
    d->running_.reset();
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    old.reset();
    std::vector<Ptr<Scene>> retiring;
    // Swapped out before being freed, so a destructor that reaches the director does not meet a
    // list in the middle of clearing.
    retiring.swap(d->retiring_);
    retiring.clear();
    d->tickNodes_.clear();
    d->view_.reset();
    d->renderer_.reset();
    d->device_ = nullptr;
    d->audio_ = nullptr;
    d->host_ = nullptr;
    d->animating_ = true;
    d->ended_ = false;
    d->interval_ = 1.0 / 60.0;
    d->frames_ = 0;
    d->steppedNodes_ = 0;
    d->needsDrawing_ = true;
    // Files that arrived before the reset are counted as seen, so the next tick does not search
    // for them.
    d->arrivalsSeen_ = FileUtils::instance().arrivals();
    TextureCache::instance().clear();
    viewFactory() = nullptr;
}

void Director::setView(const Ptr<View>& view) {
    view_ = view;
    needsDrawing_ = true;
    if (view_) view_->setSceneLaidOutSideways(running_ && running_->isLaidOutSideways());
}

// The scene must not be null. The view learns the orientation and the trace names the scene before
// onEnter(), so the code there finds the right mapping and its events follow the scene's line.
void Director::setRunning(const Ptr<Scene>& scene) {
    running_ = scene;
    needsDrawing_ = true;
    if (view_) view_->setSceneLaidOutSideways(scene->isLaidOutSideways());
    Trace::instance().scene(scene->layerClassName());
    scene->onEnter();
}

void Director::runWithScene(const Ptr<Scene>& scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    setRunning(scene);
}

void Director::replaceScene(const Ptr<Scene>& scene) {
    if (!scene || scene == running_) return;
    Ptr<Scene> old = running_;
    // Cleared first, so while the old scene exits there is no running scene and input sent in that
    // time finds no target.
    running_.reset();
    if (old) {
        // Stops at once: nothing of it fires again, even later in this frame.
        if (old->isRunning()) old->onExit();
        old->cleanup();
        retiring_.push_back(old);  // the caller may be one of its nodes: free it after the frame
    }
    // The finger may still be down. With its claims gone, its later moves and end reach no one,
    // and the new scene gets no touch that it did not see begin.
    if (touch_) touch_->claimed.clear();
    setRunning(scene);
}

void Director::end() {
    ended_ = true;
    Trace::instance().app("end");
}

// Stops timers and actions alone; tick() goes on handling arrivals, retired scenes and audio.
void Director::stopAnimation() { animating_ = false; }
void Director::startAnimation() {
    animating_ = true;
    needsDrawing_ = true;
}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : kDesignSize;
}

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(); }

void Director::setRenderDevice(RenderDevice* device) {
    if (device == device_) return;
    device_ = device;
    renderer_.reset();
    TextureCache::instance().clear();  // textures belong to the device that made them
    if (device_) renderer_ = std::make_unique<Renderer>(*device_);
}

// Time moves by the fixed interval_, 1/60 s after a reset, and not by a measured one, so the same
// number of animated ticks gives the same game time.
void Director::tick() {
    ++frames_;
    steppedNodes_ = 0;
    if (FileUtils::instance().arrivals() != arrivalsSeen_) {
        // Also pictures not drawn now (hidden buttons still take touches).
        arrivalsSeen_ = FileUtils::instance().arrivals();
        if (running_) running_->lookForArrivals();
        needsDrawing_ = true;
    }
    if (animating_ && running_) {
        detail::FrameClock& clock = detail::frameClock();
        ++clock.serial;
        clock.inTick = true;
        tickNodes_.clear();
        // Gathered before any step, so a node that gains its first action during this frame waits
        // for the next.
        collectSteppedNodes(running_.get(), tickNodes_);
        const float dt = static_cast<float>(interval_);
        for (size_t i = 0; i < tickNodes_.size(); ++i) {
            Node* node = tickNodes_[i].get();
            if (!node->isRunning()) continue;  // left the running scene during this frame
            const bool mayChange = node->stepMayChangeLook();  // before the step ends a glide
            // Keep the step on the left of &&: on the right it would be skipped whenever mayChange
            // is false.
            if (node->updateActionsAndTimers(dt) && mayChange) needsDrawing_ = true;
            ++steppedNodes_;
        }
        clock.inTick = false;
        tickNodes_.clear();  // may free nodes removed during the frame
    }
    if (!retiring_.empty()) {
        std::vector<Ptr<Scene>> released;
        released.swap(retiring_);
        released.clear();
        // Done after the release, because the textures of the freed scenes can be given up now.
        TextureCache::instance().trim();
    } else if (TextureCache::instance().hasNewSincePurge()) {
        // Within a scene too, memory stays within the budget however many items are visited.
        TextureCache::instance().trim();
    }
    updateAudio();
}

void Director::updateAudio() {
    if (audio_) audio_->update();
}

bool Director::drawScene() {
    if (!device_) return false;
    if (!renderer_) renderer_ = std::make_unique<Renderer>(*device_);
    Size target(static_cast<float>(device_->targetWidth()), static_cast<float>(device_->targetHeight()));
    if (view_) {
        // The view is brought to the device's size before its mapping is read, so a resized window
        // is right in the same frame.
        if (!(view_->getFrameSize() == target)) view_->setFrameSize(target);
        renderer_->setPresentation(view_->presentation());
    } else {
        renderer_->setPresentation(makePresentation(target, kDesignSize,
                                                    ResolutionPolicy::NO_BORDER,
                                                    running_ && running_->isLaidOutSideways()));
    }
    // Cleared before drawing, so a request made during visit() survives for the next frame.
    needsDrawing_ = false;
    renderer_->begin(Color4B(0, 0, 0, 255));
    if (running_) {
        Ptr<Scene> scene = running_;
        scene->visit(*renderer_, Transform(), 255);
    }
    return renderer_->end();
}

// --- Input ----------------------------------------------------------------------------------

namespace {
// A touch driver can send odd values; a point that is not a number is dropped.
bool finitePoint(Vec2 point) { return std::isfinite(point.x) && std::isfinite(point.y); }
}  // namespace

void Director::touchBegan(int id, Vec2 point) {
    if (touch_ || !finitePoint(point)) return;  // one finger at a time
    needsDrawing_ = true;
    auto active = std::make_shared<ActiveTouch>(ActiveTouch{id, Touch(id, point), {}});
    // Set even without a scene, so this finger holds the one slot until it ends.
    touch_ = active;
    if (!running_) return;
    std::vector<ListenerEntry> candidates;
    collectListeners(running_.get(), point, candidates);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        // A handler may have ended this touch or caused a reset; the rest are not asked then.
        if (touch_ != active) break;
        Node* node = it->first.get();
        TouchListener* listener = it->second.get();
        if (!node->isRunning() || !listener->isEnabled() || !listener->onTouchBegan) continue;
        // Returning true claims the touch, and later moves and the end go to claimants alone. A
        // claim without swallowing lets the nodes behind be asked as well.
        if (!listener->onTouchBegan(active->touch)) continue;
        active->claimed.push_back(*it);
        if (listener->isSwallowTouches()) break;
    }
}

// Phase 1 is a move, 2 an end, 3 a cancel. A claimant hears the rest of the touch even if its
// listener was disabled in the meantime, so it can finish what it began.
void Director::dispatchTouch(int phase, int id, Vec2 point) {
    if (!touch_ || touch_->id != id) return;
    if (!finitePoint(point)) {
        if (phase == 1) return;
        point = touch_->touch.getLocation();  // the touch still ends, where it was last
    }
    needsDrawing_ = true;
    std::shared_ptr<ActiveTouch> active = touch_;
    active->touch.moveTo(point);
    // A copy, because a handler that replaces the scene clears active->claimed during this loop.
    std::vector<ListenerEntry> claimed = active->claimed;
    for (auto& entry : claimed) {
        Node* node = entry.first.get();
        TouchListener* listener = entry.second.get();
        if (!node->isRunning()) continue;  // its scene was replaced or it was removed
        const std::function<void(Touch&)>& handler =
            phase == 1 ? listener->onTouchMoved
                       : phase == 2 ? listener->onTouchEnded : listener->onTouchCancelled;
        if (handler) handler(active->touch);
    }
    // Freed after the handlers, and only if they have not put another touch in its place.
    if (phase != 1 && touch_ == active) touch_.reset();
}

void Director::touchMoved(int id, Vec2 point) { dispatchTouch(1, id, point); }
void Director::touchEnded(int id, Vec2 point) { dispatchTouch(2, id, point); }
void Director::touchCancelled(int id, Vec2 point) { dispatchTouch(3, id, point); }

// Works without a touch and stops at the first listener that returns true; a redraw is asked for
// just then.
void Director::scroll(Vec2 point, Vec2 delta) {
    if (!running_ || !finitePoint(point) || !finitePoint(delta)) return;
    std::vector<ListenerEntry> candidates;
    collectListeners(running_.get(), point, candidates);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        TouchListener* listener = it->second.get();
        if (!it->first->isRunning() || !listener->isEnabled() || !listener->onScroll) continue;
        if (listener->onScroll(point, delta)) {
            needsDrawing_ = true;
            return;
        }
    }
}

void Director::keyReleased(int code) {
    if (!running_) return;
    needsDrawing_ = true;
    std::vector<Ptr<Node>> nodes;
    collectKeyboardNodes(running_.get(), nodes);
    // Front-most first, and with no way to swallow a key: every collected node that is still
    // running and enabled gets it.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node* node = it->get();
        // A replace during delivery stops the rest of the old scene.
        if (node->isRunning() && node->isKeyboardEnabled()) node->onKeyReleased(static_cast<KeyCode>(code));
    }
}

// --- Application -------------------------------------------------------------------------------

namespace {
// The application constructed last. Destroying an older one leaves it in place.
Application* g_application = nullptr;
Application::SurfaceAttributes g_surfaceAttributes{};  // none asked for yet
}  // namespace

Application::Application() { g_application = this; }
Application::~Application() {
    if (g_application == this) g_application = nullptr;
}
Application* Application::getInstance() { return g_application; }
void Application::setSurfaceAttributes(const SurfaceAttributes& attrs) { g_surfaceAttributes = attrs; }
Application::SurfaceAttributes Application::getSurfaceAttributes() { return g_surfaceAttributes; }

bool Application::run() {
    initSurfaceAttributes();
    Trace::instance().app("launch");
    return applicationDidFinishLaunching();
}

void Application::enterBackground() {
    Trace::instance().app("background");
    applicationDidEnterBackground();
}

void Application::enterForeground() {
    Trace::instance().app("foreground");
    applicationWillEnterForeground();
}

}  // namespace tt
