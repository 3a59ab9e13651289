// The director runs one scene at a time on the engine's clock; the view maps
// the design resolution onto the screen; the application receives the
// platform's lifecycle calls.
//
// Main loop order of one frame (Director::tick):
//   1. input queued by the platform has already been dispatched (between frames)
//   2. timers, then actions, of every running node, in tree order
//   3. a scene replaced during the frame is released at the end of it
//   4. drawing (Director::drawScene), only when the platform asks for a frame
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tt/geometry.h"
#include "tt/input.h"
#include "tt/node.h"
#include "tt/platform.h"
#include "tt/presentation.h"

namespace tt {

class Renderer;

// The drawing surface as the game sees it: a frame size in pixels and a design
// resolution, mapped onto each other by the rule of presentation.h: under
// NO_BORDER a portrait or square frame is covered (the overflow cropped
// equally), a wider frame shows the portrait design area whole between side
// bands, and a scene laid out sideways is turned upright on a wider frame.
class View : public Ref {
public:
    // Makes a view through the factory the platform installed (a window, an
    // offscreen surface); a plain view of 768x1024 pixels when none is installed.
    static Ptr<View> create(const std::string& title);
    using Factory = std::function<Ptr<View>(const std::string& title)>;
    static void setFactory(Factory factory);

    View(const std::string& title, Size frameSizeInPixels);
    const std::string& getTitle() const { return title_; }
    void setFrameSize(Size pixels);  // resizing or rotating the window
    Size getFrameSize() const { return frame_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    float getScale() const;
    float getScaleY() const;
    Size getVisibleSize() const;    // design units on screen, for an upright scene
    Vec2 getVisibleOrigin() const;  // design units
    Vec2 designOriginInPixels() const;  // where design (0,0) lands, pixels from top left (upright)
    // Through the presentation of the running scene (turned or not).
    Vec2 pixelsToDesign(Vec2 pixelsTopLeft) const;
    // Whether a pixel shows the design area at all (false on the bands).
    bool showsPixel(Vec2 pixelsTopLeft) const { return current_.shows(pixelsTopLeft); }
    // The director keeps this in step with the running scene.
    void setSceneLaidOutSideways(bool sideways);
    const Presentation& presentation() const { return current_; }

private:
    void update();
    std::string title_;
    Size frame_;
    Size design_ = kDesignSize;
    ResolutionPolicy policy_ = ResolutionPolicy::NO_BORDER;
    bool sideways_ = false;
    Presentation upright_;  // what the game's layout sees
    Presentation current_;  // what is drawn and touched
};

class Director {
public:
    static Director* getInstance();
    // Drops every scene, view and backend and starts the clock again (tests, new runs).
    static void reset();

    // --- Scenes -----------------------------------------------------------------
    void runWithScene(const Ptr<Scene>& scene);
    // The new scene runs at once; the old one stops (its actions, timers and
    // delayed callbacks never fire again) and is released at the end of the frame.
    void replaceScene(const Ptr<Scene>& scene);
    Scene* getRunningScene() const { return running_.get(); }
    void end();
    bool hasEnded() const { return ended_; }

    // --- Drawing and time -----------------------------------------------------------
    void stopAnimation();   // background: no frames advance the scene
    void startAnimation();
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // Virtual seconds since the launch, in whole frames of the interval.
    double getTime() const { return frames_ * interval_; }
    long long getFrameCount() const { return frames_; }
    // Nodes whose actions or timers the last frame stepped (a measure for benchmarks).
    size_t getSteppedNodeCount() const { return steppedNodes_; }
    // Whether the picture can differ from the last one drawn: a scene change,
    // input, a texture decoded, or a frame that stepped something that moves
    // (an action, a timer, live particles, a scroll in motion). A real-time
    // platform draws and presents only then; a still scene costs no drawing.
    bool needsDrawing() const { return needsDrawing_; }
    // The platform lost the shown picture (exposed, resized) or wants one anyway.
    void setNeedsDrawing() { needsDrawing_ = true; }

    // --- View ---------------------------------------------------------------------
    View* getView() const { return view_.get(); }
    void setView(const Ptr<View>& view);
    Size getWinSize() const;      // the design resolution, W x H
    Size getVisibleSize() const;  // Vw x Vh
    Vec2 getVisibleOrigin() const;

    // --- Backends (installed by the platform) -----------------------------------------
    void setRenderDevice(RenderDevice* device);  // not owned
    RenderDevice* getRenderDevice() const { return device_; }
    void setAudioBackend(AudioBackend* audio) { audio_ = audio; }
    AudioBackend* getAudioBackend() const { return audio_; }
    void setHostBridge(HostBridge* host) { host_ = host; }
    HostBridge* getHostBridge() const { return host_; }

    // --- Platform entry points --------------------------------------------------------
    // One frame: advances the clock by one interval and, while animating, the scene.
    void tick();
    // Draws the running scene: only what changed since the last frame when
    // the device keeps frames. False when nothing changed and nothing was
    // drawn (the target still shows the last frame; nothing to present).
    bool drawScene();
    // The renderer of the current device (null without one): frame statistics,
    // whole frames on request.
    Renderer* getRenderer() const { return renderer_.get(); }
    // Touches in design units. Only one touch at a time is tracked; which one
    // is the frontends' rule (backends/frontend/one_finger.h).
    void touchBegan(int id, Vec2 point);
    void touchMoved(int id, Vec2 point);
    void touchEnded(int id, Vec2 point);
    void touchCancelled(int id, Vec2 point);
    // A wheel or touchpad over `point`: offered front-most first to the
    // listeners with onScroll until one takes it.
    void scroll(Vec2 point, Vec2 delta);
    void keyReleased(int code);
    // Called once per frame after tick; the director forwards to the audio backend.
    void updateAudio();

private:
    Director() = default;
    void dispatchTouch(int phase, int id, Vec2 point);
    void setRunning(const Ptr<Scene>& scene);

    Ptr<Scene> running_;
    std::vector<Ptr<Scene>> retiring_;  // replaced during this frame
    std::vector<Ptr<Node>> tickNodes_;  // reused each frame: no allocation in steady state
    Ptr<View> view_;
    RenderDevice* device_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    AudioBackend* audio_ = nullptr;
    HostBridge* host_ = nullptr;
    bool animating_ = true;
    bool ended_ = false;
    double interval_ = 1.0 / 60.0;
    long long frames_ = 0;
    size_t steppedNodes_ = 0;
    bool needsDrawing_ = true;
    unsigned arrivalsSeen_ = 0;  // FileUtils::arrivals() at the last look for late pictures

    // The touch being tracked and the listeners that claimed it.
    struct ActiveTouch;
    std::shared_ptr<ActiveTouch> touch_;
};

// The application object the platform drives.
class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    // What the application asks of its drawing surface before the view is made.
    // The request is part of the launch; no backend reads it (each chooses its
    // own surface), so the values are kept only for whoever asks.
    struct SurfaceAttributes {
        int redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits;
    };
    static void setSurfaceAttributes(const SurfaceAttributes& attrs);
    static SurfaceAttributes getSurfaceAttributes();

    virtual void initSurfaceAttributes() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Platform side: launch (traces "launch" and calls the handler), background, foreground.
    bool run();
    void enterBackground();
    void enterForeground();
};

}  // namespace tt
