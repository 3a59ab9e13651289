// tumbletot in a browser page: the game on the web frontend, the session's
// frame loop run once per animation frame, and the page's hooks into it.
//
//   arguments (the page's address parameters, as the player's options, checked
//   by the same parser): [--seed N] [--trace -] [--script FILE] [--language CODE]
//
// The page has put the first content files under /content and mounted the
// browser's storage on /data before main runs; later files arrive while the
// game plays (tt_web_files_added).
#include <emscripten.h>
#include <emscripten/console.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <set>
#include <string>

#include "player/options.h"
#include "player/script.h"
#include "player/session.h"
#include "services/host_methods.h"
#include "services/language.h"
#include "tt/tt.h"
#include "web/media.h"
#include "web/web_frontend.h"
#include "web/web_host.h"

namespace {

struct Page {
    std::unique_ptr<tt_web::WebFrontend> frontend;
    std::unique_ptr<player::Session> session;
    bool scriptReported = false;
    bool endReported = false;
    unsigned long settingsWrites = 0;
};

Page* page = nullptr;
// Files the game asked for that the page is still fetching.
std::set<std::string> awaited;

// How long the last frames' own work took (ms), for the frame benchmark.
constexpr int kFrameTimes = 1024;
double frameTimes[kFrameTimes];
int frameTimeCount = 0;

void consoleLine(const std::string& text) { emscripten_console_log(text.c_str()); }

void reportScript(const player::RunResult& result) {
    if (result.exitCode == 0)
        consoleLine("tumbletot: script done (" + std::to_string(result.commandsRun) + " commands)");
    else
        consoleLine("tumbletot: script failed: " + result.error);
    EM_ASM({ if (Module.tumbletotScriptDone) Module.tumbletotScriptDone($0); }, result.exitCode);
}

// Refused before the game starts: said on the console and to the page.
void refuse(const std::string& message) {
    consoleLine("tumbletot: " + message);
    EM_ASM({ if (Module.tumbletotRefused) Module.tumbletotRefused(UTF8ToString($0)); }, message.c_str());
}

void frame() {
    const double started = emscripten_get_now();
    player::Session& session = *page->session;
    session.step();
    if (session.scriptDone() && !page->scriptReported) {
        page->scriptReported = true;
        reportScript(session.scriptResult());
    }
    // Counted, not looked up in the file system: this runs at every frame.
    const unsigned long writes = tt::UserDefault::instance().writeCount();
    if (writes != page->settingsWrites) {
        page->settingsWrites = writes;
        EM_ASM({ if (Module.tumbletotSettingsWritten) Module.tumbletotSettingsWritten(); });
    }
    frameTimes[frameTimeCount++ % kFrameTimes] = emscripten_get_now() - started;
    if (session.finished() && !page->endReported) {
        page->endReported = true;
        emscripten_cancel_main_loop();
        EM_ASM({ if (Module.tumbletotEnded) Module.tumbletotEnded(); });
    }
}

}  // namespace

extern "C" {

// Pointer phases: 0 down, 1 move, 2 up, 3 cancel; x, y in canvas pixels.
EMSCRIPTEN_KEEPALIVE void tt_web_pointer(int phase, float x, float y, int pointer) {
    if (!page || phase < 0 || phase > 3) return;
    using K = tt_web::PageEvent::Kind;
    const K kinds[] = {K::Down, K::Move, K::Up, K::Cancel};
    page->frontend->post({kinds[phase], x, y, pointer});
}

// A wheel or touchpad over canvas pixel (x, y); dx, dy are the page's wheel
// deltas in canvas pixels (lines and pages already turned into pixels),
// positive to the right and down, as the DOM reports them.
EMSCRIPTEN_KEEPALIVE void tt_web_wheel(float x, float y, float dx, float dy) {
    if (page) page->frontend->post({tt_web::PageEvent::Kind::Wheel, x, y, 0, dx, dy});
}

EMSCRIPTEN_KEEPALIVE void tt_web_back() {
    if (page) page->frontend->post({tt_web::PageEvent::Kind::Back});
}

EMSCRIPTEN_KEEPALIVE void tt_web_visibility(int visible) {
    if (page) page->frontend->post({visible ? tt_web::PageEvent::Kind::Shown : tt_web::PageEvent::Kind::Hidden});
}

// The frame benchmark: how many of the last frames' durations are kept, and
// the i-th of them (ms), oldest first.
EMSCRIPTEN_KEEPALIVE int tt_web_frame_time_count() {
    return frameTimeCount < kFrameTimes ? frameTimeCount : kFrameTimes;
}

EMSCRIPTEN_KEEPALIVE double tt_web_frame_time(int i) {
    int n = tt_web_frame_time_count();
    if (i < 0 || i >= n) return 0;
    return frameTimes[(frameTimeCount - n + i) % kFrameTimes];
}

// The language for the page's wish (a ?lang= value or the browser's languages,
// best first, colon-separated): "" for English. The page has made a folder for
// each overlay the site holds, so this fetches nothing and the page then
// fetches only the overlay chosen here.
EMSCRIPTEN_KEEPALIVE const char* tt_web_choose_language(const char* wish) {
    static std::string chosen;
    std::string text = wish ? wish : "";
    if (text.size() > player::kLongestLanguageWish) text.resize(player::kLongestLanguageWish);
    chosen = language::choose(text, "/content", nullptr);
    return chosen.c_str();
}

// Content files arrived: pictures asked for while missing are looked up again.
// Frames wait (a bounded time, media.js) while any file asked for is still on its way.
EMSCRIPTEN_KEEPALIVE void tt_web_files_added() {
    tt::FileUtils& files = tt::FileUtils::instance();
    files.noteFilesAdded();
    for (auto it = awaited.begin(); it != awaited.end();)
        it = files.fullPathForFilename(*it).empty() ? std::next(it) : awaited.erase(it);
    tt_media_await_files(awaited.empty() ? 0 : 1);
}

}  // extern "C"

int main(int argc, char** argv) {
    player::Options options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (player::parseOptions(args, options, error, player::Program::Browser) != player::ParseResult::Run) {
        refuse(error.empty() ? "the page asked for the options' help" : error);
        return 2;
    }
    if (options.seedGiven) player::seedQuizzes(options.seed);
    else srand48(static_cast<long>(std::time(nullptr)));
    if (options.tracePath == "-") tt::Trace::instance().addListener(consoleLine);

    // The whole script is checked before anything runs, by the player's own reader
    // (the size limit holds before the text is read).
    std::vector<player::Command> commands;
    if (!options.scriptPath.empty() && !player::loadScript(options.scriptPath, commands, error)) {
        consoleLine("tumbletot: script failed: " + error);
        EM_ASM({ if (Module.tumbletotScriptDone) Module.tumbletotScriptDone(2); });
        return 2;
    }

    page = new Page;
    page->frontend = std::make_unique<tt_web::WebFrontend>();
    if (!page->frontend->valid()) {
        consoleLine("tumbletot: " + page->frontend->error());
        return 1;
    }
    // The page has chosen (tt_web_choose_language); no code is English, not the
    // locale the runtime makes up from the browser.
    if (options.language.empty()) options.language = "C";
    page->session = std::make_unique<player::Session>(*page->frontend, options);
    page->session->useHostBridge(std::make_unique<tt_web::WebHost>(
        services::hostContract(), consoleLine, [](const std::string& method) {
            EM_ASM({ if (Module.tumbletotOpenLink) Module.tumbletotOpenLink(UTF8ToString($0)); },
                   method.c_str());
        }));
    ::mkdir("/out", 0755);
    if (::chdir("/out") != 0) consoleLine("tumbletot: no folder for script files");
    // A file the game asks for that has not arrived yet is fetched next.
    // The page answers whether it is on its way (else it is not in the site at all).
    tt::FileUtils::instance().setMissingListener([](const std::string& name) {
        static std::set<std::string> told;
        if (!told.insert(name).second) return;
        const int coming = EM_ASM_INT({
            return Module.tumbletotMissing && Module.tumbletotMissing(UTF8ToString($0)) ? 1 : 0;
        }, name.c_str());
        if (!coming) return;
        awaited.insert(name);
        tt_media_await_files(1);
    });
    if (!page->session->launch(error)) {
        consoleLine("tumbletot: " + error);
        return 1;
    }
    page->settingsWrites = tt::UserDefault::instance().writeCount();
    // After its script the game plays on: the page stays a game.
    if (!options.scriptPath.empty())
        page->session->play(std::move(commands), player::Session::AfterScript::PlayOn);
    EM_ASM({ if (Module.tumbletotStarted) Module.tumbletotStarted(); });
    // 0 frames per second: the browser's animation frames.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
