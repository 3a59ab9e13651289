// tumbletot-content: builds the game's content pack from free sources, checks a
// pack against everything the game asks for, and draws contact sheets.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/theme_catalogue.h"
#include "catalogue/content_manifest.h"
#include "tools/content/pack_build.h"
#include "tools/content/pack_check.h"
#include "tools/content/pack_plan.h"
#include "tools/content/builtin_steps.h"

namespace fs = std::filesystem;

namespace {

#ifndef TUMBLETOT_CONTENT_SOURCES
// The path is relative, so this default works only when the program starts in the folder that
// holds it. The build can define another one, and --sources replaces either.
#define TUMBLETOT_CONTENT_SOURCES "content-src"
#endif

// The cores this process may run on (taskset, CI quotas), not all the machine has.
int usableCores() {
    // The affinity mask has one bit per allowed core: under "taskset -c 0-3" on a 16-core machine
    // the count is 4.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Returns 2 for main to pass on as the exit status, which keeps a bad command line apart from a
// failed build or check (1).
int usage() {
    std::cerr << "usage:\n"
                 "  tumbletot-content build OUT [--sources DIR] [--jobs N] [--verbose]\n"
                 "  tumbletot-content check DIR\n"
                 "  tumbletot-content sheet DIR OUT   (contact sheets, one PNG per theme)\n"
                 "  tumbletot-content list            (every file the game asks for)\n";
    return 2;
}

// There is no default case, so a compiler can warn when content::Kind gains a value without a name
// here.
const char* kindName(content::Kind k) {
    switch (k) {
        case content::Kind::Image: return "image";
        case content::Kind::Sound: return "sound";
        case content::Kind::Font: return "font";
    }
    return "?";
}

// The recipe of a job without its bookkeeping: what decides the file's bytes.
std::string recipeOf(const pack::Job& job) {
    // Serves only to compare two plans of the same file in build(). The key that decides about
    // rebuilding is made separately, in recipeKey.
    std::string r = job.copyFrom + "\n" + job.result;
    for (const auto& [name, content] : job.inputs) r += "\n" + name + "\n" + content;
    for (const auto& step : job.steps)
        for (const auto& a : step) r += "\n" + a;
    return r;
}

// Plans the English files first, then appends each language's overlay, and hands the whole list to
// one buildPack call. Returns the exit status: 1 when any file failed, though the others are still
// built.
int build(const std::string& out, const std::string& sourcesDir, int workers, bool verbose) {
    const auto start = std::chrono::steady_clock::now();
    const pack::Sources sources = pack::locateSources(sourcesDir);
    fs::create_directories(fs::path(out) / ".tumbletot-content");
    pack::Planner english(sources);
    auto jobs = english.plan();
    std::vector<std::string> extraFonts;
    std::vector<std::string> languages;
    for (const auto& language : pack::findLanguages(sources.dir)) {
        pack::Planner planner(sources, &language);
        // A file outside the overlay must look and sound as in English; else it
        // carries words the overlay would silently leave English.
        for (const auto& f : content::requiredContent()) {
            // Files that carry words are meant to differ by language, and fonts are left out of
            // the comparison too.
            if (pack::carriesWords(f) || f.kind == content::Kind::Font) continue;
            // Throws while still planning, so a mismatch stops the run before any file of the pack
            // is made.
            if (recipeOf(planner.planOne(f)) != recipeOf(english.planOne(f)))
                throw std::runtime_error(f.file + " differs in " + language.code +
                                         " but is not among the files that carry words (carriesWords)");
        }
        auto overlay = planner.plan();
        jobs.insert(jobs.end(), overlay.begin(), overlay.end());
        // Collects each additional font once, even when several languages share it. The two
        // standard fonts are left out because Sources already names them.
        for (const auto& font : planner.fontFiles())
            if (font != sources.roundFont && font != sources.markerFont &&
                std::find(extraFonts.begin(), extraFonts.end(), font) == extraFonts.end())
                extraFonts.push_back(font);
        languages.push_back(language.code);
    }
    pack::BuildOptions options{out, workers, verbose, extraFonts};
    // The folder is made absolute because child processes run in other directories. buildPack
    // calls this again with the same folder and fonts, which leaves fonts.conf untouched.
    pack::useFontsOf(sources, (fs::absolute(out) / ".tumbletot-content").string(), extraFonts);
    const auto report = pack::buildPack(jobs, sources, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& f : report.failures) std::cerr << "failed: " << f << "\n";
    std::string languageList = "en";
    for (const auto& code : languages) languageList += " " + code;
    std::cout << "content pack " << out << " (" << languageList << "): " << jobs.size() << " files, " << report.built << " built, "
              << report.unchanged << " unchanged, " << report.failures.size() << " failed, " << seconds << " s with "
              << workers << " workers\n";
    return report.failures.empty() ? 0 : 1;
}

// Groups the pictures that exist by sheet name, then runs montage once per group. Missing pictures
// are skipped, so a group without any gets no sheet.
int sheet(const std::string& dir, const std::string& out) {
    fs::create_directories(out);
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& f : content::requiredContent()) {
        if (f.kind != content::Kind::Image) continue;
        std::string group;
        if (f.role == "ui") group = "ui";
        else if (f.role.rfind("home icon", 0) == 0) group = "home-icons";
        else {
            // A theme's info pictures get a sheet of their own: key "farm animals" leads to
            // "farm-animals" and "farm-animals-info" once the spaces are replaced below.
            group = catalogue::theme(f.theme).key;
            if (f.role == "info picture") group += "-info";
        }
        for (char& c : group)
            if (c == ' ') c = '-';
        const fs::path p = fs::path(dir) / f.folder / f.file;
        if (fs::exists(p)) groups[group].push_back(p.string());
    }
    int status = 0;
    for (const auto& [group, files] : groups) {
        // The suffix set above selects the layout: info pictures go 3 to a row in wide cells,
        // others 8 to a row in square ones.
        const bool info = group.size() > 5 && group.compare(group.size() - 5, 5, "-info") == 0;
        pack::Argv argv = {"montage", "-background", "#EEEEEE", "-label", "%f", "-pointsize", "11"};
        argv.insert(argv.end(), files.begin(), files.end());
        argv.insert(argv.end(), {"-tile", info ? "3x" : "8x", "-geometry", info ? "384x210+6+6" : "160x160>+6+6",
                                 (fs::absolute(out) / ("sheet-" + group + ".png")).string()});
        // Runs in the current folder so that relative picture paths from the command line still
        // resolve. A failure is noted in the status and the remaining groups are still drawn.
        const int rc = pack::runProcess(argv, fs::current_path().string(), "/dev/stderr");
        if (rc != 0) {
            std::cerr << "montage failed for " << group << "\n";
            status = 1;
        } else {
            std::cout << (fs::path(out) / ("sheet-" + group + ".png")).string() << " (" << files.size() << " pictures)\n";
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    try {
        if (command == "build" && argc >= 3) {
            std::string sources = TUMBLETOT_CONTENT_SOURCES;
            // At least two workers by default, even on a single core; --jobs may go down to 1.
            int workers = std::max(2, usableCores());
            bool verbose = false;
            for (int i = 3; i < argc; ++i) {
                const std::string a = argv[i];
                // An option without its value fails the i + 1 test and ends in usage(). A --jobs
                // value that is not a number reads as 0 and becomes 1 worker.
                if (a == "--sources" && i + 1 < argc) sources = argv[++i];
                else if (a == "--jobs" && i + 1 < argc) workers = std::max(1, std::atoi(argv[++i]));
                else if (a == "--verbose") verbose = true;
                else return usage();
            }
            return build(argv[2], sources, workers, verbose);
        }
        if (command == "check" && argc == 3) {
            if (!fs::is_directory(argv[2])) {
                std::cerr << "not a folder: " << argv[2] << "\n";
                return 2;
            }
            const auto report = pack::checkPack(argv[2]);
            pack::printCheck(report, std::cout);
            return report.ok() ? 0 : 1;
        }
        // The build's own helper: one process renders a batch of espeak-ng texts.
        if (command == "espeak-batch" && argc == 3) return pack::renderEspeakBatch(argv[2]) == 0 ? 0 : 1;
        if (command == "sheet" && argc == 4) return sheet(argv[2], argv[3]);
        if (command == "list" && argc == 2) {
            for (const auto& f : content::requiredContent())
                std::cout << kindName(f.kind) << "\t" << f.folder << "\t" << f.file << "\t" << f.role << "\t" << f.theme
                          << "\t" << f.item << "\t" << f.word << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "tumbletot-content: " << e.what() << "\n";
        return 1;
    }
    // Reached by an unknown command or a known one with the wrong number of arguments.
    return usage();
}
