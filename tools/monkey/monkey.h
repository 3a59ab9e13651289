// Random play: the headless game driven in-process by a seeded stream of taps,
// drags, a finger resting while another plays, keys and lifecycle changes over
// a span of virtual time, with every trace line checked and the scenes entered
// counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tt/presentation.h"

namespace monkey {

struct Options {
    uint64_t seed = 1;
    double durationSeconds = 600;  // virtual time
    std::string contentDir;        // "" the player's default
    std::string dataDir;           // "" a temporary folder, removed afterwards
    std::string tracePath;         // "" no trace file (lines are still checked)
    bool requireAllScenes = false;
    double baselineAtSeconds = 60;    // resident memory and open files: first sample after this
    double maxMemoryGrowthPercent = 10;
    bool checkResources = true;
    double drawEverySeconds = 0.5;    // the software surface draws the scene this often
    int width = tt::kDesignWidth, height = tt::kDesignHeight;   // surface pixels
    bool verbose = false;
    // When nothing on the screen can be tapped (every picture broken), open the
    // activities, the autoplay and the settings by calling their buttons' actions.
    bool openScenesDirectly = false;
    // Sounds through the real mixer (SDL's dummy driver on a machine without sound).
    bool mixer = false;
};

struct Report {
    long long steps = 0;
    double virtualSeconds = 0;   // summed over launches
    int launches = 0;
    long long traceLines = 0;
    long long draws = 0;
    std::map<std::string, long long> scenesEntered;  // trace scene events, plus the popup
    std::vector<std::string> scenesMissing;          // of the required set
    // Resident memory on the home menu: the median of the first visits after the
    // baseline time, and of the last visits of the run. Descriptors: the first
    // and the last visit.
    long rssBaselineKb = 0, rssEndKb = 0;
    long rssAtExitKb = 0;  // whatever was showing when the time ran out
    int samples = 0;
    // AddressSanitizer keeps freed memory in quarantine and never gives it back:
    // resident memory says nothing there, so it is measured but not judged.
    bool memoryJudged = true;
    std::vector<std::pair<double, long>> homeSamples;  // virtual seconds, KiB
    int openFilesBaseline = 0, openFilesEnd = 0;  // fonts held by the drawing device excluded
    int fontFilesOpen = 0;                        // those, at the end
    double wallSeconds = 0;
    std::string fault;           // "" when the run ended without one
    long long faultStep = -1;
};

// Every scene class a run should enter: splash, home, welcome, each activity of
// the home routing table, the autoplay, and the settings popup.
std::vector<std::string> requiredScenes();

// Runs the whole span; a fault stops the run and is described in the report.
Report run(const Options& options);

// Resident set of this process in KiB (/proc/self/statm) and its open descriptors.
long residentKb();
int openFileCount();
std::vector<std::string> openFiles();  // "fd -> target", sorted

}  // namespace monkey
