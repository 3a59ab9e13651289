#include "tools/monkey/monkey.h"

#include <dirent.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "learn/learning_scene.h"
#include "catalogue/theme_catalogue.h"
#include "headless/headless_frontend.h"
#include "tt/renderer.h"
#include "player/session.h"
#include "shell/home_layer.h"
#include "tt/tt.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define TUMBLETOT_MONKEY_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TUMBLETOT_MONKEY_SANITIZED 1
#endif
#ifdef TUMBLETOT_MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace monkey {

namespace {

// --- Where a crash says it happened -------------------------------------------------------
// A sanitizer report or a fatal signal ends the process without returning here,
// so the step being played and the replay command are kept where a death
// callback or a signal handler can write them.
volatile long long gStep = 0;
char gReplay[1024] = "";

void writeNumber(long long value) {
    char digits[24];
    int n = 0;
    if (value < 0) value = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 23);
    char out[24];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    ssize_t ignored = ::write(2, out, static_cast<size_t>(n));
    (void)ignored;
}

void writeText(const char* text) {
    ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
}

void tellWhereItDied() {
    writeText("\ntumbletot-monkey: the process died at step ");
    writeNumber(gStep);
    writeText("\n");
    writeText(gReplay);
}

#ifndef TUMBLETOT_MONKEY_SANITIZED
void onFatalSignal(int signal) {
    tellWhereItDied();
    ::raise(signal);  // the handler was reset: the default action runs now
}
#endif

void installCrashReporting() {
#ifdef TUMBLETOT_MONKEY_SANITIZED
    __sanitizer_set_death_callback(tellWhereItDied);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
#endif
}

// --- The game's screen as targets ---------------------------------------------------------
struct Target {
    tt::Vec2 centre;
    tt::Size size;  // world units
    int tag = -1;
    bool icon = false;  // a node with its own touch listener (home icons, quiz pictures)
    bool onScreen = false;
    tt::Rect window;    // the part of the screen it can be seen in
};

tt::Size worldSize(const tt::Node* node) {
    const tt::Size local = node->getContentSize();
    const tt::Vec2 a = node->convertToWorldSpace(tt::Vec2(0, 0));
    const tt::Vec2 b = node->convertToWorldSpace(tt::Vec2(local.width, local.height));
    return tt::Size(std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// A target counts as on screen when its centre lies inside every scroll view
// window above it; `clip` is that window so far, in world units.
void collectTargets(const tt::Node* node, bool menuEnabled, const tt::Rect& clip,
                    std::vector<Target>& out) {
    if (!node->isVisible()) return;
    bool childrenEnabled = menuEnabled;
    if (auto* menu = dynamic_cast<const tt::Menu*>(node)) childrenEnabled = menu->isEnabled();
    tt::Rect childClip = clip;
    if (auto* scroll = dynamic_cast<const tt::ScrollView*>(node)) {
        const tt::Vec2 low = scroll->convertToWorldSpace(tt::Vec2(0, 0));
        const tt::Size view = scroll->getViewSize();
        const float left = std::max(clip.origin.x, low.x), bottom = std::max(clip.origin.y, low.y);
        const float right = std::min(clip.origin.x + clip.size.width, low.x + view.width);
        const float top = std::min(clip.origin.y + clip.size.height, low.y + view.height);
        childClip = tt::Rect(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
    }
    const tt::Size local = node->getContentSize();
    const bool hasArea = local.width > 0 && local.height > 0;
    bool listens = false;
    for (const auto& listener : node->touchListeners()) listens = listens || listener->isEnabled();
    auto* item = dynamic_cast<const tt::MenuItem*>(node);
    if (hasArea && ((item && item->isEnabled() && menuEnabled) || listens)) {
        Target target;
        target.centre = node->convertToWorldSpace(tt::Vec2(local.width / 2, local.height / 2));
        target.size = worldSize(node);
        target.tag = node->getTag();
        target.icon = listens && !item;
        target.onScreen = clip.containsPoint(target.centre);
        target.window = clip;
        out.push_back(target);
    }
    for (const auto& child : node->getChildren())
        collectTargets(child.get(), childrenEnabled, childClip, out);
}

bool containsClass(const tt::Node* node, const char* name) {
    if (std::strcmp(node->className(), name) == 0) return true;
    for (const auto& child : node->getChildren())
        if (containsClass(child.get(), name)) return true;
    return false;
}

std::string routeScene(const catalogue::Route& route) {
    return (route.kind == catalogue::Route::Kind::Learn ? "GameSceen" : "GameQuiz") +
           std::to_string(route.number);
}

std::string makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tumbletot-monkey-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};
    return buffer.data();
}

constexpr size_t kSamplesCompared = 9;

// --- One run ----------------------------------------------------------------------------------
class Run {
public:
    explicit Run(const Options& options) : options_(options), random_(options.seed) {}
    Report play();

private:
    // The phases of play(), in order.
    bool prepare();        // data folder, player options, seed; false with the fault when it cannot run
    bool watchTrace();     // the trace file, and every line checked as it is written
    void playUntilDone();  // random play until the time is up or a fault is found
    void measureMemory();  // resident memory of the home menu, first visits against last
    void closeDown();      // the game closed, the trace file read back, temporary data removed
    void judge(const std::vector<std::string>& endFiles);  // verdicts that need the whole run

    void checkTraceLine(const std::string& line);
    bool launch();
    void step();
    void frames(long long count);
    void tap(tt::Vec2 point);
    void drag(tt::Vec2 from, tt::Vec2 to, double seconds);
    void tapSomething();
    bool steerOnHome(const std::vector<Target>& targets);
    bool openDirectly(const std::vector<Target>& targets);
    std::string runningLayer() const;
    std::vector<std::string> filesToCompare();
    void sampleOnHome();
    // With --verbose every action is printed, to follow a replay.
    void note(const std::string& action, tt::Vec2 point = tt::Vec2(-1, -1)) {
        if (!options_.verbose) return;
        std::fprintf(stderr, "step %lld t=%.2f %s %s", report_.steps, report_.virtualSeconds,
                     runningLayer().c_str(), action.c_str());
        if (point.x >= 0) std::fprintf(stderr, " (%.0f, %.0f)", point.x, point.y);
        std::fprintf(stderr, "\n");
    }
    void fail(const std::string& message) {
        if (report_.fault.empty()) {
            report_.fault = message;
            report_.faultStep = report_.steps;
        }
    }
    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    int below(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random_)); }
    bool chance(double p) { return uniform(0, 1) < p; }
    tt::Vec2 randomPoint() {
        const tt::Vec2 origin = tt::Director::getInstance()->getVisibleOrigin();
        const tt::Size size = tt::Director::getInstance()->getVisibleSize();
        return tt::Vec2(static_cast<float>(origin.x + uniform(0, size.width)),
                        static_cast<float>(origin.y + uniform(0, size.height)));
    }

    Options options_;
    std::mt19937_64 random_;
    Report report_;
    std::unique_ptr<tt_headless::HeadlessFrontend> frontend_;
    std::unique_ptr<player::Session> session_;
    player::Options playerOptions_;
    std::string dataDir_;
    bool temporaryData_ = false;
    std::ofstream traceFile_;
    int traceListener_ = 0;
    double interval_ = 1.0 / 60;
    long long framesSinceDraw_ = 0;
    long long framesPerDraw_ = 30;
    bool baselineTaken_ = false;
    bool settingsOpen_ = false;
    std::set<std::string> routeScenes_;
    std::vector<std::string> baselineFiles_, endFiles_;
    long long homesSampled_ = 0;
    std::map<int, std::string> iconScene_;  // home icon tag -> the scene it opens
};

// The drawing device keeps each font it opened (one descriptor per font and
// size, a handful in all) until it closes; those appear when a scene with text
// is first shown and are not a leak, so they are counted apart.
std::vector<std::string> Run::filesToCompare() {
    std::vector<std::string> files = openFiles();
    report_.fontFilesOpen = 0;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [this](const std::string& file) {
                                   const size_t n = file.size();
                                   const bool font = n > 4 && (file.compare(n - 4, 4, ".ttf") == 0 ||
                                                               file.compare(n - 4, 4, ".otf") == 0);
                                   if (font) ++report_.fontFilesOpen;
                                   return font;
                               }),
                files.end());
    return files;
}

std::string Run::runningLayer() const {
    tt::Scene* scene = tt::Director::getInstance()->getRunningScene();
    return scene ? scene->layerClassName() : std::string();
}

bool Run::launch() {
    session_ = std::make_unique<player::Session>(*frontend_, playerOptions_);
    std::string error;
    if (!session_->launch(error)) {
        fail("launch " + std::to_string(report_.launches + 1) + " failed: " + error);
        return false;
    }
    ++report_.launches;
    // The memory check looks for leaks: with a texture budget of 0 every picture
    // no node holds is dropped at each scene change, so growth is not the cache
    // filling up to its budget.
    if (options_.checkResources) tt::TextureCache::instance().setBudget(0);
    interval_ = session_->frameInterval();
    if (!(interval_ > 0)) interval_ = 1.0 / 60;
    framesPerDraw_ = std::max<long long>(1, static_cast<long long>(options_.drawEverySeconds / interval_));
    settingsOpen_ = false;
    return true;
}

void Run::frames(long long count) {
    auto* director = tt::Director::getInstance();
    for (long long i = 0; i < count && !session_->finished() && report_.fault.empty(); ++i) {
        session_->step();
        report_.virtualSeconds += interval_;
        if (++framesSinceDraw_ >= framesPerDraw_) {
            framesSinceDraw_ = 0;
            director->drawScene();
            ++report_.draws;
        }
    }
}

void Run::tap(tt::Vec2 point) {
    session_->touchDown(point);
    frames(1);
    session_->touchUp(point);
}

void Run::drag(tt::Vec2 from, tt::Vec2 to, double seconds) {
    const long long count = std::max<long long>(1, static_cast<long long>(seconds / interval_));
    session_->touchDown(from);
    for (long long k = 1; k <= count && !session_->finished(); ++k) {
        frames(1);
        const float f = static_cast<float>(k) / static_cast<float>(count);
        session_->touchMove(from + (to - from) * f);
    }
    session_->touchUp(to);
}

// On the home menu, aims at icons whose activity has not been entered yet and
// scrolls the list when none of them is in view; without this an hour of taps
// still reaches every activity, but a short run would not.
bool Run::steerOnHome(const std::vector<Target>& targets) {
    std::vector<const Target*> inView, outOfView;
    for (const Target& target : targets) {
        auto scene = iconScene_.find(target.tag);
        if (!target.icon || scene == iconScene_.end() || report_.scenesEntered.count(scene->second))
            continue;
        (target.onScreen ? inView : outOfView).push_back(&target);
    }
    if (!inView.empty()) {
        const tt::Vec2 point = inView[below(static_cast<int>(inView.size()))]->centre;
        note("tap a new icon", point);
        tap(point);
        return true;
    }
    if (outOfView.empty()) return false;
    // Drag the list towards one of them: a finger moving up brings lower icons into view.
    const Target& wanted = *outOfView[below(static_cast<int>(outOfView.size()))];
    const tt::Rect& window = wanted.window;
    const float x = window.origin.x + static_cast<float>(uniform(0.2, 0.8)) * window.size.width;
    const float low = window.origin.y + 0.2f * window.size.height;
    const float high = window.origin.y + 0.8f * window.size.height;
    const bool bringUp = wanted.centre.y < window.origin.y;
    note(bringUp ? "scroll the icons up" : "scroll the icons down");
    if (bringUp) drag({x, low}, {x, high}, uniform(0.2, 0.5));
    else drag({x, high}, {x, low}, uniform(0.2, 0.5));
    frames(60);  // let the list settle before looking again
    return true;
}

// Over content whose pictures are all broken nothing has a size to tap, so no
// activity could be opened by touch; with --open-scenes-directly the monkey
// then calls what the missing buttons would have called.
bool Run::openDirectly(const std::vector<Target>& targets) {
    for (const Target& target : targets)
        if (target.icon && iconScene_.count(target.tag)) return false;  // the icons can be tapped
    tt::Scene* scene = tt::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    tt::Layer* layer = nullptr;
    for (const auto& child : scene->getChildren())
        if ((layer = dynamic_cast<tt::Layer*>(child.get()))) break;
    if (auto* home = dynamic_cast<HomeLayer*>(layer)) {
        if (settingsOpen_) return false;
        if (chance(0.1)) {
            note("open the settings directly");
            home->settingCall(nullptr);
            return true;
        }
        std::vector<int> fresh, all;
        for (const auto& entry : iconScene_) {
            all.push_back(entry.first);
            if (!report_.scenesEntered.count(entry.second)) fresh.push_back(entry.first);
        }
        const std::vector<int>& pool = fresh.empty() ? all : fresh;
        const int tag = pool[below(static_cast<int>(pool.size()))];
        note("open home icon " + std::to_string(tag) + " directly");
        home->themeIconClicked(tag);
        return true;
    }
    if (auto* learning = dynamic_cast<learn::LearningScene*>(layer)) {
        note("open the autoplay directly");
        learning->autoPlayCall(nullptr);
        return true;
    }
    return false;
}

void Run::tapSomething() {
    std::vector<Target> targets;
    const tt::Vec2 origin = tt::Director::getInstance()->getVisibleOrigin();
    const tt::Size size = tt::Director::getInstance()->getVisibleSize();
    if (tt::Scene* scene = tt::Director::getInstance()->getRunningScene())
        collectTargets(scene, true, tt::Rect(origin.x, origin.y, size.width, size.height), targets);
    if (runningLayer() == "HomeLayer" && !settingsOpen_ && chance(0.5) && steerOnHome(targets)) return;
    if (options_.openScenesDirectly && chance(0.3) && openDirectly(targets)) return;
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [](const Target& t) { return !t.onScreen; }),
                  targets.end());
    if (targets.empty()) {
        const tt::Vec2 point = randomPoint();
        note("tap (no target)", point);
        tap(point);
        return;
    }
    const Target& target = targets[below(static_cast<int>(targets.size()))];
    // Anywhere on the button, not only its centre.
    const float dx = static_cast<float>(uniform(-0.35, 0.35) * target.size.width);
    const float dy = static_cast<float>(uniform(-0.35, 0.35) * target.size.height);
    note("tap a target of " + std::to_string(targets.size()) + ", tag " + std::to_string(target.tag),
         target.centre + tt::Vec2(dx, dy));
    tap(target.centre + tt::Vec2(dx, dy));
}

void Run::step() {
    const bool onWelcome = runningLayer() == "WelcomeSceen";
    const double roll = uniform(0, 100);
    if (roll < 52) {
        tapSomething();
    } else if (roll < 62) {
        const tt::Vec2 point = randomPoint();
        note("tap anywhere", point);
        tap(point);
    } else if (roll < 72) {
        const tt::Vec2 from = randomPoint();
        note("drag", from);
        drag(from, randomPoint(), uniform(0.05, 0.8));
    } else if (roll < 74) {
        // A press held still, then let go: long presses and slow taps.
        const tt::Vec2 point = randomPoint();
        note("long press", point);
        session_->touchDown(point);
        frames(below(90) + 10);
        session_->touchUp(point);
    } else if (roll < 80) {
        // Back on the welcome screen ends the app: keep it rare there.
        if (!onWelcome || chance(0.2)) {
            note("key back");
            session_->keyRelease(6);
        }
    } else if (roll < 82) {
        int code = below(200);
        if (code == 6) code = 7;
        note("key " + std::to_string(code));
        session_->keyRelease(code);
    } else if (roll < 85) {
        note("background and foreground");
        session_->enterBackground();
        frames(below(300));
        if (!session_->finished()) session_->enterForeground();
    } else if (roll < 86.5) {
        // A thumb or palm resting on the screen while another finger plays: the
        // second finger's down cancels the resting touch, which must tap nothing.
        const tt::Vec2 rest = randomPoint();
        note("resting finger", rest);
        session_->touchDown(rest);
        frames(below(60) + 1);
        if (!session_->finished() && report_.fault.empty()) tapSomething();
    } else {
        note("wait");
        frames(static_cast<long long>(uniform(0.1, 4.5) / interval_));
    }
    frames(below(30) + 1);
    // The settings popup is a layer on the menu, not a scene: count it when it appears.
    tt::Scene* scene = tt::Director::getInstance()->getRunningScene();
    const bool open = scene && containsClass(scene, "SettingSceen");
    if (open && !settingsOpen_) ++report_.scenesEntered["SettingSceen"];
    settingsOpen_ = open;
    sampleOnHome();
}

// Memory and descriptors are compared in like states: each time a new home menu
// is showing (without the popup). The first sample after the baseline time is
// the reference; the last one of the run is compared with it.
void Run::sampleOnHome() {
    auto entered = report_.scenesEntered.find("HomeLayer");
    const long long homes = entered == report_.scenesEntered.end() ? 0 : entered->second;
    if (homes == homesSampled_ || settingsOpen_ || runningLayer() != "HomeLayer") return;
    homesSampled_ = homes;
    // The headless sound device records every request and never lets a sound
    // end (it decodes nothing); that record is the harness's, not the game's.
    frontend_->headlessAudio().clear();
    // Likewise the mixer's decoded sounds kept for replay: a cache filling up
    // to its budget over an hour is not a leak (pictures: a budget of 0).
    if (tt_sdl::MixerAudioBackend* mixer = frontend_->mixer()) mixer->dropUnplayed();
    // Freed heap the allocator still holds would show as growth that is not
    // held by the game; giving it back first leaves what is really in use.
    malloc_trim(0);
    const long resident = residentKb();
    std::vector<std::string> files = filesToCompare();
    if (!baselineTaken_ && report_.virtualSeconds >= options_.baselineAtSeconds) {
        baselineTaken_ = true;
        report_.rssBaselineKb = resident;
        report_.openFilesBaseline = static_cast<int>(files.size());
        baselineFiles_ = files;
    }
    if (baselineTaken_) {
        report_.homeSamples.emplace_back(report_.virtualSeconds, resident);
        report_.rssEndKb = resident;
        report_.openFilesEnd = static_cast<int>(files.size());
        endFiles_ = std::move(files);
        ++report_.samples;
    }
}

Report Run::play() {
    const auto wallStart = std::chrono::steady_clock::now();
    if (!prepare() || !watchTrace()) return report_;
    playUntilDone();
    measureMemory();
    const std::vector<std::string> endFiles = endFiles_;
    closeDown();
    judge(endFiles);
    report_.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return report_;
}

bool Run::prepare() {
#if defined(__SANITIZE_ADDRESS__)
    report_.memoryJudged = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    report_.memoryJudged = false;
#endif
#endif
    for (const catalogue::Route& route : catalogue::homeRoutes()) {
        iconScene_[route.tag] = routeScene(route);
        routeScenes_.insert(routeScene(route));
    }

    dataDir_ = options_.dataDir;
    temporaryData_ = dataDir_.empty();
    if (temporaryData_) dataDir_ = makeTemporaryFolder();
    if (dataDir_.empty()) {
        report_.fault = "cannot make a temporary data folder";
        return false;
    }

    playerOptions_.headless = true;
    playerOptions_.contentDir = options_.contentDir;
    playerOptions_.dataDir = dataDir_;
    playerOptions_.seedGiven = true;
    playerOptions_.seed = static_cast<long>(options_.seed);
    playerOptions_.width = options_.width;
    playerOptions_.height = options_.height;
    // The quizzes draw from lrand48; the player seeds it from --seed the same way.
    srand48(static_cast<long>(options_.seed));
    return true;
}

bool Run::watchTrace() {
    if (!options_.tracePath.empty()) {
        traceFile_.open(options_.tracePath, std::ios::binary | std::ios::trunc);
        if (!traceFile_) {
            report_.fault = "cannot write the trace " + options_.tracePath;
            return false;
        }
        tt::Trace::instance().setStream(&traceFile_);
    }
    traceListener_ =
        tt::Trace::instance().addListener([this](const std::string& line) { checkTraceLine(line); });
    return true;
}

void Run::checkTraceLine(const std::string& line) {
    ++report_.traceLines;
    tt::JsonValue event;
    std::string error;
    if (!tt::parseJson(line, event, error)) {
        fail("trace line " + std::to_string(report_.traceLines) + " is not well-formed JSON (" +
             error + "): " + line);
        return;
    }
    const tt::JsonValue* time = event.get("t");
    const tt::JsonValue* kind = event.get("ev");
    if (event.type != tt::JsonValue::Type::Object || !time ||
        time->type != tt::JsonValue::Type::Number || !kind ||
        kind->type != tt::JsonValue::Type::String) {
        fail("trace line " + std::to_string(report_.traceLines) + " lacks \"t\" or \"ev\": " + line);
        return;
    }
    if (kind->text == "scene") {
        const tt::JsonValue* name = event.get("name");
        if (!name || name->type != tt::JsonValue::Type::String) {
            fail("scene event without a name: " + line);
            return;
        }
        ++report_.scenesEntered[name->text];
    }
}

void Run::playUntilDone() {
    frontend_ = std::make_unique<tt_headless::HeadlessFrontend>(options_.width, options_.height);
    if (options_.mixer) frontend_->useMixer();
    if (!frontend_->valid()) {
        fail("no drawing surface: " + frontend_->error());
        return;
    }
    if (!launch()) return;
    while (report_.virtualSeconds < options_.durationSeconds && report_.fault.empty()) {
        gStep = ++report_.steps;
        try {
            step();
        } catch (const std::exception& error) {
            fail(std::string("exception: ") + error.what());
        } catch (...) {
            fail("exception of an unknown type");
        }
        if (report_.fault.empty() && session_->finished()) {
            // Back on the welcome screen ended the app: start it again, as a child would.
            session_.reset();
            launch();
        }
    }
}

void Run::measureMemory() {
    report_.rssAtExitKb = residentKb();
    // A sample can catch a picture of the last scene not yet released: compare
    // the medians of the first and the last few visits, not single visits.
    if (report_.homeSamples.empty()) return;
    auto median = [](std::vector<long> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const size_t window = std::min<size_t>(kSamplesCompared, report_.homeSamples.size());
    std::vector<long> first, last;
    for (size_t i = 0; i < window; ++i) {
        first.push_back(report_.homeSamples[i].second);
        last.push_back(report_.homeSamples[report_.homeSamples.size() - 1 - i].second);
    }
    report_.rssBaselineKb = median(first);
    report_.rssEndKb = median(last);
}

void Run::closeDown() {
    session_.reset();
    frontend_.reset();
    tt::Trace::instance().removeListener(traceListener_);
    tt::Trace::instance().setStream(nullptr);

    if (traceFile_.is_open()) {
        traceFile_.close();
        // The file as written must hold the same well-formed lines.
        std::ifstream in(options_.tracePath, std::ios::binary);
        std::string line;
        long long count = 0;
        while (report_.fault.empty() && std::getline(in, line)) {
            ++count;
            tt::JsonValue event;
            std::string error;
            if (!tt::parseJson(line, event, error))
                fail("trace file line " + std::to_string(count) + " is not well-formed JSON (" +
                     error + ")");
        }
        if (report_.fault.empty() && count != report_.traceLines)
            fail("the trace file has " + std::to_string(count) + " lines, " +
                 std::to_string(report_.traceLines) + " were traced");
    }
    if (temporaryData_) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
}

void Run::judge(const std::vector<std::string>& endFiles) {
    for (const std::string& scene : requiredScenes())
        if (!report_.scenesEntered.count(scene)) report_.scenesMissing.push_back(scene);
    if (report_.fault.empty() && options_.requireAllScenes && !report_.scenesMissing.empty()) {
        std::string names;
        for (const std::string& scene : report_.scenesMissing) names += " " + scene;
        fail("scenes never entered:" + names);
    }
    if (!report_.fault.empty() || !options_.checkResources || !baselineTaken_) return;
    const double limit = report_.rssBaselineKb * (1 + options_.maxMemoryGrowthPercent / 100);
    if (report_.memoryJudged && report_.rssEndKb > limit) {
        fail("resident memory grew from " + std::to_string(report_.rssBaselineKb) + " KiB to " +
             std::to_string(report_.rssEndKb) + " KiB");
    } else if (report_.openFilesEnd != report_.openFilesBaseline) {
        std::string change;
        for (const std::string& file : baselineFiles_)
            if (!std::count(endFiles.begin(), endFiles.end(), file)) change += " closed " + file + ";";
        for (const std::string& file : endFiles)
            if (!std::count(baselineFiles_.begin(), baselineFiles_.end(), file))
                change += " opened " + file + ";";
        fail("open files went from " + std::to_string(report_.openFilesBaseline) + " to " +
             std::to_string(report_.openFilesEnd) + ":" + change);
    }
}

}  // namespace

std::vector<std::string> requiredScenes() {
    std::vector<std::string> scenes = {"SplashScene", "HomeLayer", "WelcomeSceen", "SettingSceen",
                                       "GameAutoplay1"};
    for (const catalogue::Route& route : catalogue::homeRoutes()) scenes.push_back(routeScene(route));
    return scenes;
}

long residentKb() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::vector<std::string> openFiles() {
    std::vector<std::string> files;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return files;
    const int own = ::dirfd(folder);
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        char target[512];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        files.push_back(std::string(entry->d_name) + " -> " +
                        (n > 0 ? std::string(target, static_cast<size_t>(n)) : "?"));
    }
    ::closedir(folder);
    std::sort(files.begin(), files.end());
    return files;
}

int openFileCount() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return -1;
    int count = 0;
    while (dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(folder);
    return count - 1;  // the listing's own descriptor
}

Report run(const Options& options) {
    std::ostringstream replay;
    replay << "replay: tumbletot-monkey --seed " << options.seed << " --duration "
           << options.durationSeconds;
    if (!options.contentDir.empty()) replay << " --content " << options.contentDir;
    if (!options.dataDir.empty()) replay << " --data " << options.dataDir;
    if (options.mixer) replay << " --mixer";
    replay << "\n";
    std::snprintf(gReplay, sizeof gReplay, "%s", replay.str().c_str());
    gStep = 0;
    installCrashReporting();
    Run run(options);
    return run.play();
}

}  // namespace monkey
