// The test harness of the engine and its backends, without the game: a clean
// engine with headless audio, a recording host and a measuring drawing target,
// a temporary content folder, the trace captured in memory, and input and
// clock helpers that behave like the player's script commands. The game's
// fixture (tests/game/game_fixture.h) builds on it.
//
//   class ServicesTest : public ::testing::Test, public tt_test::EngineHarness {};
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "headless/headless_audio.h"
#include "support/measuring_render_device.h"
#include "support/recording_host.h"
#include "support/trace_capture.h"
#include "tt/host_signature.h"
#include "tt/tt.h"

namespace tt_test {

class EngineHarness {
public:
    // `contract`: the methods the recording host knows (none by default).
    explicit EngineHarness(tt::HostContract contract = {});
    ~EngineHarness();

    // Clean engine: director, resources, settings (in memory), trace, warnings, audio ids.
    void setUpEngine();
    void tearDownEngine();

    // --- Content -------------------------------------------------------------------
    const std::string& contentDir() const { return contentDir_; }
    // Writes a file under the content folder (folders made as needed).
    void writeContent(const std::string& relativePath, const std::string& bytes);
    // A solid-colour PNG of this pixel size.
    void writeImage(const std::string& relativePath, int width, int height,
                    tt::Color4B color = tt::Color4B(200, 120, 40, 255));
    // An empty file that the resource lookup finds (sounds, fonts: nothing decodes them here).
    void touchContent(const std::string& relativePath) { writeContent(relativePath, "x"); }

    // --- Stored settings --------------------------------------------------------------
    // Makes (once) a temporary data folder and loads the settings from it.
    const std::string& useDataFolder();
    void reloadSettings();  // reads the file again, as at the next launch

    // --- Screen -------------------------------------------------------------------------
    // A view of this pixel size with the no-border design resolution (tt::kDesignSize).
    void setScreen(int widthPixels, int heightPixels);

    // --- Clock and input, as the script commands do them ---------------------------------
    void runScene(const tt::Ptr<tt::Scene>& scene);
    void frames(int count);
    void advance(double seconds);          // rounded to whole frames
    void down(float x, float y);
    void move(float x, float y);
    void up(float x, float y);
    void tap(float x, float y);             // down, one frame, up
    void drag(float x1, float y1, float x2, float y2, double seconds = 0.25);
    void key(int code);                     // a key release
    void back() { key(6); }
    double now() const { return tt::Director::getInstance()->getTime(); }
    tt::Scene* runningScene() const { return tt::Director::getInstance()->getRunningScene(); }

    tt_headless::HeadlessAudio audio;
    tt_test::RecordingHost host;
    tt_test::MeasuringRenderDevice device;
    std::unique_ptr<TraceCapture> trace;
    std::vector<std::string> warnings;  // engine warnings since set-up

private:
    std::string contentDir_;
    std::string dataDir_;
};

}  // namespace tt_test
