// The scene tree: Node and the node kinds the game builds its screens from.
//
// A node owns its children (Ptr) and its running actions and timers. A node
// is "running" while it is part of the running scene; only running nodes
// advance their actions and timers and receive input.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tt/geometry.h"
#include "tt/platform.h"
#include "tt/ref.h"

namespace tt {

class Sprite;

class Action;
class Renderer;
class Texture;
class TouchListener;
class JsonWriter;
enum class KeyCode : int;

class Node : public Ref {
public:
    static Ptr<Node> create();
    Node();
    ~Node() override;

    // Dump and trace name of the node's kind; game layers override it with their class name.
    virtual const char* className() const { return "Node"; }
    // The engine's own set-up; game layers call it first from their init().
    virtual bool init() { return true; }

    // --- Tree -----------------------------------------------------------------
    void addChild(const Ptr<Node>& child);
    void addChild(const Ptr<Node>& child, int localZOrder);
    void addChild(const Ptr<Node>& child, int localZOrder, int tag);
    void addChild(const Ptr<Node>& child, int localZOrder, const std::string& name);
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent();
    void removeAllChildren();
    Node* getParent() const { return parent_; }
    // Children in drawing order (by z-order, then by the order they were added).
    const std::vector<Ptr<Node>>& getChildren() const;
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    int getLocalZOrder() const { return zOrder_; }
    void setLocalZOrder(int z);

    // --- Geometry -----------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    // Layers and scroll views place their lower-left corner at the position.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    virtual void setScale(float scale);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScale() const { return scaleX_; }  // meaningful when uniform
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degreesClockwise);
    float getRotation() const { return rotation_; }
    Rect getBoundingBox() const;  // in the parent's space
    Transform nodeToParentTransform() const;
    Transform nodeToWorldTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    // --- Look -----------------------------------------------------------------
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    // Opacity as drawn: own opacity times the parent's displayed opacity when
    // the parent cascades (buttons, menus and layers do).
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }

    // --- Identity -------------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // --- Actions and timers ----------------------------------------------------------
    Action* runAction(const Ptr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    int getNumberOfRunningActions() const;
    // Whether the frame step has anything to do for this node.
    bool hasActionsOrTimers() const { return !actions_.empty() || !timers_.empty(); }
    // Whether stepping it now can change how the scene looks. Any action or
    // timer may; nodes whose own timer often idles say when it does.
    virtual bool stepMayChangeLook() const { return true; }

protected:
    size_t timerCount() const { return timers_.size() + pendingTimers_.size(); }

public:
    // Calls `callback(dt)` every `interval` seconds, the first time `interval` from now.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    // Each member function gets its own key, so one node can run several timers.
    template <typename T>
    void schedule(void (T::*method)(float), float interval) {
        T* self = static_cast<T*>(this);
        schedule([self, method](float dt) { (self->*method)(dt); }, interval, memberKey(method));
    }
    template <typename T>
    void unschedule(void (T::*method)(float)) {
        unschedule(memberKey(method));
    }
    void unschedule(const std::string& key);
    void unscheduleAll();
    bool isScheduled(const std::string& key) const;
    // Stops this subtree's actions and timers (removal with cleanup, scene replacement).
    void cleanup();

    // --- Running state ---------------------------------------------------------------
    bool isRunning() const { return running_; }
    virtual void onEnter();   // the node became part of the running scene
    virtual void onExit();    // it stopped being part of it

    // --- Engine internals ---------------------------------------------------------
    // Advances actions and timers of this node (not its children) by dt; true
    // when an action stepped or a timer fired.
    bool updateActionsAndTimers(float dt);
    // Draws this node and its children; `parent` is the parent's world transform.
    virtual void visit(Renderer& renderer, const Transform& parent, uint8_t parentOpacity);
    // Draws this node's own content in its local space.
    virtual void draw(Renderer& renderer, const Transform& world, uint8_t opacity);
    // Writes the dump object's own keys (class, name, ...); children are written by the caller.
    virtual void dumpFields(JsonWriter& out) const;
    // Touch listeners bound to this node (the dispatcher walks the tree to find them).
    void addTouchListener(const Ptr<TouchListener>& listener);
    const std::vector<Ptr<TouchListener>>& touchListeners() const { return touchListeners_; }
    // Device keys delivered to this node while running (layers switch it on).
    void setKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
    bool isKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void onKeyReleased(KeyCode key);
    // Files arrived while the game runs (FileUtils::noteFilesAdded): the
    // pictures of this subtree that were missing are looked up again, children
    // before their parents.
    void lookForArrivals();
    // A child's picture, missing when it was laid out, has been found.
    virtual void childPictureArrived(Sprite*) {}

protected:
    // Looks up again a picture that was missing (Sprite); nothing by default.
    virtual void lookAgainIfMissing() {}
    void sortChildrenIfNeeded() const;
    // The keys every dump object has; kinds with a picture pass its file name
    // and the file found for it (full path, "" when none).
    void dumpCommonFields(JsonWriter& out, const std::string* image, bool found,
                          const std::string& foundPath = "") const;
    template <typename M>
    static std::string memberKey(M method) {
        unsigned char bytes[sizeof(M)];
        std::memcpy(bytes, &method, sizeof(M));
        static const char digits[] = "0123456789abcdef";
        std::string key = "member:";
        for (unsigned char b : bytes) {
            key += digits[b >> 4];
            key += digits[b & 15];
        }
        return key;
    }

    Node* parent_ = nullptr;
    mutable std::vector<Ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    int zOrder_ = 0;
    unsigned arrival_ = 0;  // order of addition, breaks z-order ties
    unsigned nextArrival_ = 0;

    Vec2 position_;
    Size contentSize_;
    Vec2 anchor_{0, 0};
    bool ignoreAnchor_ = false;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    int tag_ = -1;
    std::string name_;
    bool running_ = false;
    bool keyboardEnabled_ = false;

    struct Timer {
        std::string key;
        std::function<void(float)> callback;
        float interval;
        double elapsed;
        bool removed;
        unsigned long long stamp = 0;  // the frame it was scheduled in
    };
    std::vector<Ptr<Action>> actions_;
    std::vector<Timer> timers_;
    std::vector<Timer> pendingTimers_;  // scheduled while timers_ is being walked
    bool steppingTimers_ = false;
    bool steppingActions_ = false;
    std::vector<Ptr<TouchListener>> touchListeners_;
};

// The root of a running screen.
class Scene : public Node {
public:
    static Ptr<Scene> create();
    Scene();
    const char* className() const override { return "Scene"; }
    // The class name of the scene's first layer (what the trace reports), or "Scene".
    std::string layerClassName() const;
    // A scene laid out sideways in the portrait design area (its pictures turned
    // a quarter counter-clockwise, to be watched on a turned phone). A frame
    // wider than high shows it turned upright (presentation.h); nothing in the
    // scene itself changes.
    void setLaidOutSideways(bool sideways) { laidOutSideways_ = sideways; }
    bool isLaidOutSideways() const { return laidOutSideways_; }

private:
    bool laidOutSideways_ = false;
};

// A layer fills the window; it places its lower-left corner at its position.
class Layer : public Node {
public:
    static Ptr<Layer> create();
    Layer();
    const char* className() const override { return "Layer"; }
    bool init() override;
    // Kept for the game's use; the engine's touch dispatch is by listener only.
    void setSwallowsTouches(bool swallow) { swallowsTouches_ = swallow; }
    bool isSwallowsTouches() const { return swallowsTouches_; }

private:
    bool swallowsTouches_ = true;
};

// A layer filled with one colour (its opacity is the colour's alpha).
class LayerColor : public Layer {
public:
    static Ptr<LayerColor> create(const Color4B& color);
    static Ptr<LayerColor> create(const Color4B& color, float width, float height);
    LayerColor();
    const char* className() const override { return "LayerColor"; }
    virtual bool initWithColor(const Color4B& color);  // sizes it to the window
    virtual bool initWithColor(const Color4B& color, float width, float height);
    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;
};

// A picture from an image file found through the resource folders. A missing or
// broken file gives an empty sprite: size zero, draws nothing.
class Sprite : public Node {
public:
    static Ptr<Sprite> create(const std::string& file);
    static Ptr<Sprite> create();  // empty
    Sprite();
    const char* className() const override { return "Sprite"; }
    bool initWithFile(const std::string& file);
    // Replaces the picture; the content size follows the new image.
    void setTexture(const std::string& file);
    const std::string& getFileName() const { return file_; }
    bool isFound() const { return texture_ != nullptr; }
    // The file the picture was decoded from ("" when none): shows which
    // resource folder, or which language's overlay, supplied it.
    const std::string& getFoundPath() const { return path_; }
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    void onEnter() override;
    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;
    void dumpFields(JsonWriter& out) const override;

protected:
    void lookAgainIfMissing() override;

private:
    std::string file_;
    std::string path_;
    std::shared_ptr<Texture> texture_;
    unsigned lookedUpAt_ = 0;  // FileUtils::arrivals() when file_ was last looked up
};

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Text in a TrueType font. A missing font draws nothing and has size zero.
class Label : public Node {
public:
    static Ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile,
                                    float fontSize, const Size& dimensions = Size(0, 0),
                                    TextHAlignment h = TextHAlignment::LEFT,
                                    TextVAlignment v = TextVAlignment::TOP);
    Label();
    const char* className() const override { return "Label"; }
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Labels draw their text in this colour (setColor is the same).
    void setTextColor(const Color4B& color);
    void setColor(const Color3B& color) override;
    // A ring of `width` design units round the letters, under them, in `color`
    // (0: none). The label grows by 2 * width each way.
    void setOutline(int width, const Color4B& color);
    bool isDrawn() const { return texture_ != nullptr; }
    // The script and direction every label is shaped in: the running
    // language's ("" = the device's default). Labels made later use it.
    static void setTextScript(const std::string& script, TextDirection direction);
    static const std::string& textScript();
    static TextDirection textDirection();
    // What the text was last shaped and ringed with.
    const std::string& shapedScript() const { return script_; }
    TextDirection shapedDirection() const { return direction_; }
    int outline() const { return outline_; }
    void onEnter() override;
    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;
    void dumpFields(JsonWriter& out) const override;

protected:
    void lookAgainIfMissing() override;  // a font that arrives late, as a picture does

private:
    void rasterise();
    unsigned lookedUpAt_ = 0;  // FileUtils::arrivals() when the font was last looked up
    std::string text_, font_;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    uint8_t textAlpha_ = 255;
    int outline_ = 0;
    std::string script_;  // as shaped by the last rasterise()
    TextDirection direction_ = TextDirection::LeftToRight;
    Color4B outlineColor_ = Color4B(0, 0, 0, 255);
    std::shared_ptr<Texture> texture_;
};

}  // namespace tt
