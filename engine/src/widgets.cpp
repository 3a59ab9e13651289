// Buttons and their menu, the scroll view, the bar progress display and the
// particle emitter.
#include "tt/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "tt/director.h"
#include "tt/input.h"
#include "tt/json.h"
#include "tt/renderer.h"

namespace tt {

namespace {

using detail::multiplyOpacity;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Starts with the node itself, so hiding it or any parent stops the touches of the menus and
// scroll views below.
bool ancestorsVisible(const Node* node) {
    for (const Node* p = node; p; p = p->getParent())
        if (!p->isVisible()) return false;
    return true;
}

}  // namespace

// --- MenuItem ------------------------------------------------------------------------

MenuItem::MenuItem() {
    anchor_ = Vec2(0.5f, 0.5f);
    cascadeOpacity_ = true;
}

// Does nothing while disabled or without a callback. The callback may also take the item out of
// its menu, so keepAlive holds it until the call has returned.
void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    Ptr<MenuItem> keepAlive(this);
    Callback callback = callback_;  // the callback may replace itself
    callback(this);
}

Rect MenuItem::rect() const { return getBoundingBox(); }

void MenuItem::dumpFields(JsonWriter& out) const {
    dumpCommonFields(out, nullptr, false);
    out.key("enabled");
    out.value(enabled_);
    out.key("selected");
    out.value(selected_);
}

// --- MenuItemImage --------------------------------------------------------------------

Ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                         const Callback& callback) {
    Ptr<MenuItemImage> item = make<MenuItemImage>();
    if (!item->initWithNormalImage(normal, selected, "", callback)) return nullptr;
    return item;
}

MenuItemImage::MenuItemImage() = default;

bool MenuItemImage::initWithNormalImage(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, const Callback& callback) {
    // An empty file name means no picture for that state. The pictures go through the setters,
    // which also set the item's size and choose the visible one.
    if (!Node::init()) return false;
    callback_ = callback;
    setNormalImage(normal.empty() ? nullptr : Sprite::create(normal));
    setSelectedImage(selected.empty() ? nullptr : Sprite::create(selected));
    setDisabledImage(disabled.empty() ? nullptr : Sprite::create(disabled));
    return true;
}

namespace {
// Swaps the child as well as the slot, so the two stay in step; a null sprite only removes the old
// one. Giving the same sprite again returns early instead of removing and adding it. The zero
// anchor and position put the picture's lower left corner on the item's origin.
void replaceImage(Node* item, Ptr<Sprite>& slot, const Ptr<Sprite>& sprite) {
    if (slot == sprite) return;
    if (slot) item->removeChild(slot.get(), true);
    slot = sprite;
    if (!sprite) return;
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(Vec2(0, 0));
    item->addChild(sprite);
}
}  // namespace

void MenuItemImage::setNormalImage(const Ptr<Sprite>& sprite) {
    replaceImage(this, normal_, sprite);
    // Calls the Node version on purpose: the override in this class would clear sizedByNormal_ and
    // treat the picture's size as one chosen by the caller.
    Node::setContentSize(normal_ ? normal_->getContentSize() : Size(0, 0));
    sizedByNormal_ = true;
    updateImagesVisibility();
}

// A size given by the caller wins: from here on a late picture no longer changes it, until
// setNormalImage() is called again.
void MenuItemImage::setContentSize(const Size& size) {
    Node::setContentSize(size);
    sizedByNormal_ = false;
}

// A picture can get its size after it was attached. Only the normal one determines the item's
// size, and only while no caller has set another.
void MenuItemImage::childPictureArrived(Sprite* child) {
    if (child == normal_.get() && sizedByNormal_) Node::setContentSize(child->getContentSize());
}

void MenuItemImage::setSelectedImage(const Ptr<Sprite>& sprite) {
    replaceImage(this, selectedImage_, sprite);
    updateImagesVisibility();
}

void MenuItemImage::setDisabledImage(const Ptr<Sprite>& sprite) {
    replaceImage(this, disabled_, sprite);
    updateImagesVisibility();
}

// The base class goes first because updateImagesVisibility() reads the state it changes;
// unselected() and setEnabled() keep the same order.
void MenuItemImage::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemImage::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Shows at most one picture. The disabled and selected ones need both their state and a sprite,
// and the normal one fills in otherwise: a disabled item without a disabled picture shows the
// normal one, even if it is still selected.
void MenuItemImage::updateImagesVisibility() {
    bool showDisabled = !enabled_ && disabled_;
    bool showSelected = enabled_ && selected_ && selectedImage_;
    if (normal_) normal_->setVisible(!showDisabled && !showSelected);
    if (selectedImage_) selectedImage_->setVisible(showSelected);
    if (disabled_) disabled_->setVisible(showDisabled);
}

void MenuItemImage::dumpFields(JsonWriter& out) const {
    // Static because dumpCommonFields() is given its address when there is no normal picture.
    static const std::string none;
    dumpCommonFields(out, normal_ ? &normal_->getFileName() : &none,
                     normal_ && normal_->isFound(), normal_ ? normal_->getFoundPath() : none);
    out.key("enabled");
    out.value(enabled_);
    out.key("selected");
    out.value(selected_);
}

// --- Menu --------------------------------------------------------------------------------

Ptr<Menu> Menu::create() {
    Ptr<Menu> menu = make<Menu>();
    menu->init();
    return menu;
}

Ptr<Menu> Menu::createWithArray(const std::vector<Ptr<MenuItem>>& items) {
    Ptr<Menu> menu = create();
    // The order matters for touches: where items overlap, itemForTouch() prefers the one added
    // later.
    for (auto& item : items) menu->Node::addChild(item);
    return menu;
}

Menu::Menu() { cascadeOpacity_ = true; }

bool Menu::init() {
    if (!Layer::init()) return false;
    position_ = Vec2(0, 0);
    auto listener = TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch& touch) {
        // A selected item means that a finger is already holding the menu, so a second touch is
        // refused. Returning false also declines touches on empty parts of the menu.
        if (!enabled_ || selectedItem_ || !ancestorsVisible(this)) return false;
        MenuItem* item = itemForTouch(touch);
        if (!item) return false;
        selectedItem_ = item;
        item->selected();
        return true;
    };
    // The selection follows the finger: sliding off an item releases it, and sliding onto another,
    // or back, selects that one. The previous item is held by a Ptr because selectedItem_ is
    // overwritten before it is told.
    listener->onTouchMoved = [this](Touch& touch) {
        MenuItem* item = itemForTouch(touch);
        if (item == selectedItem_.get()) return;
        Ptr<MenuItem> previous = selectedItem_;
        selectedItem_ = item;
        if (previous) previous->unselected();
        if (item) item->selected();
    };
    // Activates whatever the last move left selected, so lifting the finger beside all items does
    // nothing. The selection is cleared and the item shown as released before the callback runs,
    // so the callback finds the menu ready for the next touch.
    listener->onTouchEnded = [this](Touch&) {
        Ptr<MenuItem> item = selectedItem_;
        selectedItem_.reset();
        if (!item) return;
        item->unselected();
        item->activate();
    };
    // Releases the item as above but does not activate it.
    listener->onTouchCancelled = [this](Touch&) {
        Ptr<MenuItem> item = selectedItem_;
        selectedItem_.reset();
        if (item) item->unselected();
    };
    addTouchListener(listener);
    return true;
}

// Walks the children backwards, so the topmost of overlapping items wins. The touch is converted
// to the menu's space, the one in which the items' rectangles lie. Children that are not menu
// items, and hidden, disabled or zero-sized items, are passed over.
MenuItem* Menu::itemForTouch(const Touch& touch) const {
    Vec2 local = convertToNodeSpace(touch.getLocation());
    const auto& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        Rect r = item->rect();
        if (r.size.width > 0 && r.size.height > 0 && r.containsPoint(local)) return item;
    }
    return nullptr;
}

// --- ScrollView ------------------------------------------------------------------------------

namespace {
constexpr float kBounceSeconds = 0.2f;
constexpr float kAnimatedOffsetSeconds = 0.15f;
// After one second 0.95 to the power of 60, about 5 %, of the speed is left. A release at 1000
// units per second drops below kStopSpeed after roughly 2.2 seconds.
constexpr float kDecelerationPerFrame = 0.95f;  // speed kept per 1/60 s
constexpr float kStopSpeed = 1.0f;              // units per second
}  // namespace

Ptr<ScrollView> ScrollView::create(const Size& viewSize, const Ptr<Node>& container) {
    Ptr<ScrollView> view = make<ScrollView>();
    view->initWithViewSize(viewSize, container);
    return view;
}

ScrollView::ScrollView() = default;

bool ScrollView::initWithViewSize(const Size& viewSize, const Ptr<Node>& container) {
    if (!Layer::init()) return false;
    setViewSize(viewSize);
    // Without a container the view makes a plain layer, so there is something to scroll from the
    // start.
    setContainer(container ? container : Ptr<Node>(Layer::create()));
    auto listener = TouchListener::create();
    listener->setSwallowTouches(false);  // it lies behind its children, which see touches first
    listener->onTouchBegan = [this](Touch& touch) { return touchBegan(touch); };
    listener->onTouchMoved = [this](Touch& touch) { touchMoved(touch); };
    listener->onTouchEnded = [this](Touch& touch) { touchEnded(touch); };
    // A cancelled touch ends like a lifted finger, so that content pulled past an edge still
    // springs back.
    listener->onTouchCancelled = [this](Touch& touch) { touchEnded(touch); };
    listener->onScroll = [this](Vec2 point, Vec2 delta) { return scrolled(point, delta); };
    addTouchListener(listener);
    return true;
}

void ScrollView::setViewSize(const Size& size) {
    viewSize_ = size;
    // The view's own size must be set through Node, because setContentSize() of this class resizes
    // the container.
    Node::setContentSize(size);
}

// Null is ignored, so a container can be replaced but not taken away. The new one starts at offset
// zero. Its anchor is ignored so that its position is its lower left corner, which the offset
// limits rely on.
void ScrollView::setContainer(const Ptr<Node>& container) {
    if (!container || container == container_) return;
    if (container_) Node::removeChild(container_.get(), true);
    container_ = container;
    container_->setIgnoreAnchorPointForPosition(true);
    container_->setPosition(Vec2(0, 0));
    Node::addChild(container_);
}

// Together with the getter this speaks of the scrolled content, not of the visible window, whose
// size is viewSize_.
void ScrollView::setContentSize(const Size& size) {
    if (container_) container_->setContentSize(size);
}

const Size& ScrollView::getContentSize() const {
    return container_ ? container_->getContentSize() : contentSize_;
}

// The offset is taken as given, without clamping, in both branches. The direct one first ends a
// running glide, which would otherwise move the container away again in the next step.
void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (!container_) return;
    if (animated) {
        startGlide(offset, kAnimatedOffsetSeconds);
        return;
    }
    stopMotion();
    container_->setPosition(offset);
}

Vec2 ScrollView::getContentOffset() const {
    return container_ ? container_->getPosition() : Vec2();
}

// The lowest offset is the one where the far edges of content and view meet. A view 300 high with
// content 1000 high gives -700. Content 200 high would give +100, which is cut to 0: it does not
// scroll, and the minimum never exceeds the maximum, as std::clamp requires.
Vec2 ScrollView::minContainerOffset() const {
    if (!container_) return Vec2();
    const Size& content = container_->getContentSize();
    float x = viewSize_.width - content.width * container_->getScaleX();
    float y = viewSize_.height - content.height * container_->getScaleY();
    return Vec2(std::min(x, 0.0f), std::min(y, 0.0f));
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

bool ScrollView::isMoving() const { return decelerating_ || gliding_; }

// An axis that the view does not scroll keeps its value, even if it lies outside the limits.
Vec2 ScrollView::clampOffset(Vec2 offset) const {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    if (direction_ != Direction::VERTICAL) offset.x = std::clamp(offset.x, lo.x, hi.x);
    if (direction_ != Direction::HORIZONTAL) offset.y = std::clamp(offset.y, lo.y, hi.y);
    return offset;
}

// Leaves dragging_ alone: this ends the motion that runs by itself, not the finger's hold.
void ScrollView::stopMotion() {
    decelerating_ = false;
    gliding_ = false;
    velocity_ = velocityX_ = 0;
}

// Starts from the current position, so a new glide can take over from a running one without a
// jump. Deceleration is switched off and the speeds are cleared, which leaves step() a single
// motion to run.
void ScrollView::startGlide(Vec2 to, float duration) {
    if (!container_) return;
    decelerating_ = false;
    velocity_ = velocityX_ = 0;
    gliding_ = true;
    glideFrom_ = container_->getPosition();
    glideTo_ = to;
    glideElapsed_ = 0;
    glideDuration_ = duration;
}

void ScrollView::onEnter() {
    Layer::onEnter();
    // Driven by the engine's clock, so headless runs scroll the same way every time.
    schedule([this](float dt) { step(dt); }, 0, "ScrollView.step");
}

bool ScrollView::stepMayChangeLook() const {
    // Its own timer runs all the time; at rest it moves nothing.
    return dragging_ || gliding_ || decelerating_ || getNumberOfRunningActions() > 0 ||
           timerCount() > 1;
}

// Runs one kind of motion a frame, with the drag before the glide and the glide before the
// deceleration. While a finger holds the content, touchMoved() has already moved it and only the
// speed is measured here.
void ScrollView::step(float dt) {
    if (!container_ || dt <= 0) return;
    if (dragging_) {
        takeDragSpeed(dt);
        return;
    }
    if (gliding_) {
        glideElapsed_ += dt;
        float t = glideDuration_ > 0 ? std::min(1.0f, glideElapsed_ / glideDuration_) : 1.0f;
        // Fast at first and slow at the end: halfway through the time, 1 - 0.5 cubed gives 0.875,
        // so a glide of 200 units has covered 175.
        float eased = 1 - (1 - t) * (1 - t) * (1 - t);
        if (t >= 1) {
            // Sets the exact target, so no rounding error from the interpolation remains.
            container_->setPosition(glideTo_);
            gliding_ = false;
        } else {
            container_->setPosition(glideFrom_ + (glideTo_ - glideFrom_) * eased);
        }
        return;
    }
    if (!decelerating_) return;
    Vec2 position = container_->getPosition() + Vec2(velocityX_ * dt, velocity_ * dt);
    container_->setPosition(position);
    // Scaled by time, so the speed falls equally at any frame rate: a step of 1/60 s keeps 0.95,
    // one of 1/30 s keeps 0.9025, the same as two short ones.
    float keep = std::pow(kDecelerationPerFrame, dt * 60.0f);
    velocityX_ *= keep;
    velocity_ *= keep;
    // The edge test must come first. When it starts a glide it has also zeroed the speeds, and
    // stopMotion() would then cancel that glide; the short-circuit prevents this.
    if (!bounceBackIfOutside(position) && std::fabs(velocity_) < kStopSpeed &&
        std::fabs(velocityX_) < kStopSpeed) {
        stopMotion();
    }
}

// The finger's speed over the last frames, for the glide after release.
void ScrollView::takeDragSpeed(float dt) {
    // Averages the old speed and this frame's in equal parts. Ten units in each frame of 1/60 s
    // are 600 units per second, and from rest the value climbs 300, 450, 525. A finger that holds
    // still halves it each frame, so a pause before release takes away the glide. dt must be above
    // zero, which both callers check.
    velocityX_ = 0.5f * velocityX_ + 0.5f * dragSinceStep_.x / dt;
    velocity_ = 0.5f * velocity_ + 0.5f * dragSinceStep_.y / dt;
    if (!std::isfinite(velocityX_) || !std::isfinite(velocity_)) velocityX_ = velocity_ = 0;
    dragSinceStep_ = Vec2();
}

// An exact comparison is enough, because clampOffset() returns coordinates within the limits
// unchanged. Returns true when a glide has been started, and the callers must then leave the
// motion alone.
bool ScrollView::bounceBackIfOutside(Vec2 position) {
    Vec2 inside = clampOffset(position);
    if (inside == position) return false;
    startGlide(inside, kBounceSeconds);
    return true;
}

// Accepts one finger at a time, and only inside the visible window. Stopping the motion lets a
// touch catch content that is still gliding.
bool ScrollView::touchBegan(Touch& touch) {
    if (!container_ || dragging_ || !ancestorsVisible(this)) return false;
    Vec2 local = convertToNodeSpace(touch.getLocation());
    if (!Rect(0, 0, viewSize_.width, viewSize_.height).containsPoint(local)) return false;
    stopMotion();
    dragging_ = true;
    lastTouch_ = local;
    dragSinceStep_ = Vec2();
    lastMoveTime_ = Director::getInstance()->getTime();
    return true;
}

void ScrollView::touchMoved(Touch& touch) {
    if (!dragging_ || !container_) return;
    // Measured in the view's space, not the container's, which moves along with the finger and
    // would falsify the next difference.
    Vec2 local = convertToNodeSpace(touch.getLocation());
    Vec2 delta = local - lastTouch_;
    lastTouch_ = local;
    if (direction_ == Direction::VERTICAL) delta.x = 0;
    if (direction_ == Direction::HORIZONTAL) delta.y = 0;
    // Not clamped, so the content can be pulled past its edges; touchEnded() brings it back.
    container_->setPosition(container_->getPosition() + delta);
    dragSinceStep_ = dragSinceStep_ + delta;
    lastMoveTime_ = Director::getInstance()->getTime();
}

void ScrollView::touchEnded(Touch& touch) {
    if (!dragging_) return;
    // The release point may differ from the last move, so it is applied while dragging_ is still
    // set; touchMoved() ignores it afterwards.
    touchMoved(touch);
    dragging_ = false;
    // Moves since the last frame still count towards the release speed.
    float frame = static_cast<float>(Director::getInstance()->getAnimationInterval());
    // Skipped without new movement, since averaging in a zero would halve the speed that step()
    // has just measured.
    if (frame > 0 && !(dragSinceStep_ == Vec2())) takeDragSpeed(frame);
    dragSinceStep_ = Vec2();
    // Springing back takes precedence over gliding on. Only content released within its limits
    // keeps its speed, provided at least one axis reaches kStopSpeed.
    if (bounceBackIfOutside(container_->getPosition())) return;
    if (std::fabs(velocity_) >= kStopSpeed || std::fabs(velocityX_) >= kStopSpeed)
        decelerating_ = true;
    else
        stopMotion();
}

// Returns true for a point inside the window, also when a drag keeps the content from moving.
// Running motion is stopped first, or the next step would go on from the wheel's new position.
bool ScrollView::scrolled(Vec2 point, Vec2 delta) {
    if (!container_ || !ancestorsVisible(this)) return false;
    const Vec2 local = convertToNodeSpace(point);
    if (!Rect(0, 0, viewSize_.width, viewSize_.height).containsPoint(local)) return false;
    if (dragging_) return true;  // the finger holds the content
    if (direction_ == Direction::VERTICAL) delta.x = 0;
    if (direction_ == Direction::HORIZONTAL) delta.y = 0;
    stopMotion();
    // Clamped: a wheel has no release to spring back after.
    container_->setPosition(clampOffset(container_->getPosition() + delta));
    return true;
}

void ScrollView::visit(Renderer& renderer, const Transform& parent, uint8_t parentOpacity) {
    if (!visible_) return;
    // Needed here only for the clip; Layer::visit() is given the parent's transform, not this one.
    // Each pushClip needs its popClip, so the hidden case returns before the push.
    Transform world = nodeToParentTransform().then(parent);
    renderer.pushClip(world, viewSize_);
    Layer::visit(renderer, parent, parentOpacity);
    renderer.popClip();
}

void ScrollView::dumpFields(JsonWriter& out) const {
    dumpCommonFields(out, nullptr, false);
    Vec2 offset = getContentOffset();
    out.key("offset");
    out.beginArray();
    out.value(static_cast<double>(offset.x));
    out.value(static_cast<double>(offset.y));
    out.endArray();
}

// --- ProgressTimer --------------------------------------------------------------------------

Ptr<ProgressTimer> ProgressTimer::create(const Ptr<Sprite>& sprite) {
    Ptr<ProgressTimer> timer = make<ProgressTimer>();
    timer->init();
    // The sprite is kept as a source of texture, colour and opacity and is not added as a child;
    // draw() paints the visible part itself.
    timer->sprite_ = sprite;
    timer->contentSize_ = sprite ? sprite->getContentSize() : Size(0, 0);
    return timer;
}

ProgressTimer::ProgressTimer() { anchor_ = Vec2(0.5f, 0.5f); }

void ProgressTimer::setPercentage(float percentage) {
    // NaN and infinity become 0, so the draw code can rely on a value from 0 to 100.
    percentage_ = std::isfinite(percentage) ? std::clamp(percentage, 0.0f, 100.0f) : 0.0f;
}

// Along each axis the shown fraction is 1 where the rate is 0 and the
// percentage where it is 1; it grows from the mid-point towards both edges in
// proportion to their distance. (The radial kind draws the same way.)
void ProgressTimer::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    if (!sprite_ || !sprite_->getTexture()) return;
    float alpha = percentage_ / 100.0f;
    // With rate (1, 0), mid-point (0, 0.5) and 25 %, fx is 0.25 and fy is 1: x runs from 0 to 0.25
    // over the full height, a bar growing from the left. With the mid-point's x at 0.5, the bar
    // runs from 0.375 to 0.625 and grows both ways.
    float fx = (1 - changeRate_.x) + changeRate_.x * alpha;
    float fy = (1 - changeRate_.y) + changeRate_.y * alpha;
    float mx = clamp01(midpoint_.x), my = clamp01(midpoint_.y);
    float x0 = clamp01(mx - mx * fx), x1 = clamp01(mx + (1 - mx) * fx);
    float y0 = clamp01(my - my * fy), y1 = clamp01(my + (1 - my) * fy);
    float w = contentSize_.width, h = contentSize_.height;
    // At 0 % an axis with rate 1 has no extent, and nothing is drawn.
    if (x1 <= x0 || y1 <= y0 || w <= 0 || h <= 0) return;
    // The quad's place and its texture rectangle use the same fractions, so the picture is
    // uncovered as the percentage grows and not stretched.
    Transform offset;
    offset.tx = x0 * w;
    offset.ty = y0 * h;
    const Color3B& c = sprite_->getColor();
    uint8_t shown = multiplyOpacity(opacity, sprite_->getOpacity());
    // Texture rows run top to bottom: the node's upper y edge is the smaller v.
    renderer.drawQuad(sprite_->getTexture().get(), offset.then(world),
                      Size((x1 - x0) * w, (y1 - y0) * h), Color4B(c.r, c.g, c.b, shown),
                      Rect(x0, 1 - y1, x1 - x0, y1 - y0));
}

void ProgressTimer::dumpFields(JsonWriter& out) const {
    static const std::string none;
    dumpCommonFields(out, sprite_ ? &sprite_->getFileName() : &none, sprite_ && sprite_->isFound(),
                     sprite_ ? sprite_->getFoundPath() : none);
    out.key("percentage");
    out.value(static_cast<double>(percentage_));
}

// --- ParticleSystem ---------------------------------------------------------------------------

Ptr<ParticleSystem> ParticleSystem::createRain() {
    Ptr<ParticleSystem> rain = make<ParticleSystem>();
    rain->init();
    Size win = Director::getInstance()->getWinSize();
    // Only an upper limit: 20 particles a second living about 4.5 seconds make roughly 90 at a
    // time.
    rain->setTotalParticles(1000);
    rain->setEmissionRate(20);
    rain->setLife(4.5f);
    // Half the width to either side of the emitter, which sits at the middle of the top edge,
    // covers the whole width of the window.
    rain->setPosVar(Vec2(win.width * 0.5f, 0));
    rain->setGravity(Vec2(10, -10));
    rain->setSpeed(130);
    rain->setSpeedVar(30);
    rain->setAngle(-90);
    rain->setAngleVar(5);
    rain->setPosition(Vec2(win.width * 0.5f, win.height));
    return rain;
}

ParticleSystem::ParticleSystem() {
    anchor_ = Vec2(0.5f, 0.5f);
    setTotalParticles(total_);
}

// A negative count becomes 0. Lowering the limit cuts off the particles at the end of the list at
// once.
void ParticleSystem::setTotalParticles(int n) {
    total_ = std::max(0, n);
    if (static_cast<int>(particles_.size()) > total_) particles_.resize(static_cast<size_t>(total_));
    // Reserved once, so the steady state never allocates.
    particles_.reserve(static_cast<size_t>(total_));
    drawCentres_.reserve(static_cast<size_t>(total_));
    drawSizes_.reserve(static_cast<size_t>(total_));
    drawColours_.reserve(static_cast<size_t>(total_));
}

// Both ends can occur: the smallest draw maps to -1 and the largest to 1. Each call advances the
// shared generator by one, so the number and order of calls decide every later particle.
float ParticleSystem::randomMinus1To1() {
    const double span = static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
    double unit = static_cast<double>(rng_() - std::minstd_rand::min()) / span;
    return static_cast<float>(unit * 2.0 - 1.0);
}

// Takes fifteen draws per particle; adding, dropping or moving one changes all that follow for the
// same seed. Positions are relative to the emitter's node, which visit() maps to the screen.
void ParticleSystem::emitParticle() {
    Particle p;
    // One draw per statement: the order of a call's arguments is the compiler's
    // choice, and every build must draw the same particles (y first, as the
    // desktop build always did).
    const float dy = randomMinus1To1();
    const float dx = randomMinus1To1();
    p.pos = Vec2(posVar_.x * dx, posVar_.y * dy);
    double angle = (angle_ + angleVar_ * randomMinus1To1()) * M_PI / 180.0;
    float speed = speed_ + speedVar_ * randomMinus1To1();
    p.dir = Vec2(static_cast<float>(std::cos(angle)) * speed, static_cast<float>(std::sin(angle)) * speed);
    // The lower limit keeps the divisions by life finite when the variation would bring it to zero
    // or below.
    float life = std::max(1e-4f, life_ + lifeVar_ * randomMinus1To1());
    p.timeToLive = life;
    auto vary = [this](const Color4F& base, const Color4F& var) {
        Color4F c;
        c.r = clamp01(base.r + var.r * randomMinus1To1());
        c.g = clamp01(base.g + var.g * randomMinus1To1());
        c.b = clamp01(base.b + var.b * randomMinus1To1());
        c.a = clamp01(base.a + var.a * randomMinus1To1());
        return c;
    };
    Color4F start = vary(startColor_, startColorVar_);
    Color4F end = vary(endColor_, endColorVar_);
    p.color = start;
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};
    float startSize = std::max(0.0f, startSize_ + startSizeVar_ * randomMinus1To1());
    float endSize = std::max(0.0f, endSize_ + endSizeVar_ * randomMinus1To1());
    p.size = startSize;
    // Changes are stored per second: from size 10 to 4 over 3 seconds is -2.
    p.deltaSize = (endSize - startSize) / life;
    particles_.push_back(p);
}

// Ages the existing particles before emitting, so a new one is first drawn at its starting values.
void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. The index stays put because the particle moved here has not been
            // updated yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Gravity changes the velocity first, and the position then uses the new velocity;
        // swapping the two lines alters the paths.
        p.dir = p.dir + gravity_ * dt;
        p.pos = p.pos + p.dir * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        // Colours may drift slightly out of 0..1 here; visit() clamps them when drawing.
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        ++i;
    }
    if (emissionRate_ <= 0) return;
    emitCounter_ += dt * emissionRate_;  // in particles
    const size_t cap = static_cast<size_t>(total_);
    // Fractions carry over between frames: at 20 a second and 1/60 s each step adds a third, so
    // every third step emits one. The small tolerance accepts a sum that rounding left just under
    // 1.
    while (emitCounter_ >= 1.0f - 1e-4f && particles_.size() < cap) {
        emitParticle();
        emitCounter_ -= 1.0f;
    }
    // While the list is full the counter is held at one particle, so a backlog does not burst out
    // once places become free.
    if (particles_.size() >= cap) emitCounter_ = std::min(emitCounter_, 1.0f);
    // The tolerance can take the counter a little below zero, as 0.99995 - 1 does.
    emitCounter_ = std::max(emitCounter_, 0.0f);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // The simulation follows the engine's clock and pauses with the scene.
    schedule([this](float dt) { simulate(dt); }, 0, "ParticleSystem.simulate");
}

void ParticleSystem::visit(Renderer& renderer, const Transform& parent, uint8_t parentOpacity) {
    if (!visible_ || particles_.empty()) return;
    Transform world = nodeToParentTransform().then(parent);
    uint8_t shown = multiplyOpacity(opacity_, parentOpacity);
    // clear() keeps the reserved memory. The three lists run in parallel, so a particle must be
    // added to all of them or to none.
    drawCentres_.clear();
    drawSizes_.clear();
    drawColours_.clear();
    for (const Particle& p : particles_) {
        // std::lround's result for 0..255 without the library call (x - whole is exact there).
        auto channel = [](float v) {
            // Rounds to the nearest whole number: 0.5 gives 127.5, which becomes 128.
            const float x = clamp01(v) * 255.0f;
            if (!(x > 0)) return static_cast<uint8_t>(0);  // NaN too, as std::lround's gave
            const int whole = static_cast<int>(x);
            return static_cast<uint8_t>(x - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
        };
        // The particle's alpha is combined with the opacity of the node and its parents; what
        // comes out invisible or without size is not sent to the renderer.
        uint8_t a = multiplyOpacity(channel(p.color.a), shown);
        if (a == 0 || p.size <= 0) continue;
        drawCentres_.push_back(p.pos);
        drawSizes_.push_back(p.size);
        drawColours_.push_back(Color4B(channel(p.color.r), channel(p.color.g), channel(p.color.b), a));
    }
    if (!drawCentres_.empty()) renderer.drawSquares(world, drawCentres_, drawSizes_, drawColours_);
}

void ParticleSystem::dumpFields(JsonWriter& out) const {
    dumpCommonFields(out, nullptr, false);
    out.key("particles");
    out.value(getParticleCount());
}

}  // namespace tt
