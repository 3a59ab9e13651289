/*
 * Builds a fresh engine for a test and drives it by hand. Set-up resets the engine's singletons,
 * gives the director this object's audio, host and drawing target, then makes the content folder
 * and starts the trace capture. Tests then put files in that folder, choose a scene and move time
 * forward through frames(), which advance(), tap() and drag() build on; input goes to the same
 * director. Tear-down undoes the set-up, and the destructor runs it too, so a test may leave it
 * out.
 */
#include "support/engine_harness.h"

#include <stdlib.h>

#include <utility>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sdl/png_writer.h"

namespace tt_test {

namespace fs = std::filesystem;

namespace {
std::string makeTemporaryFolder(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer that ends in a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
        return {};
    }
    return buffer.data();
}
}  // namespace

EngineHarness::EngineHarness(tt::HostContract contract) : host(std::move(contract)) {}

EngineHarness::~EngineHarness() { tearDownEngine(); }

// Run tearDownEngine before a second set-up, since the new folder name replaces the one in
// contentDir_ and the old folder would stay on disk.
void EngineHarness::setUpEngine() {
    tt::Director::reset();
    tt::FileUtils::instance().reset();
    tt::UserDefault::instance().reset();
    tt::Trace::instance().reset();
    tt::Trace::instance().setEchoLog(false);
    tt::resetWarnings();
    // The listener captures this object, so tear-down must remove it. Warnings that reach it
    // during the next few resets are dropped by warnings.clear() below.
    tt::setWarningListener([this](const std::string&, const std::string& message) {
        warnings.push_back(message);
    });
    tt::AudioEngine::reset();
    audio.clear();
    // Forgets the recorded calls but keeps results given through setIntResult.
    host.clear();
    warnings.clear();

    auto* director = tt::Director::getInstance();
    director->setAudioBackend(&audio);
    director->setHostBridge(&host);
    director->setRenderDevice(&device);
    setScreen(tt::kDesignWidth, tt::kDesignHeight);

    contentDir_ = makeTemporaryFolder("tumbletot-content");
    tt::FileUtils::instance().setRoot(contentDir_);
    // Made last, so its listener is not there for the steps above.
    trace = std::make_unique<TraceCapture>();
}

// The director is reset while the audio, host and device members it points to still exist.
// Clearing the folder names makes a second run, such as the one from the destructor, delete
// nothing more.
void EngineHarness::tearDownEngine() {
    trace.reset();
    tt::Director::reset();
    tt::FileUtils::instance().reset();
    tt::UserDefault::instance().reset();
    tt::Trace::instance().reset();
    tt::setWarningListener(nullptr);
    tt::resetWarnings();
    std::error_code ignored;
    if (!contentDir_.empty()) fs::remove_all(contentDir_, ignored);
    if (!dataDir_.empty()) fs::remove_all(dataDir_, ignored);
    contentDir_.clear();
    dataDir_.clear();
}

// ASSERT_TRUE leaves just this helper: the failure is recorded, but the calling test runs on.
void EngineHarness::writeContent(const std::string& relativePath, const std::string& bytes) {
    fs::path path = fs::path(contentDir_) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void EngineHarness::writeImage(const std::string& relativePath, int width, int height,
                               tt::Color4B color) {
    fs::path path = fs::path(contentDir_) / relativePath;
    fs::create_directories(path.parent_path());
    // Four bytes a pixel: a 2 by 3 image takes 24 bytes and six rounds of the loop.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    std::string error;
    ASSERT_TRUE(tt_sdl::writePng(path.string(), pixels.data(), width, height, error)) << error;
}

const std::string& EngineHarness::useDataFolder() {
    if (dataDir_.empty()) dataDir_ = makeTemporaryFolder("tumbletot-data");
    tt::UserDefault::instance().setDataFolder(dataDir_);
    return dataDir_;
}

// Needs an earlier useDataFolder call, because dataDir_ is empty until then.
void EngineHarness::reloadSettings() { tt::UserDefault::instance().setDataFolder(dataDir_); }

void EngineHarness::setScreen(int widthPixels, int heightPixels) {
    auto view = tt::make<tt::View>("Tumbletot", tt::Size(widthPixels, heightPixels));
    view->setDesignResolutionSize(tt::kDesignWidth, tt::kDesignHeight, tt::ResolutionPolicy::NO_BORDER);
    tt::Director::getInstance()->setView(view);
}

void EngineHarness::runScene(const tt::Ptr<tt::Scene>& scene) {
    auto* director = tt::Director::getInstance();
    if (director->getRunningScene()) director->replaceScene(scene);
    else director->runWithScene(scene);
}

// Stops early once the director has ended, so a test can ask for more frames than the scene lasts.
void EngineHarness::frames(int count) {
    auto* director = tt::Director::getInstance();
    for (int i = 0; i < count && !director->hasEnded(); ++i) {
        director->tick();
        director->updateAudio();
    }
}

// At an interval of 1/60 s, 0.25 s runs 15 frames, while 0.005 s is 0.3 of a frame and runs none.
void EngineHarness::advance(double seconds) {
    double interval = tt::Director::getInstance()->getAnimationInterval();
    frames(static_cast<int>(std::llround(seconds / interval)));
}

// Touch id 0 is used throughout, so down, move and up describe one finger.
void EngineHarness::down(float x, float y) { tt::Director::getInstance()->touchBegan(0, {x, y}); }
void EngineHarness::move(float x, float y) { tt::Director::getInstance()->touchMoved(0, {x, y}); }
void EngineHarness::up(float x, float y) { tt::Director::getInstance()->touchEnded(0, {x, y}); }

// No frame runs after the release; the test advances the clock itself to see what follows.
void EngineHarness::tap(float x, float y) {
    down(x, y);
    frames(1);
    up(x, y);
}

// Each step runs a frame and then moves, so the first frame sees the finger at its start. With 15
// steps from x 0 to 300 the finger moves 20 at a time and reaches the end point on the last step,
// just before the release.
void EngineHarness::drag(float x1, float y1, float x2, float y2, double seconds) {
    double interval = tt::Director::getInstance()->getAnimationInterval();
    int count = std::max(1, static_cast<int>(std::llround(seconds / interval)));
    down(x1, y1);
    for (int k = 1; k <= count; ++k) {
        frames(1);
        float f = static_cast<float>(k) / count;
        move(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
    }
    up(x2, y2);
}

void EngineHarness::key(int code) { tt::Director::getInstance()->keyReleased(code); }

}  // namespace tt_test
