// Shared by the scene, launch and memory benchmarks: a content folder of
// full-size pictures and the game's engine set-up with real decoding.
//
// The content folder is, in order: $TUMBLETOT_BENCH_CONTENT; the generated
// folder written into $TUMBLETOT_BENCH_GENERATED and kept there (for the
// player's runs); the content pack of a build in the source tree
// (build-bench, build, build-content, then any build*/content); else the
// generated folder, written once per process into a temporary folder and
// removed at exit. Generated: PNGs of the pack's sizes for every picture the
// game asks for, one-byte sound files, a system font if one is installed.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "headless/headless_audio.h"
#include "support/recording_host.h"
#include "catalogue/theme_catalogue.h"
#include "sdl/png_writer.h"
#include "sdl/software_render_device.h"
#include "services/common.h"
#include "catalogue/content_manifest.h"
#include "services/host_methods.h"
#include "services/sound_controller.h"
#include "tt/renderer.h"
#include "tt/tt.h"

#ifndef TUMBLETOT_SOURCE_DIR
#define TUMBLETOT_SOURCE_DIR "."
#endif

namespace game_bench {

namespace fs = std::filesystem;

constexpr int kScreenWidth = tt::kDesignWidth, kScreenHeight = tt::kDesignHeight;

// --- Pictures ------------------------------------------------------------------------

// An opaque-cored picture with soft edges, gradients and a few stripes: it
// compresses like drawn art, not like a flat fill. `seed` makes each one distinct.
inline std::vector<uint8_t> picturePixels(int width, int height, unsigned seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    const float cx = width / 2.0f, cy = height / 2.0f;
    const float radius = std::min(cx, cy);
    const uint8_t r0 = static_cast<uint8_t>(seed * 37), g0 = static_cast<uint8_t>(seed * 91 + 40),
                  b0 = static_cast<uint8_t>(seed * 53 + 90);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            const float dx = (x - cx) / radius, dy = (y - cy) / radius;
            const float d = dx * dx + dy * dy;
            const bool stripe = ((x + y + static_cast<int>(seed)) / 12) % 5 == 0;
            p[0] = static_cast<uint8_t>(r0 + x * 160 / std::max(width, 1));
            p[1] = static_cast<uint8_t>(g0 + y * 120 / std::max(height, 1));
            p[2] = stripe ? static_cast<uint8_t>(255 - b0) : b0;
            p[3] = d < 0.9f ? 255 : d < 1.0f ? 160 : 60;
        }
    }
    return rgba;
}

struct PictureJob {
    fs::path path;
    int width, height;
    unsigned seed;
};

// Writes the pictures on all cores; returns the number that failed.
inline int writePictures(const std::vector<PictureJob>& jobs) {
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<int> failures(workers, 0);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (size_t i = w; i < jobs.size(); i += workers) {
                const PictureJob& job = jobs[i];
                std::error_code ignored;
                fs::create_directories(job.path.parent_path(), ignored);
                std::vector<uint8_t> pixels = picturePixels(job.width, job.height, job.seed);
                std::string error;
                if (!tt_sdl::writePng(job.path.string(), pixels.data(), job.width, job.height, error))
                    ++failures[w];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    int failed = 0;
    for (int f : failures) failed += f;
    return failed;
}

inline std::string makeTemporaryFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// --- Content folder -------------------------------------------------------------------

// Pixel sizes of the generated pictures, by what they are in the game.
inline void generatedSize(const content::RequiredFile& file, int& width, int& height) {
    const std::string& role = file.role;
    if (role == "big picture") width = 400, height = 400;
    else if (role == "thumbnail") width = 60, height = 50;
    else if (role == "info picture") width = tt::kDesignWidth, height = 400;
    else if (role == "quiz picture") width = 150, height = 150;
    else if (role.rfind("home icon", 0) == 0) width = 180, height = 130;
    else if (file.file == "BG.png" || file.file == "homeBg.png") width = tt::kDesignWidth, height = tt::kDesignHeight;
    else if (file.file == "Setting popup BG.png") width = 600, height = 700;
    else if (file.file.rfind("quiz bg", 0) == 0) width = 560, height = 620;
    else width = 100, height = 100;
}

class GeneratedContent {
public:
    // Into `keepIn` (made if needed, kept at exit), else a temporary folder.
    explicit GeneratedContent(const std::string& keepIn = "") : keep_(!keepIn.empty()) {
        std::error_code ignored;
        if (keep_) fs::create_directories(keepIn, ignored);
        dir_ = keep_ ? keepIn : makeTemporaryFolder("tumbletot-bench-content");
        if (dir_.empty()) return;
        std::vector<PictureJob> jobs;
        unsigned seed = 1;
        for (const content::RequiredFile& file : content::requiredContent()) {
            const fs::path path = fs::path(dir_) / file.folder / file.file;
            std::error_code ignored;
            fs::create_directories(path.parent_path(), ignored);
            if (file.kind == content::Kind::Image) {
                int w = 0, h = 0;
                generatedSize(file, w, h);
                jobs.push_back({path, w, h, seed++});
            } else if (file.kind == content::Kind::Font) {
                copySystemFont(path);
            } else {
                std::ofstream(path, std::ios::binary) << "x";  // found by the lookup; nothing decodes it
            }
        }
        failed_ = writePictures(jobs);
    }
    ~GeneratedContent() {
        std::error_code ignored;
        if (!dir_.empty() && !keep_) fs::remove_all(dir_, ignored);
    }
    const std::string& dir() const { return dir_; }
    int failed() const { return failed_; }

private:
    static void copySystemFont(const fs::path& to) {
        for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"}) {
            std::error_code error;
            if (fs::exists(candidate, error)) {
                fs::copy_file(candidate, to, fs::copy_options::overwrite_existing, error);
                return;
            }
        }
    }
    std::string dir_;
    bool keep_;
    int failed_ = 0;
};

inline bool looksLikePack(const fs::path& dir) {
    std::error_code ignored;
    return fs::exists(dir / "MANIFEST.tsv", ignored) && fs::exists(dir / "img/themes/BG.png", ignored);
}

struct ContentChoice {
    std::string dir;
    std::string kind;  // "pack" or "generated"
};

// The folder every benchmark of this process uses (see the top of the file).
inline const ContentChoice& contentFolder() {
    static const ContentChoice choice = [] {
        if (const char* given = std::getenv("TUMBLETOT_BENCH_CONTENT"); given && *given)
            return ContentChoice{given, looksLikePack(given) ? "pack" : "given"};
        if (const char* keep = std::getenv("TUMBLETOT_BENCH_GENERATED"); keep && *keep) {
            static GeneratedContent kept(keep);
            return ContentChoice{kept.dir(), "generated"};
        }
        const fs::path source(TUMBLETOT_SOURCE_DIR);
        for (const char* build : {"build-bench", "build", "build-content"}) {
            if (looksLikePack(source / build / "content"))
                return ContentChoice{(source / build / "content").string(), "pack"};
        }
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(source, ignored)) {
            if (entry.path().filename().string().rfind("build", 0) == 0 &&
                looksLikePack(entry.path() / "content"))
                return ContentChoice{(entry.path() / "content").string(), "pack"};
        }
        static GeneratedContent generated;  // removed at exit
        return ContentChoice{generated.dir(), "generated"};
    }();
    return choice;
}

// --- Engine ---------------------------------------------------------------------------

// The engine as the headless player sets it up for the game: the software
// drawing target (real decoding), headless audio, a recording host, the
// no-border 768x1024 view and the game's resource folders.
class GameEngine {
public:
    explicit GameEngine(const std::string& contentDir) : device(kScreenWidth, kScreenHeight) {
        tt::Director::reset();
        tt::FileUtils::instance().reset();
        tt::UserDefault::instance().reset();
        tt::Trace::instance().reset();
        tt::setWarningListener([](const std::string&, const std::string&) {});
        tt::AudioEngine::reset();
        resetGameSwitches();
        auto* director = tt::Director::getInstance();
        director->setAudioBackend(&audio);
        director->setHostBridge(&host);
        director->setRenderDevice(&device);
        auto view = tt::make<tt::View>("Tumbletot", tt::Size(kScreenWidth, kScreenHeight));
        view->setDesignResolutionSize(kScreenWidth, kScreenHeight, tt::ResolutionPolicy::NO_BORDER);
        director->setView(view);
        tt::FileUtils::instance().setRoot(contentDir);
        tt::FileUtils::instance().setSearchPaths(catalogue::resourceFolders());
    }
    ~GameEngine() {
        tt::Director::reset();
        tt::FileUtils::instance().reset();
        tt::UserDefault::instance().reset();
        tt::setWarningListener(nullptr);
        tt::resetWarnings();
        resetGameSwitches();
    }
    GameEngine(const GameEngine&) = delete;
    GameEngine& operator=(const GameEngine&) = delete;

    // What the headless doubles remember grows with every call; benchmarks drop it between runs.
    void forgetRecordings() {
        audio.clear();
        host.clear();
    }

    static void resetGameSwitches() {
        SoundController::isEffectOn = true;
        SoundController::isBackgroundOn = true;
        std::fill(std::begin(SoundController::soundId), std::end(SoundController::soundId), 0);
        Common::isSoundOn = true;
    }

    tt_sdl::SoftwareRenderDevice device;
    tt_headless::HeadlessAudio audio;
    tt_test::RecordingHost host{services::hostContract()};
};

// --- Process memory -------------------------------------------------------------------

// A "VmHWM:"-style line of /proc/self/status in MiB; -1 when it cannot be read.
inline double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length) / 1024.0;
    }
    return -1;
}
inline double peakResidentMiB() { return statusMiB("VmHWM:"); }
inline double residentMiB() { return statusMiB("VmRSS:"); }

}  // namespace game_bench
