// tumbletot-monkey: random play over the headless game.
//
//   tumbletot-monkey --seed N --duration SECONDS [--content DIR] [--data DIR]
//                    [--trace FILE] [--require-all-scenes] [more options: --help]
//
// Exit codes: 0 the run ended without a fault; 1 a fault (the seed and the step
// are printed, with the command that replays it); 2 bad options.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "player/options.h"
#include "tools/monkey/monkey.h"

namespace {

// Reads the command line into a monkey::Options, plays once with monkey::run and prints what its
// Report holds. The options are all parsed before play starts: a bad one goes through bad(), which
// prints the message and the usage and gives the exit code. After the run the Report is only read:
// the figures go to stdout, and a fault comes last, on stderr. --help ends the program as soon as
// it is met.
const char* kUsage =
    "usage: tumbletot-monkey --seed N --duration SECONDS [options]\n"
    "  --seed N                 the random stream (the same seed replays the same run)\n"
    "  --duration SECONDS       virtual time to play\n"
    "  --content DIR            content folder (default: the build's pack or the fixture)\n"
    "  --data DIR               stored-settings folder (default: a new temporary one)\n"
    "  --trace FILE             also write the trace there (every line is checked either way)\n"
    "  --require-all-scenes     fault when a scene of the routing table was never entered\n"
    "  --baseline SECONDS       when memory and open files are first sampled (default 60)\n"
    "  --max-memory-growth PCT  allowed growth of resident memory after it (default 10)\n"
    "  --no-resource-check      skip the memory and open-file checks\n"
    "  --draw-every SECONDS     draw the scene this often (default 0.5)\n"
    "  --size WxH               surface pixels (default 768x1024)\n"
    "  --open-scenes-directly   when nothing can be tapped (broken pictures), call the\n"
    "                           actions of the home icons, autoplay and settings buttons\n"
    "  --mixer                  play the sounds through the real mixer (decoded and\n"
    "                           mixed; SDL_AUDIODRIVER=dummy where there is no sound card)\n"
    "  --verbose                print every action to stderr\n";

// Longest run: about eleven days of virtual time.
constexpr double kLongestDuration = 1e6;

// Accepts text only if all of it is one finite number. out can be written even on failure, so
// callers look at it only after true. Negative values pass; each caller sets its own lower limit.
bool number(const std::string& text, double& out) {
    // strtod would skip leading spaces and take a plus sign, so both are refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || text[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // Three checks for what strtod lets through: errno catches overflow such as 1e999, the end
    // pointer trailing text such as 5s, and isfinite the words inf and nan.
    return errno == 0 && *end == '\0' && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
    monkey::Options options;
    bool seedGiven = false, durationGiven = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    auto bad = [](const std::string& message) {
        std::cerr << "tumbletot-monkey: " << message << "\n" << kUsage;
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value, whatever it looks like, and moves i on so
        // that the loop doesn't read it as an option. arg still names the option, as the reference
        // was bound before i moved. At the end of the line it returns false and leaves out
        // unchanged.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string text;
        double parsed = 0;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--seed") {
            errno = 0;
            // strtoull would take -1 and wrap it round to the largest seed, so anything but digits
            // is refused first. errno is cleared above because strtoull sets it on overflow but
            // doesn't reset it.
            if (!value(text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                return bad("--seed needs a whole number");
            options.seed = std::strtoull(text.c_str(), nullptr, 10);
            if (errno == ERANGE) return bad("--seed is beyond the largest seed, " +
                                            std::to_string(~0ull));
            seedGiven = true;
        } else if (arg == "--duration") {
            // parsed is compared only once number() has succeeded, so the order of the tests
            // matters. The limit in the message repeats kLongestDuration; the two change together.
            if (!value(text) || !number(text, parsed) || parsed <= 0 || parsed > kLongestDuration)
                return bad("--duration needs a positive number of seconds, at most 1000000");
            options.durationSeconds = parsed;
            durationGiven = true;
        } else if (arg == "--content") {
            if (!value(options.contentDir)) return bad("--content needs a folder");
        } else if (arg == "--data") {
            if (!value(options.dataDir)) return bad("--data needs a folder");
        } else if (arg == "--trace") {
            if (!value(options.tracePath)) return bad("--trace needs a file");
        } else if (arg == "--require-all-scenes") {
            options.requireAllScenes = true;
        } else if (arg == "--baseline") {
            if (!value(text) || !number(text, parsed) || parsed < 0)
                return bad("--baseline needs seconds");
            options.baselineAtSeconds = parsed;
        } else if (arg == "--max-memory-growth") {
            if (!value(text) || !number(text, parsed) || parsed < 0)
                return bad("--max-memory-growth needs a percentage");
            options.maxMemoryGrowthPercent = parsed;
        } else if (arg == "--open-scenes-directly") {
            options.openScenesDirectly = true;
        } else if (arg == "--mixer") {
            options.mixer = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--no-resource-check") {
            options.checkResources = false;
        } else if (arg == "--draw-every") {
            if (!value(text) || !number(text, parsed) || parsed <= 0)
                return bad("--draw-every needs seconds");
            options.drawEverySeconds = parsed;
        } else if (arg == "--size") {
            long long w = 0, h = 0;
            // A missing value and a value without an x both end up as npos, which is tested first,
            // before x is used to split the text. 768x1024 splits at 3 into 768 and 1024. Each
            // side must be 1..8192, so the assignments below can't overflow.
            const size_t x = value(text) ? text.find('x') : std::string::npos;
            if (x == std::string::npos || !player::parseWholeNumber(text.substr(0, x), 1, 8192, w) ||
                !player::parseWholeNumber(text.substr(x + 1), 1, 8192, h))
                return bad("--size needs WxH in pixels");
            options.width = w;
            options.height = h;
        } else {
            return bad("unknown option " + arg);
        }
    }
    // Checked after the loop, so options may come in any order; one given twice keeps its last
    // value.
    if (!seedGiven || !durationGiven) return bad("--seed and --duration are required");
    if (options.contentDir.empty()) options.contentDir = player::defaultContentFolder();

    const monkey::Report report = monkey::run(options);

    std::printf("tumbletot-monkey: seed %llu, %.1f s of virtual time in %.1f s of wall time, "
                "%lld steps, %d launches, %lld trace lines, %lld draws\n",
                static_cast<unsigned long long>(options.seed), report.virtualSeconds,
                report.wallSeconds, report.steps, report.launches, report.traceLines, report.draws);
    const std::vector<std::string> required = monkey::requiredScenes();
    // The subtraction is unsigned, so it relies on the missing scenes being a part of the required
    // ones.
    std::printf("scenes entered: %zu of %zu required\n",
                required.size() - report.scenesMissing.size(), required.size());
    for (const auto& entry : report.scenesEntered)
        std::printf("  %-14s %lld\n", entry.first.c_str(), entry.second);
    if (!report.scenesMissing.empty()) {
        std::printf("  never entered:");
        for (const auto& name : report.scenesMissing) std::printf(" %s", name.c_str());
        std::printf("\n");
    }
    // A baseline above 0 means that one was taken, and it also guards the division. Growth is
    // relative to it: from 100000 to 105000 KiB prints +5.0%.
    if (report.rssBaselineKb > 0)
        std::printf("memory on the home menu: %ld KiB resident after %.0f s, %ld KiB at the last "
                    "visits (%+.1f%%, medians of 9 of %d visits); %ld KiB when the time ran out; "
                    "open files %d then "
                    "%d (and %d fonts held by the drawing device)\n",
                    report.rssBaselineKb, options.baselineAtSeconds, report.rssEndKb,
                    100.0 * (report.rssEndKb - report.rssBaselineKb) / report.rssBaselineKb,
                    report.samples, report.rssAtExitKb, report.openFilesBaseline,
                    report.openFilesEnd, report.fontFilesOpen);
    else
        std::printf("memory: %ld KiB resident at the end (no home menu after the baseline time)\n",
                    report.rssAtExitKb);
    if (!report.memoryJudged)
        std::printf("memory growth not judged: AddressSanitizer's allocator holds freed memory\n");
    if (std::getenv("TUMBLETOT_MONKEY_SAMPLES"))
        for (const auto& sample : report.homeSamples)
            std::printf("sample %.0f %ld\n", sample.first, sample.second);
    if (!report.fault.empty()) {
        // stdout may be buffered while stderr isn't; without the flush the fault could appear
        // ahead of the summary when both go to one place.
        std::fflush(stdout);
        // Each optional part is a flag and its value, both empty when unset, so nothing stray is
        // printed. %g may write a long duration as 1e+06, which number() reads back.
        std::fprintf(stderr,
                     "tumbletot-monkey: FAULT at step %lld of seed %llu: %s\n"
                     "replay: tumbletot-monkey --seed %llu --duration %g%s%s%s%s%s%s\n",
                     report.faultStep, static_cast<unsigned long long>(options.seed),
                     report.fault.c_str(), static_cast<unsigned long long>(options.seed),
                     options.durationSeconds, options.contentDir.empty() ? "" : " --content ",
                     options.contentDir.c_str(), options.dataDir.empty() ? "" : " --data ",
                     options.dataDir.c_str(), options.mixer ? " --mixer" : "",
                     options.openScenesDirectly ? " --open-scenes-directly" : "");
        return 1;
    }
    std::printf("result: no fault\n");
    return 0;
}
