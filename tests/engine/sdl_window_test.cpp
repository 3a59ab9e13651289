// The desktop window under a virtual X server (Xvfb, started here when no
// display is set): size, drawing and read-back, input and lifecycle events,
// resizing under the no-border policy, and the error without a display.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "partial_redraw_run.h"
#include "sdl/window_frontend.h"
#include "support/leak_checks.h"
#include "support/virtual_display.h"
#include "tt/director.h"
#include "support/picture_file.h"

namespace fs = std::filesystem;
using tt::Color4B;
using tt::Vec2;
using tt_sdl::WindowFrontend;
using tt_test::VirtualDisplay;

namespace {

struct Rgb {
    int r, g, b;
};

// Every call adds one entry to log, but only touches and scrolls add to points, and only scrolls
// to deltas. The lists therefore can't be matched by index once a key or lifecycle event is in
// between: "down", "up", "background" leaves three log entries and two points.
struct RecordingSink : tt_frontend::EventSink {
    std::vector<std::string> log;
    std::vector<Vec2> points;
    void touchDown(Vec2 p) override { add("down", p); }
    void touchMove(Vec2 p) override { add("move", p); }
    void touchUp(Vec2 p) override { add("up", p); }
    void touchCancel(Vec2 p) override { add("cancel", p); }
    void scroll(Vec2 p, Vec2 delta) override {
        add("scroll", p);
        deltas.push_back(delta);
    }
    std::vector<Vec2> deltas;
    void keyReleased(int code) override { log.push_back("key " + std::to_string(code)); }
    void background() override { log.push_back("background"); }
    void foreground() override { log.push_back("foreground"); }
    void quit() override { log.push_back("quit"); }
    void add(const char* what, Vec2 p) {
        log.push_back(what);
        points.push_back(p);
    }
};

class SdlWindowTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture. If no server can be started it only notes
    // the reason in setupError_ and returns; SetUp then turns that into a skip for each test. The
    // old environment is copied into strings first, because the pointers from getenv may no longer
    // hold once setenv changes the variable.
    static void SetUpTestSuite() {
        tt_test::ignoreDriverLeaksFromHere();
        const char* display = std::getenv("DISPLAY");
        savedDisplay_ = display ? display : "";
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        savedDriver_ = driver ? driver : "";
        // An empty DISPLAY counts as none, just like an unset one. A display that is already there
        // is used as it is, and server_ stays null.
        if (!display || !*display) {
            std::string error;
            server_ = std::make_unique<VirtualDisplay>();
            if (!server_->start(error)) {
                setupError_ = "no display and no Xvfb: " + error;
                server_.reset();
                return;
            }
            // Must happen before the first window opens, since the X11 driver reads DISPLAY when
            // it connects.
            setenv("DISPLAY", server_->display().c_str(), 1);
        }
        // Set for a display that was already there too, so that SDL doesn't choose another video
        // driver on a desktop that offers several.
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    // The frontends are locals of the test bodies, so the last one has closed by the time the
    // server stops. server_ is null when the display was not started here.
    static void TearDownTestSuite() {
        if (server_) server_->stop();
        server_.reset();
        restore("DISPLAY", savedDisplay_);
        restore("SDL_VIDEODRIVER", savedDriver_);
    }
    // An empty value stands for "was not set", as SetUpTestSuite stores it, so a variable that was
    // set but empty ends up unset.
    static void restore(const char* name, const std::string& value) {
        if (value.empty()) {
            unsetenv(name);
        } else {
            setenv(name, value.c_str(), 1);
        }
    }

    // GTEST_SKIP returns from here at once, so after a failed suite setup the test body doesn't
    // run and dir_ is never filled in.
    void SetUp() override {
        if (!setupError_.empty()) GTEST_SKIP() << setupError_;
        tt::Director::reset();
        // The process id and the test name keep the directories apart when several test processes
        // run at once.
        dir_ = fs::temp_directory_path() /
               ("tt_sdl_window_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        tt::Director::reset();
        fs::remove_all(dir_);
    }

    // Gives null after recording a failure when the window can't be opened, so callers check the
    // pointer before using it. The order matters: the view comes from a valid frontend, gets its
    // design size and policy, and is handed to the director before settle polls, so that the first
    // size events already meet a complete view.
    std::unique_ptr<WindowFrontend> openWindow(tt_sdl::WindowOptions options = {}) {
        auto frontend = std::make_unique<WindowFrontend>(options);
        EXPECT_TRUE(frontend->valid()) << frontend->error();
        if (!frontend->valid()) return nullptr;
        view_ = frontend->createView("Tumbletot");
        view_->setDesignResolutionSize(768, 1024, tt::ResolutionPolicy::NO_BORDER);
        tt::Director::getInstance()->setView(view_);
        settle(*frontend);
        return frontend;
    }

    // Lets the X server map the window and deliver what it has to say.
    static void settle(WindowFrontend& frontend, int ms = 200) {
        // Whatever arrives while waiting goes into this sink and is dropped, so events from
        // mapping the window don't turn up in a test's own log. The default of 200 ms makes 20
        // rounds of polling.
        RecordingSink ignored;
        for (int waited = 0; waited < ms; waited += 10) {
            frontend.pollEvents(ignored);
            SDL_Delay(10);
        }
    }

    // Coordinates are pixels with y running down from the top. At 768x1024 the red band covers x
    // 0..384, y 0..256 and the green block x 384..768, y 512..1024; the rest keeps the clear
    // colour. The layout is lopsided on purpose of the probes: a picture that is mirrored or
    // upside down puts a wrong colour under at least one of them.
    static void drawTestFrame(tt::RenderDevice& device) {
        const int w = device.targetWidth(), h = device.targetHeight();
        device.beginFrame(Color4B(0, 0, 200, 255));
        quad(device, 0, 0, w / 2.0f, h / 4.0f, Color4B(255, 0, 0, 255));
        quad(device, w / 2.0f, h / 2.0f, static_cast<float>(w), static_cast<float>(h),
             Color4B(0, 255, 0, 255));
        device.endFrame();
    }

    // Two triangles sharing the diagonal from corner 0 to corner 2. With null as the first
    // argument the vertex colours reach the target unchanged, which is what the colour probes rely
    // on.
    static void quad(tt::RenderDevice& device, float x0, float y0, float x1, float y1, Color4B c) {
        const tt::Vertex v[4] = {{x0, y0, 0, 0, c}, {x1, y0, 1, 0, c}, {x1, y1, 1, 1, c}, {x0, y1, 0, 1, c}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        device.drawTriangles(nullptr, v, 4, indices, 6);
    }

    // Drops the alpha channel; the probes compare colour only.
    static Rgb pixel(const test_support::RgbaPicture& picture, int x, int y) {
        const tt::Color4B p = picture.at(x, y);
        return {p.r, p.g, p.b};
    }

    // The four regions of drawTestFrame, probed at their centres.
    static void expectTestFrame(const test_support::RgbaPicture& image, int originX, int originY, int w, int h) {
        struct Probe {
            float fx, fy;
            Rgb colour;
            const char* what;
        };
        // Positions are fractions of the frame, so the same probes fit any size. For a 768x1024
        // frame at origin 0,0 the red one reads pixel (192, 128) and the green one (576, 768). In
        // a picture of the whole screen the origin is the window's position.
        const Probe probes[] = {{0.25f, 0.125f, {255, 0, 0}, "red band, top left"},
                                {0.75f, 0.125f, {0, 0, 200}, "clear colour, top right"},
                                {0.25f, 0.75f, {0, 0, 200}, "clear colour, bottom left"},
                                {0.75f, 0.75f, {0, 255, 0}, "green block, bottom right"}};
        for (const Probe& probe : probes) {
            SCOPED_TRACE(probe.what);
            const Rgb got = pixel(image, originX + static_cast<int>(probe.fx * w),
                                  originY + static_cast<int>(probe.fy * h));
            // Two steps of slack per channel allow for rounding on the way through the renderer
            // and the picture file.
            EXPECT_NEAR(got.r, probe.colour.r, 2);
            EXPECT_NEAR(got.g, probe.colour.g, 2);
            EXPECT_NEAR(got.b, probe.colour.b, 2);
        }
    }

    // SDL copies the event into its queue, so the local may go away. Nothing reaches a sink until
    // the next pollEvents.
    void push(SDL_Event event) {
        event.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&event);
    }

    // A left click (down and up) at a window pixel.
    void pushClick(Uint32 windowId, int x, int y) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            // Zeroing leaves the mouse id at 0, which is not SDL_TOUCH_MOUSEID, so the click
            // passes as one from a real mouse.
            SDL_Event e{};
            e.type = type;
            e.button.windowID = windowId;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            push(e);
        }
    }

    // One finger down at a point given in fractions of the window.
    void pushFingerDown(Uint32 windowId, float x, float y) {
        // No release follows. A finger that was accepted would stay down and be cancelled by the
        // next press, which a later step would see in its log.
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = windowId;
        push(e);
    }

    fs::path dir_;
    tt::Ptr<tt::View> view_;
    // Static because one server serves all tests of the fixture, while dir_ and view_ belong to a
    // single test.
    static std::unique_ptr<VirtualDisplay> server_;
    // An empty setupError_ means the suite setup went through; SetUp decides by it alone.
    static std::string setupError_, savedDisplay_, savedDriver_;
};

std::unique_ptr<VirtualDisplay> SdlWindowTest::server_;
std::string SdlWindowTest::setupError_, SdlWindowTest::savedDisplay_, SdlWindowTest::savedDriver_;

// A plain TEST without the fixture: the calculation is static and needs no window, so it also runs
// where no display can be had.
TEST(WindowSizeTest, DesignAreaFitsTheUsableDisplay) {
    struct Case {
        int usableW, usableH, w, h;
    };
    // The size keeps the 3:4 shape and the tighter side decides. A usable height of 1050 gives a
    // width of 787.5, expected as 787, so the fraction is dropped. A usable width of 600 gives a
    // height of 800, far below the 2000 available.
    const Case cases[] = {
        {1280, 1024, 768, 1024},  // exactly the design size
        {1920, 1050, 787, 1050},  // fractional scale up to the usable height
        {3840, 2100, 1575, 2100},
        {1366, 728, 546, 728},    // a small laptop: scaled down
        {600, 2000, 600, 800},    // a narrow display limits by width
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        WindowFrontend::fitDesignArea(c.usableW, c.usableH, w, h);
        EXPECT_EQ(w, c.w) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(h, c.h) << c.usableW << "x" << c.usableH;
    }
}

TEST_F(SdlWindowTest, OpensAPortraitWindowThatFitsTheDisplay) {
    auto frontend = openWindow();
    ASSERT_TRUE(frontend);
    SDL_Window* window = frontend->window();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Tumbletot");
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // This bound and the one of two pixels below it together pin the height to the usable height.
    // That holds where height is the tighter side, so the display must be at least as wide as 3:4.
    EXPECT_LE(h, usable.h);
    EXPECT_NEAR(static_cast<double>(w) / h, 0.75, 0.01) << w << "x" << h;
    EXPECT_GE(h, usable.h - 2) << "as large as fits";
    EXPECT_EQ(view_->getFrameSize(), tt::Size(static_cast<float>(frontend->renderDevice().targetWidth()),
                                              static_cast<float>(frontend->renderDevice().targetHeight())));
    EXPECT_TRUE(frontend->realTime());
    const double before = frontend->secondsNow();
    SDL_Delay(20);
    // Only a lower bound, a little under the 20 ms slept: a busy machine may sleep longer, but the
    // clock must not stand still or run slow.
    EXPECT_GT(frontend->secondsNow() - before, 0.015);
    std::cout << "renderer: " << frontend->rendererName() << (frontend->hasVsync() ? " with" : " without")
              << " vsync, window " << w << "x" << h << "\n";
}

// Checks one frame three ways, in this order: read from the device before presenting, seen on the
// X server's screen after presenting, and read from the device again. The picture must be the same
// test frame each time.
TEST_F(SdlWindowTest, FrameIsOnScreenAndInTheScreenshot) {
    auto frontend = openWindow();
    ASSERT_TRUE(frontend);
    tt::RenderDevice& device = frontend->renderDevice();
    const int w = device.targetWidth(), h = device.targetHeight();
    drawTestFrame(device);
    std::string error;
    const std::string shot = (dir_ / "device.png").string();
    ASSERT_TRUE(device.saveScreenshot(shot, error)) << error;
    frontend->present();
    // Presenting hands the frame to the X server, which shows it in its own time; the outside
    // screenshot below would otherwise race with it.
    settle(*frontend, 300);

    test_support::RgbaPicture fromDevice;
    ASSERT_TRUE(test_support::readRgbaPicture(shot, fromDevice, &error)) << error;
    EXPECT_EQ(fromDevice.width, w);
    EXPECT_EQ(fromDevice.height, h);
    {
        SCOPED_TRACE("read back from the window renderer");
        expectTestFrame(fromDevice, 0, 0, w, h);
    }

    // What the X server shows, taken by an outside tool.
    if (std::system("command -v import >/dev/null 2>&1") != 0) {
        std::cout << "imagemagick's import not on PATH: the outside screenshot is skipped\n";
    } else {
        const std::string screen = (dir_ / "screen.png").string();
        // The whole root window is captured, not just ours, which is why the probes below are
        // shifted by the window's position. DISPLAY is always set here, since SetUpTestSuite
        // either found it or set it.
        const std::string command = "import -display " + std::string(std::getenv("DISPLAY")) +
                                    " -window root '" + screen + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        test_support::RgbaPicture fromScreen;
        ASSERT_TRUE(test_support::readRgbaPicture(screen, fromScreen, &error)) << error;
        int x = 0, y = 0;
        SDL_GetWindowPosition(frontend->window(), &x, &y);
        SCOPED_TRACE("the X server's screen");
        expectTestFrame(fromScreen, x, y, w, h);
    }

    // After presenting, the frame is still in the window's kept texture: the
    // screenshot reads it without drawing it again.
    int redraws = 0;
    // If the device did fall back on drawing again, the callback would produce the right picture
    // and the pixel probes would still pass. The counter is what tells a kept frame from a redrawn
    // one.
    frontend->sdlDevice().setRedraw([&] {
        ++redraws;
        drawTestFrame(device);
    });
    const std::string again = (dir_ / "again.png").string();
    ASSERT_TRUE(device.saveScreenshot(again, error)) << error;
    EXPECT_EQ(redraws, 0);
    test_support::RgbaPicture redrawn;
    ASSERT_TRUE(test_support::readRgbaPicture(again, redrawn, &error)) << error;
    SCOPED_TRACE("screenshot after present");
    expectTestFrame(redrawn, 0, 0, w, h);
}

TEST_F(SdlWindowTest, InputBecomesOneFingerInDesignUnits) {
    auto frontend = openWindow();
    ASSERT_TRUE(frontend);
    const Uint32 windowId = SDL_GetWindowID(frontend->window());
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(frontend->window(), &windowW, &windowH);
    // At this size one window pixel is one design unit, so an expected point is simply (x, 1024 -
    // y): pixel (100, 200) becomes (100, 824). On a display that leaves less room the window opens
    // smaller and the test stops here.
    ASSERT_EQ(windowW, 768) << "the probes below assume a window at the design size";
    ASSERT_EQ(windowH, 1024);

    // For a press or release, button is the one that changed. For a motion it is the one held
    // during the move, and 0 means that none is held.
    auto mouse = [&](Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = windowId;
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
            // The state is a bit mask, so the left button, number 1, becomes bit 0. Zero must not
            // go through the macro, which would shift by minus one.
            e.motion.state = button ? SDL_BUTTON(button) : 0;
        } else {
            e.button.windowID = windowId;
            e.button.which = which;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    };
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = windowId;
        push(e);
    };
    auto wheel = [&](int x, int y, float dx, float dy, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId;
        e.wheel.which = which;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        e.wheel.preciseX = dx;
        e.wheel.preciseY = dy;
        // The whole-number fields cut fractions off, so half a notch is 0 here and 0.5 only in the
        // precise fields. The half-notch case below passes only if the precise ones are read.
        e.wheel.x = static_cast<Sint32>(dx);
        e.wheel.y = static_cast<Sint32>(dy);
        e.wheel.direction = direction;
        push(e);
    };
    auto keyUp = [&](SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.keysym.sym = key;
        push(e);
    };
    auto windowEvent = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = what;
        push(e);
    };

    struct Case {
        const char* name;
        // A function rather than a list of ready events, so that a case pushes its events when its
        // turn comes. Pushed while the table is built, they would all wait in the queue together
        // and land in the first case's sink.
        std::function<void()> events;
        std::vector<std::string> log;
        std::vector<Vec2> points;
        std::vector<Vec2> deltas = {};  // of the scrolls
    };
    const std::vector<Case> cases = {
        {"left button is a finger; y goes up in design units",
         [&] {
             mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
             mouse(SDL_MOUSEMOTION, 110, 210);
             mouse(SDL_MOUSEBUTTONUP, 120, 220);
             mouse(SDL_MOUSEMOTION, 130, 230, 0);  // moving without a button is nothing
         },
         {"down", "move", "up"},
         {{100, 824}, {110, 814}, {120, 804}}},
        {"other buttons and touch-made mouse events are ignored",
         [&] {
             // SDL can make mouse events out of touches and marks them with SDL_TOUCH_MOUSEID.
             // Taking those as well would report each touch twice, once as a finger and once as
             // the mouse.
             mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
             mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_RIGHT);
             mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
             mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
         },
         {},
         {}},
        {"a resting finger gives way to the next one and is cancelled",
         [&] {
             // Only the newest pointer counts. Finger 1 goes down at (384, 768); finger 2 cancels
             // it at that same point and starts its own touch at (76.8, 921.6). What finger 1 does
             // afterwards is dropped, even its release. The same happens when the mouse takes over
             // from finger 2 at (192, 0).
             finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f);
             finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);
             finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f);
             finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f);  // the resting one is nothing now
             finger(SDL_FINGERUP, 2, 0.2f, 0.2f);
             finger(SDL_FINGERUP, 1, 0.75f, 0.5f);
             finger(SDL_FINGERDOWN, 2, 0.25f, 1.0f);
             mouse(SDL_MOUSEBUTTONDOWN, 1, 1);  // the mouse takes over from a touch too
             finger(SDL_FINGERUP, 2, 0.25f, 1.0f);
             mouse(SDL_MOUSEBUTTONUP, 2, 2);
         },
         {"down", "cancel", "down", "move", "up", "down", "cancel", "down", "up"},
         {{384, 768}, {384, 768}, {76.8f, 921.6f}, {153.6f, 819.2f}, {153.6f, 819.2f}, {192, 0}, {192, 0},
          {1, 1023}, {2, 1022}}},
        {"a release lost outside the window ends the touch",
         [&] {
             // A motion with no button held shows that the release was missed, so the touch ends
             // where that motion is, at x 200. A second press without a release ends the old touch
             // at its own last point, x 300, before the new one starts at x 400. Both count as
             // "up", not "cancel".
             mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
             mouse(SDL_MOUSEMOTION, 200, 100, 0);
             mouse(SDL_MOUSEBUTTONDOWN, 300, 100);
             mouse(SDL_MOUSEBUTTONDOWN, 400, 100);
             mouse(SDL_MOUSEBUTTONUP, 400, 100);
         },
         {"down", "up", "down", "up", "down", "up"},
         {{100, 924}, {200, 924}, {300, 924}, {300, 924}, {400, 924}, {400, 924}}},
        // A notch is 64 design units; turned towards the player (negative y) it
        // moves the content up, as a finger moving up does, showing what lies below.
        {"the wheel scrolls where the mouse is, as a drag would",
         [&] {
             // The expected delta is the notches times -64: -1 gives 64 and 0.5 gives -32. The
             // flipped direction reverses the sign first, so its +1 counts as -1 and gives 64
             // again.
             wheel(100, 200, 0, -1);
             wheel(100, 200, 0, 0.5f);                           // a touchpad's half notch
             wheel(100, 200, 0, 1, SDL_MOUSEWHEEL_FLIPPED);      // "natural" scrolling
             wheel(100, 200, 0, 1, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID);  // made from a touch: nothing
             wheel(100, 200, 0, 0);                              // nothing
         },
         {"scroll", "scroll", "scroll"},
         {{100, 824}, {100, 824}, {100, 824}},
         {{0, 64}, {0, -32}, {0, 64}}},
        {"Escape, Backspace and Back are the Back key; others keep their code",
         [&] {
             // Releases alone are pushed, with no key-down before them, so the sink hears of a key
             // without the press having been seen.
             keyUp(SDLK_ESCAPE);
             keyUp(SDLK_BACKSPACE);
             keyUp(SDLK_AC_BACK);
             keyUp(SDLK_a);
             keyUp(SDLK_F5);
         },
         {"key 6", "key 6", "key 6", "key " + std::to_string(SDLK_a), "key " + std::to_string(SDLK_F5)},
         {}},
        {"minimised is background once, restored is foreground once",
         [&] {
             windowEvent(SDL_WINDOWEVENT_SHOWN);  // not after a background: nothing
             // Hiding and coming back each send two events here, and only the first of each pair
             // changes the state, so the second must not be reported again.
             windowEvent(SDL_WINDOWEVENT_MINIMIZED);
             windowEvent(SDL_WINDOWEVENT_HIDDEN);
             windowEvent(SDL_WINDOWEVENT_RESTORED);
             windowEvent(SDL_WINDOWEVENT_SHOWN);
         },
         {"background", "foreground"},
         {}},
        {"a touch held while the window hides is lifted first",
         [&] {
             // The game gets the "up" at the last known point before it is told of the background,
             // so it isn't left with a finger down. The real release comes later, finds no touch
             // and is dropped.
             mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
             windowEvent(SDL_WINDOWEVENT_MINIMIZED);
             mouse(SDL_MOUSEBUTTONUP, 100, 200);
         },
         {"down", "up", "background"},
         {{100, 824}, {100, 824}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        c.events();
        // True means carry on. Only the close event at the end of this test is expected to give
        // false.
        EXPECT_TRUE(frontend->pollEvents(sink));
        EXPECT_EQ(sink.log, c.log);
        // Sizes are asserted before the loops index both lists, since a missing event would
        // otherwise read past the end.
        ASSERT_EQ(sink.deltas.size(), c.deltas.size());
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            EXPECT_NEAR(sink.deltas[i].x, c.deltas[i].x, 0.01) << i;
            EXPECT_NEAR(sink.deltas[i].y, c.deltas[i].y, 0.01) << i;
        }
        ASSERT_EQ(sink.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(sink.points[i].x, c.points[i].x, 0.01) << i;
            EXPECT_NEAR(sink.points[i].y, c.points[i].y, 0.01) << i;
        }
        // Leave the window in the foreground with no finger down for the next case.
        windowEvent(SDL_WINDOWEVENT_RESTORED);
        RecordingSink rest;
        // Takes up the "foreground" that a case ending in the background causes here, so it
        // doesn't show in the next case's log.
        frontend->pollEvents(rest);
    }

    // Closing comes last because it ends the run; the cases above need a frontend that goes on
    // polling.
    RecordingSink closing;
    windowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(frontend->pollEvents(closing));
    EXPECT_EQ(closing.log, std::vector<std::string>{"quit"});
}

TEST_F(SdlWindowTest, AMinimisedOrHiddenWindowIsSilentUntilItIsBack) {
    auto frontend = openWindow();
    ASSERT_TRUE(frontend);
    // The audio interface is narrowed to the mixer backend, whose isOpen and deviceSilent the test
    // asks for.
    auto* mixer = dynamic_cast<tt_sdl::MixerAudioBackend*>(&frontend->audio());
    ASSERT_NE(mixer, nullptr);
    if (!mixer->isOpen()) GTEST_SKIP() << "no sound device, not even the dummy one";
    const Uint32 windowId = SDL_GetWindowID(frontend->window());
    auto windowEvent = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = what;
        push(e);
    };
    struct Step {
        Uint8 event;
        bool silent;
        const char* lifecycle;  // what the game is told, if anything
    };
    // Each row starts in the state the row before left behind. After HIDDEN the following
    // MINIMIZED changes nothing, and a single SHOWN is enough to bring back both sound and
    // foreground: the events are not counted against each other.
    const Step steps[] = {
        {SDL_WINDOWEVENT_MINIMIZED, true, "background"}, {SDL_WINDOWEVENT_RESTORED, false, "foreground"},
        {SDL_WINDOWEVENT_HIDDEN, true, "background"},    {SDL_WINDOWEVENT_MINIMIZED, true, nullptr},
        {SDL_WINDOWEVENT_SHOWN, false, "foreground"},    {SDL_WINDOWEVENT_RESTORED, false, nullptr},
    };
    EXPECT_FALSE(mixer->deviceSilent());
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.event));
        RecordingSink sink;
        windowEvent(step.event);
        frontend->pollEvents(sink);
        EXPECT_EQ(mixer->deviceSilent(), step.silent);
        EXPECT_EQ(sink.log, step.lifecycle ? std::vector<std::string>{step.lifecycle} : std::vector<std::string>{});
    }
}

TEST_F(SdlWindowTest, ResizingCoversTheWindowWithoutBars) {
    auto frontend = openWindow();
    ASSERT_TRUE(frontend);
    struct Case {
        int w, h;
        Vec2 topLeftInDesign;  // where the window's top left corner lands
        tt::Size visible;
    };
    // The larger of the two scales wins, so the design covers the window. For 600x600 that is
    // 600/768, which leaves 768 of 1024 units visible in height, cut by 128 at each end, so the
    // top edge is at 896. For 450x800 it is 800/1024, leaving 576 of 768 in width, so the left
    // edge is at 96.
    const Case cases[] = {
        {600, 600, {0, 896}, {768, 768}},     // wider than 3:4: top and bottom cropped
        {450, 800, {96, 1024}, {576, 1024}},  // 9:16, the narrowest cover: the sides cropped
        {384, 512, {0, 1024}, {768, 1024}},   // the design shape at half size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SDL_SetWindowSize(frontend->window(), c.w, c.h);
        RecordingSink sink;
        // The X server applies the new size in its own time. Polling goes on until the view has
        // taken it over, for about two seconds at most, and the assertion after the loop catches a
        // size that never came.
        for (int waited = 0; waited < 2000; waited += 10) {
            frontend->pollEvents(sink);
            if (view_->getFrameSize() == tt::Size(static_cast<float>(c.w), static_cast<float>(c.h))) break;
            SDL_Delay(10);
        }
        ASSERT_EQ(view_->getFrameSize(), tt::Size(static_cast<float>(c.w), static_cast<float>(c.h)));
        EXPECT_NEAR(view_->getVisibleSize().width, c.visible.width, 0.5);
        EXPECT_NEAR(view_->getVisibleSize().height, c.visible.height, 0.5);

        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.windowID = SDL_GetWindowID(frontend->window());
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = 0;
        down.button.y = 0;
        push(down);
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        push(up);
        // Drops anything recorded while the window was resizing, so index 0 below is the press
        // just pushed.
        sink.points.clear();
        frontend->pollEvents(sink);
        ASSERT_EQ(sink.points.size(), 2u);
        EXPECT_NEAR(sink.points[0].x, c.topLeftInDesign.x, 0.5);
        EXPECT_NEAR(sink.points[0].y, c.topLeftInDesign.y, 0.5);
    }
}

TEST_F(SdlWindowTest, FullscreenCoversTheScreen) {
    tt_sdl::WindowOptions options;
    options.fullscreen = true;
    auto frontend = openWindow(options);
    ASSERT_TRUE(frontend);
    EXPECT_TRUE(SDL_GetWindowFlags(frontend->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// One window after another in one process, each closed before the next opens
// (the benchmarks and these tests do that): every one must open and draw. An
// X server that resets when its last client leaves drops the next connection
// about one time in five.
TEST_F(SdlWindowTest, OpensAgainAndAgainAfterTheLastWindowClosed) {
    // With one connection in five lost, twenty windows would all open only about once in a hundred
    // runs (0.8 to the power of 20 is about 0.01), so the trouble hardly slips through.
    constexpr int kWindows = 20;
    int opened = 0;
    for (int i = 0; i < kWindows; ++i) {
        tt_sdl::WindowOptions options;
        options.width = 200;
        options.height = 300;
        // Local to the loop body, so the window closes at the end of each round, before the next
        // one opens.
        WindowFrontend frontend(options);
        if (!frontend.valid()) {
            ADD_FAILURE() << "window " << i + 1 << " of " << kWindows << ": " << frontend.error();
            // Goes on with the next window, so one run shows how many failed rather than only the
            // first.
            continue;
        }
        ++opened;
        frontend.createView("Tumbletot");
        drawTestFrame(frontend.renderDevice());
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(frontend.sdlDevice().readPixels(rgba, w, h, error)) << error;
        ASSERT_EQ(rgba.size(), static_cast<size_t>(w) * h * 4);
        // The clear colour shows in the lower left quarter of the drawn frame.
        const size_t at = (static_cast<size_t>(h - 1) * w) * 4;
        // The offset is that of the first pixel in the last row, four bytes to a pixel; for
        // 200x300 it is 299 * 200 * 4 = 239200. Adding 2 picks blue, which is 200 in the clear
        // colour and 0 in both the red and the green rectangle.
        EXPECT_EQ(rgba[at + 2], 200) << "window " << i + 1;
        frontend.present();
    }
    EXPECT_EQ(opened, kWindows);
}

TEST_F(SdlWindowTest, NoDisplayIsAClearError) {
    struct Case {
        const char* driver;  // "" leaves SDL to pick one
    };
    for (const Case& c : {Case{""}, Case{"x11"}}) {
        SCOPED_TRACE(c.driver);
        // Copied into a string because the setenv on the next line may invalidate what getenv
        // returned.
        const std::string display = std::getenv("DISPLAY");
        setenv("DISPLAY", ":9876", 1);
        if (*c.driver) {
            setenv("SDL_VIDEODRIVER", c.driver, 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
        std::string error;
        auto frontend = tt_sdl::makeWindowFrontend(tt_sdl::WindowOptions{}, error);
        // Both variables are put back before anything is checked, so the next round and the tests
        // after this one find the real display again.
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        EXPECT_EQ(frontend, nullptr);
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// The window's frames are drawn into a kept texture: drawn only where they
// changed, they equal the same frames drawn whole (the renderer SDL picks
// here: Mesa's software GL under Xvfb).
TEST_F(SdlWindowTest, FramesDrawnOnlyWhereTheyChangedEqualWholeOnes) {
    // A small window keeps the many frames of the random run cheap to draw.
    tt_sdl::WindowOptions options;
    options.width = 240;
    options.height = 320;
    auto frontend = openWindow(options);
    ASSERT_TRUE(frontend->valid()) << frontend->error();
    tt_sdl::SdlRenderDevice& device = frontend->sdlDevice();
    ASSERT_EQ(device.targetWidth(), 240);
    tt_test::writeRedrawPictures(dir_.string());
    // The root points into this test's own directory, where the pictures were just written; it is
    // reset at the end because the file utilities are shared by the whole process.
    tt::FileUtils::instance().setRoot(dir_.string());
    auto* director = tt::Director::getInstance();
    director->setRenderDevice(&device);
    constexpr int kFrames = 120;
    const tt_test::RandomRunResult result = tt_test::runRandomScenes(device, true, kFrames);
    // At least 41 of the 120 frames must have been drawn in part. Without this the comparison
    // could pass with every frame drawn whole, having shown nothing.
    EXPECT_GT(result.partial, kFrames / 3) << "the window kept its frames (" << frontend->rendererName() << ")";
    // The director holds a plain pointer to a device that belongs to the frontend, so it has to
    // let go before the frontend is destroyed at the end of the test.
    director->setRenderDevice(nullptr);
    tt::FileUtils::instance().reset();
}

TEST_F(SdlWindowTest, AWideWindowIgnoresTouchesOnItsBandsAndTurnsASidewaysScene) {
    auto frontend = openWindow();
    ASSERT_TRUE(frontend);
    SDL_SetWindowSize(frontend->window(), 1024, 768);
    settle(*frontend);
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(frontend->window(), &windowW, &windowH);
    // On a real desktop a window manager may refuse the size, and all the points below are worked
    // out for exactly this one.
    if (windowW != 1024 || windowH != 768) GTEST_SKIP() << "the window manager kept another size";
    const Uint32 windowId = SDL_GetWindowID(frontend->window());
    auto click = [&](int x, int y) { pushClick(windowId, x, y); };
    auto fingerDown = [&](float x, float y) { pushFingerDown(windowId, x, y); };
    struct Step {
        const char* name;
        bool sideways;
        std::function<void()> events;
        std::vector<std::string> log;
        Vec2 first;  // design point of the first event, when there is one
    };
    // At 0.75 the design area is 576 pixels wide, leaving 224 on either side. Pixel (524, 168) is
    // 300 right of its left edge and 600 above the bottom, hence (400, 800). Turned, the scale is
    // 1 and the axes swap: design x is the window's y and design y its x, so (1000, 12) becomes
    // (12, 1000).
    const Step steps[] = {
        {"left band", false, [&] { click(100, 400); }, {}, {}},
        {"right band", false, [&] { click(1000, 100); }, {}, {}},
        {"finger on a band", false, [&] { fingerDown(0.05f, 0.5f); }, {}, {}},
        // The design area spans x 224..800 at a scale of 0.75.
        {"design area", false, [&] { click(224 + 300, 768 - 600); }, {"down", "up"}, Vec2(400, 800)},
        // A sideways scene fills the window turned: no bands, the top right is the design's upper left.
        {"turned", true, [&] { click(1000, 12); }, {"down", "up"}, Vec2(12, 1000)},
        {"turned, where a band was", true, [&] { click(100, 400); }, {"down", "up"}, Vec2(400, 100)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        auto scene = tt::Scene::create();
        scene->setLaidOutSideways(step.sideways);
        // The scene must be running before the events are polled, because whether it lies sideways
        // decides how points are mapped and whether there are bands at all.
        tt::Director::getInstance()->runWithScene(scene);
        RecordingSink sink;
        step.events();
        frontend->pollEvents(sink);
        // The finger put down on a band is never lifted, yet the step after it expects plain
        // "down", "up" with no "cancel": a touch on a band isn't tracked at all.
        EXPECT_EQ(sink.log, step.log);
        if (!sink.points.empty()) {
            // One window pixel is 1.33 design units at a scale of 0.75, so the tolerance is a
            // little over one pixel.
            EXPECT_NEAR(sink.points[0].x, step.first.x, 1.5f);
            EXPECT_NEAR(sink.points[0].y, step.first.y, 1.5f);
        }
    }
    // Lets go of the scene while the window is still open; the reset in TearDown comes only after
    // the frontend has been destroyed.
    tt::Director::reset();
}

TEST_F(SdlWindowTest, ATallWindowIgnoresTouchesOnTheBandsAboveAndBelow) {
    auto frontend = openWindow();
    ASSERT_TRUE(frontend);
    SDL_SetWindowSize(frontend->window(), 412, 915);
    settle(*frontend);
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(frontend->window(), &windowW, &windowH);
    if (windowW != 412 || windowH != 915) GTEST_SKIP() << "the window manager kept another size";
    // The window is narrower than 9:16, so the crop stops at 576 units of width and the height
    // left over becomes bands: 1024 units at 412/576 take 732.4 of the 915 pixels, leaving 91.3
    // above and below.
    EXPECT_NEAR(view_->getVisibleSize().width, 576, 0.5);
    EXPECT_NEAR(view_->getVisibleSize().height, 1024, 0.5);
    const Uint32 windowId = SDL_GetWindowID(frontend->window());
    auto click = [&](int x, int y) { pushClick(windowId, x, y); };
    auto fingerDown = [&](float x, float y) { pushFingerDown(windowId, x, y); };
    struct Step {
        const char* name;
        std::function<void()> events;
        std::vector<std::string> log;
        Vec2 first;
    };
    // The design area spans y 91.3..823.7 at a scale of 412/576, x 96..672 in design units.
    const Step steps[] = {
        {"top band", [&] { click(200, 40); }, {}, {}},
        {"bottom band", [&] { click(200, 900); }, {}, {}},
        {"finger on the top band", [&] { fingerDown(0.5f, 0.02f); }, {}, {}},
        {"left edge of the design area", [&] { click(0, 457); }, {"down", "up"}, Vec2(96, 512.7f)},
        {"just inside the top", [&] { click(411, 95); }, {"down", "up"}, Vec2(670.6f, 1018.7f)},
    };
    // One upright scene serves all the steps, since nothing here depends on turning.
    auto scene = tt::Scene::create();
    tt::Director::getInstance()->runWithScene(scene);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        RecordingSink sink;
        step.events();
        frontend->pollEvents(sink);
        EXPECT_EQ(sink.log, step.log);
        if (!sink.points.empty()) {
            EXPECT_NEAR(sink.points[0].x, step.first.x, 1.5f);
            EXPECT_NEAR(sink.points[0].y, step.first.y, 1.5f);
        }
    }
    tt::Director::reset();
}

}  // namespace
