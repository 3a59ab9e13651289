/*
 * Runs the game on one frontend by wiring the engine's shared objects to it and driving them from
 * a single loop. launch installs the backends and starts the application, play may add a script,
 * and run repeats step until there is a reason to stop. Each step takes in the platform's events,
 * then alternates script and ticks, then draws if needed. Touches from the window and from the
 * script take the same path, through fingers_ to the director.
 */
#include "player/session.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/learning_app.h"
#include "headless/desktop_host.h"
#include "services/host_methods.h"
#include "services/language.h"
#include "tt/tt.h"

namespace player {

Session::Session(tt_frontend::Frontend& frontend, const Options& options)
    : frontend_(frontend), options_(options) {}

// The director, the view factory and the application are reached globally and would outlive this
// session, and the factory holds a pointer to it. Members are destroyed after this body, so the
// host bridge still exists while the application and director are taken down.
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
    tt::UserDefault::instance().setDataFolder(options_.dataDir, options_.dataBase);

    // Host calls are in the trace either way; the readable lines go to stderr
    // for windowed runs, and for headless ones only when the log is echoed.
    bool echoHost = frontend_.realTime() || tt::Trace::instance().echoLog();
    if (!host_) {
        // A stream with no buffer discards what is written to it. silent_ is declared before host_
        // and so is destroyed after it, which keeps the stream alive as long as the host. A bridge
        // set through useHostBridge skips all this.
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
    // Read after run(), so an interval the application sets while launching is the one used. The
    // start time is also taken here, which leaves the time spent launching out of the pacing.
    pacer_.setInterval(frameInterval());
    pacer_.start(frontend_.secondsNow());
    return true;
}

void Session::play(std::vector<Command> commands, AfterScript after) {
    // Replaces any earlier script along with its result. The interval is fixed at this moment: a
    // later change of the director's interval does not alter how many ticks a wait takes.
    script_ = std::make_unique<ScriptPlayer>(std::move(commands), *this, frameInterval());
    stopWithScript_ = after == AfterScript::Stop;
}

const RunResult& Session::scriptResult() const {
    // Stands in until play is called, with exit code 0 and no commands run. Otherwise the
    // reference points into script_ and is good only until the next play.
    static const RunResult none;
    return script_ ? script_->result() : none;
}

// Several ticks may run in one pass when real time has moved on, yet at most one drawing follows
// them. Once the game has finished, beforeTick cannot claim a tick, so the single call after the
// loop is enough to work off the remaining steps and mark the script done.
int Session::step() {
    auto* director = tt::Director::getInstance();
    if (!frontend_.pollEvents(*this)) closed_ = true;
    const bool realTime = frontend_.realTime();
    // May be 0 on a real-time frontend; the script is then not asked either, because its commands
    // belong to ticks.
    const int due = realTime ? pacer_.stepsDue(frontend_.secondsNow()) : 1;
    int ticks = 0;
    for (; ticks < due && !finished(); ++ticks) {
        // When the script runs out under Stop, the loop breaks before a tick the script did not
        // ask for. Under PlayOn the same false is ignored and the tick runs; from then on done()
        // keeps the script out of the way.
        if (script_ && !script_->done() && !script_->beforeTick() && stopWithScript_) break;
        director->tick();
        director->updateAudio();
    }
    // The game ended mid-command: the rest of it that takes no tick still goes
    // (a drag's release), as it would have before the end.
    if (finished() && script_ && !script_->done()) script_->beforeTick();
    // Headless runs draw only for a screenshot.
    if (realTime && !finished() && director->needsDrawing() && director->drawScene()) frontend_.present();
    return ticks;
}

double Session::secondsUntilNextStep() {
    return frontend_.realTime() ? pacer_.secondsUntilNextStep(frontend_.secondsNow()) : 0;
}

void Session::run() {
    // Without a script scriptDone() is false, so the loop goes on until the game ends or the
    // window closes, even though stopWithScript_ starts out true.
    while (!finished() && !(stopWithScript_ && scriptDone())) {
        step();
        double wait = secondsUntilNextStep();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}

double Session::frameInterval() const {
    return tt::Director::getInstance()->getAnimationInterval();
}

namespace {
// The director is always given touch 0, so it sees one finger whatever pointer numbers were used.
// One call on fingers_ can yield several events, and they are passed on in order.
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
    // Each press gets a new pointer number, and moves and releases use the latest. After two
    // presses in a row, 1 and 2, a release is for 2.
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

// The position is not needed: the finger is cancelled by its number alone.
void Session::touchCancel(tt::Vec2) {
    std::vector<tt_frontend::FingerEvent> events;
    fingers_.cancel(lastFinger_, events);
    toDirector(events);
}

void Session::scroll(tt::Vec2 point, tt::Vec2 delta) { tt::Director::getInstance()->scroll(point, delta); }

void Session::keyRelease(int code) { tt::Director::getInstance()->keyReleased(code); }

void Session::enterBackground() {
    // There may be no application, a case launch checks for too; the event is then dropped.
    if (LearningApp* application = app::application()) application->enterBackground();
}

void Session::enterForeground() {
    if (LearningApp* application = app::application()) application->enterForeground();
}

bool Session::screenshot(const std::string& path, std::string& error) {
    auto* director = tt::Director::getInstance();
    // Script commands run before the tick, while step draws after its ticks and, when headless,
    // not at all. Drawing here makes the picture show the scene as it stands at the command.
    director->drawScene();
    return frontend_.renderDevice().saveScreenshot(path, error);
}

bool Session::dump(const std::string& path, std::string& error) {
    return tt::writeFileAtomically(path, tt::dumpRunningScene() + "\n", error);
}

// True once the platform has closed the session or the game has ended. A script's quit sets
// neither, so under PlayOn the game continues after it.
bool Session::finished() const { return closed_ || tt::Director::getInstance()->hasEnded(); }

}  // namespace player
