// tumbletot: the game on a desktop, in a window or headless under a script.
//
//   tumbletot [--headless] [--content DIR] [--data DIR] [--script FILE|-]
//             [--trace FILE|-] [--seed N] [--size WxH] [--fullscreen]
//             [--host desktop|jvm] [--language CODE]
//
// Exit codes: 0 the run ended normally; 1 a command, the frontend or the JVM
// host failed; 2 bad options or a bad script (nothing has run).
#include <stdlib.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iostream>

#include "player/frontend_select.h"
#include "player/options.h"
#include "player/script.h"
#include "player/session.h"
#include "services/common.h"
#include "tt/services.h"

#ifdef TUMBLETOT_HAS_JVM_HOST
#include "jvm_host.h"
#endif

namespace {

// The pack beside the program, when no --content names one: what is there if
// it is not a content folder.
bool contentFolderUsable(const player::Options& options) {
    const std::string& folder = options.contentDir;
    if (folder.empty()) {
        std::cerr << "tumbletot: the program cannot tell which folder it is in, so it has no content "
                     "folder; give --content DIR\n";
        return false;
    }
    if (!tt::isFolder(folder)) {
        std::cerr << "tumbletot: the content folder " << tt::quoteForMessage(folder, 200) << " is not a folder ("
                  << player::describePath(folder) << ")\n";
        return false;
    }
    if (!options.contentGiven && !tt::isFolder(folder + "/img")) {
        std::cerr << "tumbletot: " << tt::quoteForMessage(folder, 200)
                  << " is not a content folder (it holds no img folder); give --content DIR\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Decoded pictures are large blocks freed as scenes change. glibc would
    // raise its mmap threshold after the first such free and serve later ones
    // from the heap, which it seldom gives back: fixed, each picture's pixels
    // go back to the system when the picture is dropped.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
#endif
    player::Options options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (player::parseOptions(args, options, error)) {
        case player::ParseResult::Help: std::cout << player::usage(); return 0;
        case player::ParseResult::Error:
            std::cerr << "tumbletot: " << error << "\n" << player::usage();
            return 2;
        case player::ParseResult::Run: break;
    }
    if (!contentFolderUsable(options)) return 2;

    // The whole script is checked before anything runs.
    std::vector<player::Command> commands;
    bool hasScript = !options.scriptPath.empty();
    if (hasScript && !player::loadScript(options.scriptPath, commands, error)) {
        std::cerr << "tumbletot: " << error << "\n";
        return 2;
    }

    if (options.dataDir.empty())
        tt::warnOnce("settings-nowhere",
                     "settings will not be kept: neither XDG_DATA_HOME nor HOME is an absolute "
                     "path (give --data DIR)");

    if (options.seedGiven) player::seedQuizzes(options.seed);
    else if (!options.headless) srand48(static_cast<long>(std::time(nullptr)));

    std::ofstream traceFile;
    if (options.tracePath == "-") {
        tt::Trace::instance().setStream(&std::cout);
    } else if (!options.tracePath.empty()) {
        traceFile.open(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "tumbletot: cannot write the trace " << options.tracePath << "\n";
            return 2;
        }
        tt::Trace::instance().setStream(&traceFile);
    }

    std::unique_ptr<tt_frontend::Frontend> frontend = player::selectFrontend(options, error);
    if (!frontend) {
        std::cerr << "tumbletot: " << error << "\n";
        return 1;
    }

    int exitCode = 0;
    {
        player::Session session(*frontend, options);
        if (options.host == "jvm") {
#ifdef TUMBLETOT_HAS_JVM_HOST
            std::unique_ptr<tt::HostBridge> bridge =
                tt::createJvmHostBridge(tt::defaultJvmHostClassPath(), AppActivityClassName, error);
            if (!bridge) {
                std::cerr << "tumbletot: cannot start the JVM host: " << error << "\n";
                return 1;
            }
            session.useHostBridge(std::move(bridge));
#else
            std::cerr << "tumbletot: this build has no JVM host (no JDK was found)\n";
            return 1;
#endif
        }
        if (!session.launch(error)) {
            std::cerr << "tumbletot: " << error << "\n";
            exitCode = 1;
        } else if (hasScript) {
            session.play(std::move(commands));
            session.run();
            const player::RunResult& result = session.scriptResult();
            if (result.exitCode != 0) std::cerr << "tumbletot: " << result.error << "\n";
            exitCode = result.exitCode;
        } else if (frontend->realTime()) {
            session.run();
        }
    }
    // A trace that lost lines is a failed run, like a screenshot that was not written.
    bool traceLost = tt::Trace::instance().writeFailed();
    tt::Trace::instance().setStream(nullptr);
    if (traceFile.is_open()) {
        traceFile.close();
        traceLost = traceLost || traceFile.fail();
    } else if (options.tracePath == "-") {
        traceLost = traceLost || !std::cout.flush();
    }
    if (traceLost) {
        std::cerr << "tumbletot: cannot write the trace " << options.tracePath << "\n";
        if (exitCode == 0) exitCode = 1;
    }
    return exitCode;
}
