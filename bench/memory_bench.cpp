// Memory follows the running scene, not the history: 100 scenes in a row,
// each with its own 30 full-size (400x400) pictures decoded by the software
// drawing target and drawn twice (so each also gets its scaled copy), each
// replacing the last. The texture cache must drop the pictures of a replaced
// scene; otherwise the 3000 pictures (about 1.3 MB each as texture, kept
// pixels and copy) would need gigabytes. Target: peak resident size under
// 120 MB. The pictures are written once into a temporary folder and reused by
// later runs ($TMPDIR/tumbletot-bench-memory-v1, about 3000 files).
//
// Counters (MiB, from /proc/self/status):
//   peak_rss_MiB               VmHWM at the end: the figure the target is about
//   peak_after_2_scenes_MiB    VmHWM once two scenes have run: what one
//                              replacement needs; the end should not be above it by much
//   rss_before_MiB             VmRSS before the first scene
//   cached_textures_end        textures in the cache with the last scene running (30)
//
//   BM_OneSceneThroughManyPictures  one running scene that shows 300 of those
//       pictures in turn, one a frame, as a learning scene steps through its
//       items: the cache must not keep every picture the scene once showed.
//
// Each benchmark starts its peak afresh (/proc/self/clear_refs), so run them
// in this executable only, one at a time as Google Benchmark does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>

#include "game_bench_support.h"

namespace {

using namespace game_bench;

constexpr int kScenes = 100;
constexpr int kPicturesPerScene = 30;
constexpr int kPictureSize = 400;

std::string pictureName(int scene, int picture) {
    char name[64];
    std::snprintf(name, sizeof name, "set_%03d/picture_%02d.png", scene, picture);
    return name;
}

// The folder of 100 sets; made on the first run, kept for later ones.
const std::string& pictureSets() {
    static const std::string dir = [] {
        const fs::path folder = fs::temp_directory_path() / "tumbletot-bench-memory-v1";
        const fs::path complete = folder / "complete";
        std::error_code ignored;
        if (fs::exists(complete, ignored)) return folder.string();
        std::vector<PictureJob> jobs;
        for (int s = 0; s < kScenes; ++s) {
            for (int p = 0; p < kPicturesPerScene; ++p) {
                jobs.push_back({folder / pictureName(s, p), kPictureSize, kPictureSize,
                                static_cast<unsigned>(s * kPicturesPerScene + p)});
            }
        }
        if (writePictures(jobs) != 0) return std::string();
        std::ofstream(complete) << "ok\n";
        return folder.string();
    }();
    return dir;
}

// Hands freed memory back and restarts VmHWM from the current resident size.
void restartPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

tt::Ptr<tt::Scene> sceneOfSet(int set) {
    auto scene = tt::Scene::create();
    // Six columns, five rows of 120-pixel pictures.
    for (int p = 0; p < kPicturesPerScene; ++p) {
        auto sprite = tt::Sprite::create(pictureName(set, p));
        sprite->setScale(0.3f);
        sprite->setPosition(64.0f + 128.0f * static_cast<float>(p % 6),
                            tt::kDesignHeight - 100.0f - 150.0f * static_cast<float>(p / 6));
        scene->addChild(sprite);
    }
    return scene;
}

void BM_HundredScenesOfFullSizePictures(benchmark::State& state) {
    const std::string& sets = pictureSets();
    if (sets.empty()) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    GameEngine engine(sets);
    tt::FileUtils::instance().setSearchPaths({});
    auto* director = tt::Director::getInstance();
    director->runWithScene(tt::Scene::create());
    director->tick();
    restartPeak();
    const double before = residentMiB();
    double afterTwo = 0;
    size_t cached = 0;
    for (auto _ : state) {
        for (int s = 0; s < kScenes; ++s) {
            director->replaceScene(sceneOfSet(s));
            director->tick();  // the replaced scene is freed at the end of the frame
            director->drawScene();
            director->drawScene();
            if (s == 1) afterTwo = peakResidentMiB();
        }
        cached = tt::TextureCache::instance().size();
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    state.counters["peak_after_2_scenes_MiB"] = afterTwo;
    state.counters["rss_before_MiB"] = before;
    state.counters["cached_textures_end"] = static_cast<double>(cached);
}
BENCHMARK(BM_HundredScenesOfFullSizePictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

constexpr int kPicturesShownInTurn = 300;

void BM_OneSceneThroughManyPictures(benchmark::State& state) {
    const std::string& sets = pictureSets();
    if (sets.empty()) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    GameEngine engine(sets);
    tt::FileUtils::instance().setSearchPaths({});
    auto* director = tt::Director::getInstance();
    auto scene = tt::Scene::create();
    auto picture = tt::Sprite::create(pictureName(0, 0));
    picture->setPosition(384, 512);
    scene->addChild(picture);
    director->runWithScene(scene);
    director->tick();
    director->drawScene();
    restartPeak();
    const double before = residentMiB();
    size_t cached = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPicturesShownInTurn; ++i) {
            picture->setTexture(pictureName(i / kPicturesPerScene, i % kPicturesPerScene));
            director->tick();
            director->drawScene();
        }
        cached = tt::TextureCache::instance().size();
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    state.counters["rss_before_MiB"] = before;
    state.counters["cached_textures_end"] = static_cast<double>(cached);
}
BENCHMARK(BM_OneSceneThroughManyPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
