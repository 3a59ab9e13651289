#include "player/session.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/learning_app.h"
#include "headless/desktop_host.h"
#include "services/host_methods.h"
#include "player/frame_pacer.h"
#include "services/language.h"
#include "tt/tt.h"

namespace player {

Session::Session(tt_frontend::Frontend& frontend, const Options& options)
    : frontend_(frontend), options_(options) {}

Session::~Session() {
    tt::View::setFactory(nullptr);
    language::reset();
    app::shutDown();
    tt::Director::reset();
}

bool Session::launch(std::string& error) {
    tt::FileUtils::instance().setRoot(options_.contentDir);
    language::use(language::choose(options_.language, options_.contentDir,
                                   [](const char* name) { return std::getenv(name); }));
    tt::UserDefault::instance().setDataFolder(options_.dataDir);

    // Host calls are in the trace either way; the readable lines go to stderr
    // for windowed runs, and for headless ones only when the log is echoed.
    bool echoHost = frontend_.realTime() || tt::Trace::instance().echoLog();
    if (!host_) {
        if (!echoHost) silent_ = std::make_unique<std::ostream>(nullptr);
        host_ = std::make_unique<tt_headless::DesktopHost>(echoHost ? std::cerr : *silent_,
                                                           services::hostContract());
    }

    auto* director = tt::Director::getInstance();
    director->setRenderDevice(&frontend_.renderDevice());
    director->setAudioBackend(&frontend_.audio());
    director->setHostBridge(host_.get());
    tt::View::setFactory([this](const std::string& title) { return frontend_.createView(title); });

    app::startUp(nullptr);
    LearningApp* application = app::application();
    if (!application) {
        error = "the application could not be created";
        return false;
    }
    application->run();  // asks for the surface attributes, then launches
    nextFrameAt_ = frontend_.secondsNow();
    return true;
}

void Session::runInteractive() {
    auto* director = tt::Director::getInstance();
    // As many engine frames as real time asks for, then one drawing.
    FramePacer pacer(frameInterval());
    pacer.start(frontend_.secondsNow());
    while (!finished()) {
        if (!frontend_.pollEvents(*this)) closed_ = true;
        if (finished()) break;
        int steps = pacer.stepsDue(frontend_.secondsNow());
        for (int i = 0; i < steps && !finished(); ++i) {
            director->tick();
            director->updateAudio();
        }
        if (director->needsDrawing() && director->drawScene()) frontend_.present();
        double wait = pacer.secondsUntilNextStep(frontend_.secondsNow());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}

double Session::frameInterval() const {
    return tt::Director::getInstance()->getAnimationInterval();
}

void Session::frame() {
    auto* director = tt::Director::getInstance();
    if (frontend_.realTime()) {
        if (!frontend_.pollEvents(*this)) closed_ = true;
        if (finished()) return;
    }
    director->tick();
    director->updateAudio();
    if (frontend_.realTime()) {
        if (director->needsDrawing() && director->drawScene()) frontend_.present();
        pace();
    }
}

// Keeps a real-time run at one frame per interval; after a stall it catches up
// by not waiting rather than by racing.
void Session::pace() {
    double interval = frameInterval();
    nextFrameAt_ += interval;
    double now = frontend_.secondsNow();
    if (nextFrameAt_ > now) {
        std::this_thread::sleep_for(std::chrono::duration<double>(nextFrameAt_ - now));
    } else if (now - nextFrameAt_ > 0.25) {
        nextFrameAt_ = now;
    }
}

namespace {
void toDirector(const std::vector<tt_frontend::FingerEvent>& events) {
    auto* director = tt::Director::getInstance();
    for (const tt_frontend::FingerEvent& e : events) {
        switch (e.kind) {
            case tt_frontend::FingerEvent::Kind::Down: director->touchBegan(0, e.point); break;
            case tt_frontend::FingerEvent::Kind::Move: director->touchMoved(0, e.point); break;
            case tt_frontend::FingerEvent::Kind::Up: director->touchEnded(0, e.point); break;
            case tt_frontend::FingerEvent::Kind::Cancel: director->touchCancelled(0, e.point); break;
        }
    }
}
}  // namespace

void Session::touchDown(tt::Vec2 point) {
    std::vector<tt_frontend::FingerEvent> events;
    fingers_.down(++lastFinger_, point, events);
    toDirector(events);
}

void Session::touchMove(tt::Vec2 point) {
    std::vector<tt_frontend::FingerEvent> events;
    fingers_.move(lastFinger_, point, events);
    toDirector(events);
}

void Session::touchUp(tt::Vec2 point) {
    std::vector<tt_frontend::FingerEvent> events;
    fingers_.up(lastFinger_, point, events);
    toDirector(events);
}

void Session::touchCancel(tt::Vec2) {
    std::vector<tt_frontend::FingerEvent> events;
    fingers_.cancel(lastFinger_, events);
    toDirector(events);
}

void Session::scroll(tt::Vec2 point, tt::Vec2 delta) { tt::Director::getInstance()->scroll(point, delta); }

void Session::keyRelease(int code) { tt::Director::getInstance()->keyReleased(code); }

void Session::enterBackground() {
    if (LearningApp* application = app::application()) application->enterBackground();
}

void Session::enterForeground() {
    if (LearningApp* application = app::application()) application->enterForeground();
}

bool Session::screenshot(const std::string& path, std::string& error) {
    auto* director = tt::Director::getInstance();
    director->drawScene();
    return frontend_.renderDevice().saveScreenshot(path, error);
}

bool Session::dump(const std::string& path, std::string& error) {
    return tt::writeFileAtomically(path, tt::dumpRunningScene() + "\n", error);
}

bool Session::finished() const { return closed_ || tt::Director::getInstance()->hasEnded(); }

}  // namespace player
