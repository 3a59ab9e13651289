// Interactive and composite nodes: image buttons and their menu, the vertical
// scroll view, the bar progress display and the rain particle system.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tt/node.h"

namespace tt {

class Touch;

// A button of a Menu. The callback receives the button.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;
    MenuItem();
    const char* className() const override { return "MenuItem"; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    // Driven by the hosting menu.
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    virtual void activate();  // calls the callback if enabled
    Rect rect() const;        // the touch area in the parent's space
    void dumpFields(JsonWriter& out) const override;

protected:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// A button drawn with a normal, a selected and a disabled picture. Image names
// may be empty (no picture). The button's size is its normal picture's size.
class MenuItemImage : public MenuItem {
public:
    static Ptr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                     const Callback& callback);
    MenuItemImage();
    const char* className() const override { return "MenuItemImage"; }
    bool initWithNormalImage(const std::string& normal, const std::string& selected,
                             const std::string& disabled, const Callback& callback);
    // Setting a new normal picture also gives the button that picture's size.
    void setNormalImage(const Ptr<Sprite>& sprite);
    void setSelectedImage(const Ptr<Sprite>& sprite);
    void setDisabledImage(const Ptr<Sprite>& sprite);
    Sprite* getNormalImage() const { return normal_.get(); }
    Sprite* getSelectedImage() const { return selectedImage_.get(); }
    Sprite* getDisabledImage() const { return disabled_.get(); }
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // A size set here is kept, also when a late normal picture arrives.
    void setContentSize(const Size& size) override;
    void dumpFields(JsonWriter& out) const override;
    // A normal picture that arrives after it was set gives the button its size,
    // as it would have had it at once, unless a size was set since.
    void childPictureArrived(Sprite* child) override;

private:
    void updateImagesVisibility();
    Ptr<Sprite> normal_, selectedImage_, disabled_;
    bool sizedByNormal_ = false;
};

// Hosts buttons; picks the front-most enabled, visible button under a touch and
// drives selected, unselected and activate. It swallows the touches it claims.
class Menu : public Layer {
public:
    static Ptr<Menu> create();
    static Ptr<Menu> createWithArray(const std::vector<Ptr<MenuItem>>& items);
    Menu();
    const char* className() const override { return "Menu"; }
    bool init() override;
    void addChild(const Ptr<Node>& child) { Node::addChild(child); }
    void addChild(const Ptr<Node>& child, int z) { Node::addChild(child, z); }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

private:
    MenuItem* itemForTouch(const Touch& touch) const;
    bool enabled_ = true;
    Ptr<MenuItem> selectedItem_;
};

// A window (view size) onto a container that can be dragged vertically. The
// content offset is the container's position; setting it places the content
// exactly where asked, unclamped. A drag moves the content with the finger;
// when it ends the content keeps its speed and decelerates, and comes back
// within bounds if it lies outside them. A wheel over it moves the content as
// far as a drag would, within the bounds.
class ScrollView : public Layer {
public:
    enum class Direction { VERTICAL, HORIZONTAL, BOTH };
    static Ptr<ScrollView> create(const Size& viewSize, const Ptr<Node>& container = nullptr);
    ScrollView();
    const char* className() const override { return "ScrollView"; }
    bool initWithViewSize(const Size& viewSize, const Ptr<Node>& container);
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return viewSize_; }
    Node* getContainer() const { return container_.get(); }
    void setContainer(const Ptr<Node>& container);
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    // Children given to the scroll view go into its container.
    void addChild(const Ptr<Node>& child) { contentNode().addChild(child); }
    void addChild(const Ptr<Node>& child, int z) { contentNode().addChild(child, z); }
    void addChild(const Ptr<Node>& child, int z, int tag) { contentNode().addChild(child, z, tag); }
    void addChild(const Ptr<Node>& child, int z, const std::string& name) {
        contentNode().addChild(child, z, name);
    }
    // The container's size.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const;
    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;  // view height - content height (never above max)
    Vec2 maxContainerOffset() const;  // 0
    bool isDragging() const { return dragging_; }
    bool stepMayChangeLook() const override;
    bool isMoving() const;  // decelerating or bouncing back
    void visit(Renderer& renderer, const Transform& parent, uint8_t parentOpacity) override;
    void onEnter() override;
    void dumpFields(JsonWriter& out) const override;

private:
    void step(float dt);
    bool touchBegan(Touch& touch);
    void touchMoved(Touch& touch);
    void touchEnded(Touch& touch);
    bool scrolled(Vec2 point, Vec2 delta);
    Node& contentNode() { return container_ ? *container_ : *this; }
    Vec2 clampOffset(Vec2 offset) const;
    void startGlide(Vec2 to, float duration);
    void takeDragSpeed(float dt);
    // Starts the spring back when `position` lies outside the bounds.
    bool bounceBackIfOutside(Vec2 position);
    void stopMotion();
    Size viewSize_;
    Ptr<Node> container_;
    Direction direction_ = Direction::BOTH;
    bool dragging_ = false;
    Vec2 lastTouch_;
    float velocity_ = 0;      // units per second, along y
    float velocityX_ = 0;     // along x
    double lastMoveTime_ = 0;
    Vec2 dragSinceStep_;      // finger travel not yet turned into a velocity
    bool decelerating_ = false;
    bool gliding_ = false;    // bouncing back, or an animated offset change
    Vec2 glideFrom_, glideTo_;
    float glideElapsed_ = 0, glideDuration_ = 0;
};

// A bar that shows a percentage of a sprite, filling from its mid-point.
class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };
    static Ptr<ProgressTimer> create(const Ptr<Sprite>& sprite);
    ProgressTimer();
    const char* className() const override { return "ProgressTimer"; }
    void setType(Type type) { type_ = type; }
    void setMidpoint(const Vec2& midpoint) { midpoint_ = midpoint; }
    void setBarChangeRate(const Vec2& rate) { changeRate_ = rate; }
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    Sprite* getSprite() const { return sprite_.get(); }
    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;
    void dumpFields(JsonWriter& out) const override;

private:
    Ptr<Sprite> sprite_;
    Type type_ = Type::BAR;
    Vec2 midpoint_{0, 0};
    Vec2 changeRate_{1, 0};
    float percentage_ = 0;
};

// A particle emitter; `createRain` gives the rain preset (1000 particles, 20 a
// second along a horizontal line, falling at -90 deg +- 5, speed 130 +- 30,
// gravity (10, -10), life 4.5 s). Particles are flat-coloured squares; the
// generator is the emitter's own (seeded), so it never disturbs lrand48.
class ParticleSystem : public Node {
public:
    static Ptr<ParticleSystem> createRain();
    ParticleSystem();
    const char* className() const override { return "ParticleSystem"; }
    void setStartSize(float v) { startSize_ = v; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    void setEndSize(float v) { endSize_ = v; }
    void setEndSizeVar(float v) { endSizeVar_ = v; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    void setStartColorVar(const Color4F& c) { startColorVar_ = c; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    void setEndColorVar(const Color4F& c) { endColorVar_ = c; }
    void setTotalParticles(int n);
    int getTotalParticles() const { return total_; }
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    void setLife(float life) { life_ = life; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    void setGravity(const Vec2& g) { gravity_ = g; }
    void setSpeed(float s) { speed_ = s; }
    void setSpeedVar(float s) { speedVar_ = s; }
    void setAngle(float a) { angle_ = a; }
    void setAngleVar(float a) { angleVar_ = a; }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    void onEnter() override;
    void visit(Renderer& renderer, const Transform& parent, uint8_t parentOpacity) override;
    void dumpFields(JsonWriter& out) const override;
    void simulate(float dt);

private:
    void emitParticle();
    float randomMinus1To1();
    std::vector<Vec2> drawCentres_;
    std::vector<float> drawSizes_;
    std::vector<Color4B> drawColours_;
    struct Particle {
        Vec2 pos, dir;
        Color4F color, deltaColor;
        float size, deltaSize, timeToLive;
    };
    std::vector<Particle> particles_;
    std::minstd_rand rng_{12345};
    int total_ = 1000;
    float emissionRate_ = 20, emitCounter_ = 0, life_ = 4.5f, lifeVar_ = 0;
    Vec2 posVar_, gravity_{10, -10};
    float speed_ = 130, speedVar_ = 30, angle_ = -90, angleVar_ = 5;
    float startSize_ = 4, startSizeVar_ = 2, endSize_ = 4, endSizeVar_ = 0;
    Color4F startColor_{1, 1, 1, 1}, startColorVar_{0, 0, 0, 0}, endColor_{1, 1, 1, 0.5f},
        endColorVar_{0, 0, 0, 0};
};

}  // namespace tt
