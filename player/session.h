// One run of the game inside the player: the engine wired to a frontend, the
// stored settings and resources in place, and LearningApp launched. It is the
// script's driver and the window's event sink.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "frontend/frontend.h"
#include "frontend/one_finger.h"
#include "player/options.h"
#include "player/script_runner.h"

namespace player {

class Session : public Driver, public tt_frontend::EventSink {
public:
    Session(tt_frontend::Frontend& frontend, const Options& options);
    ~Session() override;

    // A host bridge to use instead of the desktop one (the JVM host); before launch.
    void useHostBridge(std::unique_ptr<tt::HostBridge> host) { host_ = std::move(host); }
    // Installs backends, resources and settings, then starts and launches the game.
    bool launch(std::string& error);
    // Real-time frontends without a script: frames until the window closes or the game ends.
    void runInteractive();

    // Driver
    double frameInterval() const override;
    void frame() override;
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
    void pace();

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
    double nextFrameAt_ = 0;
};

}  // namespace player
