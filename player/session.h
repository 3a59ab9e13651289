// One run of the game inside the player: the engine wired to a frontend, the
// stored settings and resources in place, and LearningApp launched. It owns
// the one frame loop (step), which every frontend drives: the desktop loop
// (run), the browser's animation frames, the headless clock. It is the
// script's driver and the platform's event sink.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/one_finger.h"
#include "player/frame_pacer.h"
#include "player/options.h"
#include "player/script_player.h"

namespace player {

class Session : public Driver, public tt_frontend::EventSink {
public:
    Session(tt_frontend::Frontend& frontend, const Options& options);
    ~Session() override;

    // A host bridge to use instead of the desktop one (the JVM host); before launch.
    void useHostBridge(std::unique_ptr<tt::HostBridge> host) { host_ = std::move(host); }
    // Installs backends, resources and settings, then starts and launches the game.
    bool launch(std::string& error);

    // A checked script, run before the ticks it is due at. With PlayOn the game
    // goes on after the script (the browser); with Stop, run() returns then.
    enum class AfterScript { Stop, PlayOn };
    void play(std::vector<Command> commands, AfterScript after = AfterScript::Stop);
    bool scriptDone() const { return script_ && script_->done(); }
    const RunResult& scriptResult() const;

    // One pass of the frame loop: the platform's events, the ticks the clock has
    // due (a real-time frontend's: as many as real time asks for, see FramePacer;
    // the headless clock's: one), each after what the script has due, then a
    // drawing when the frontend shows frames. Returns the ticks run.
    int step();
    // Real seconds until the next tick is due (0 for the headless clock).
    double secondsUntilNextStep();
    // Steps, waiting between them on a real-time frontend, until the game ends,
    // the window closes, or (AfterScript::Stop) the script is done.
    void run();

    double frameInterval() const;

    // Driver
    void touchDown(tt::Vec2 point) override;
    void touchMove(tt::Vec2 point) override;
    void touchUp(tt::Vec2 point) override;
    void keyRelease(int code) override;
    void enterBackground() override;
    void enterForeground() override;
    bool screenshot(const std::string& path, std::string& error) override;
    bool dump(const std::string& path, std::string& error) override;
    bool finished() const override;

    // EventSink (window events); the touch calls above serve both.
    void touchCancel(tt::Vec2 point) override;
    void scroll(tt::Vec2 point, tt::Vec2 delta) override;
    void keyReleased(int code) override { keyRelease(code); }
    void background() override { enterBackground(); }
    void foreground() override { enterForeground(); }
    void quit() override { closed_ = true; }

private:
    tt_frontend::Frontend& frontend_;
    // A script's `down` before the last one's `up` is another finger: the
    // resting one gives way, as on a touch screen. Window events arrive
    // already one finger, which this leaves as they are.
    tt_frontend::OneFinger fingers_;
    tt_frontend::OneFinger::Pointer lastFinger_ = 0;
    Options options_;
    std::unique_ptr<std::ostream> silent_;
    std::unique_ptr<tt::HostBridge> host_;
    bool closed_ = false;
    FramePacer pacer_;
    std::unique_ptr<ScriptPlayer> script_;
    bool stopWithScript_ = true;
};

}  // namespace player
