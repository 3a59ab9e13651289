// One software-rendered 768x1024 frame of the home-menu kind (a full-screen
// picture, 22 scaled icons, 1000 small translucent particles), drawn through
// the engine (scene tree, Director::drawScene, the SDL render device) and by a
// bare SDL program with the same renderer and pictures scaled beforehand.
// The engine's frame should cost at most 1.25 times the bare one.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "sdl/png_writer.h"
#include "sdl/software_render_device.h"
#include "tt/renderer.h"
#include "tt/tt.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 768, kHeight = 1024;
constexpr int kIcons = 22;
constexpr int kIconSource = 400;   // pixels of each icon file
constexpr float kIconShown = 150;  // pixels on screen
constexpr int kParticles = 1000;

// The pictures of the scene, written once into a temporary folder.
struct Content {
    fs::path dir;
    std::vector<std::string> iconFiles;
    std::vector<tt::Vec2> iconCentres;  // design units, origin lower left

    Content() {
        dir = fs::temp_directory_path() / ("tt_render_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::vector<uint8_t> background(static_cast<size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &background[(static_cast<size_t>(y) * kWidth + x) * 4];
                p[0] = static_cast<uint8_t>(80 + x / 6), p[1] = static_cast<uint8_t>(40 + y / 5);
                p[2] = 200, p[3] = 255;
            }
        }
        std::string error;
        tt_sdl::writePng((dir / "background.png").string(), background.data(), kWidth, kHeight, error);
        std::vector<uint8_t> icon(static_cast<size_t>(kIconSource) * kIconSource * 4);
        for (int i = 0; i < kIcons; ++i) {
            const float r = kIconSource / 2.0f;
            for (int y = 0; y < kIconSource; ++y) {
                for (int x = 0; x < kIconSource; ++x) {
                    uint8_t* p = &icon[(static_cast<size_t>(y) * kIconSource + x) * 4];
                    const float d = std::hypot(x - r, y - r);
                    p[0] = static_cast<uint8_t>(i * 11), p[1] = static_cast<uint8_t>(255 - i * 9);
                    p[2] = static_cast<uint8_t>(x / 2);
                    p[3] = d < r - 2 ? 255 : d < r ? 128 : 0;  // a round icon, soft edge
                }
            }
            iconFiles.push_back("theme_icon_" + std::to_string(i + 1) + ".png");
            tt_sdl::writePng((dir / iconFiles.back()).string(), icon.data(), kIconSource, kIconSource, error);
            // Four columns, six rows (the last row partly filled), as on the menu.
            const int column = i % 4, row = i / 4;
            iconCentres.emplace_back(96.0f + column * 192.0f, 1024.0f - 100.0f - row * 165.0f);
        }
    }
    ~Content() { fs::remove_all(dir); }
};

Content& content() {
    static Content shared;
    return shared;
}

// --- Bare SDL -------------------------------------------------------------------------

void BM_BareSdlFrame(benchmark::State& state) {
    Content& files = content();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    auto load = [&](const std::string& name, int w, int h) {
        SDL_Surface* loaded = IMG_Load((files.dir / name).string().c_str());
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SoftStretchLinear(argb, nullptr, sized, nullptr);
        SDL_FreeSurface(argb);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, sized);
        SDL_FreeSurface(sized);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    };
    SDL_Texture* background = load("background.png", kWidth, kHeight);
    std::vector<SDL_Texture*> icons;
    for (const std::string& name : files.iconFiles) {
        icons.push_back(load(name, static_cast<int>(kIconShown), static_cast<int>(kIconShown)));
    }
    std::vector<SDL_Rect> iconRects;
    for (const tt::Vec2& c : files.iconCentres) {
        iconRects.push_back({static_cast<int>(std::lround(c.x - kIconShown / 2)),
                             static_cast<int>(std::lround(kHeight - c.y - kIconShown / 2)),
                             static_cast<int>(kIconShown), static_cast<int>(kIconShown)});
    }
    // Particles spread over the screen, 4 to 8 pixels, half transparent.
    std::minstd_rand random(12345);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    for (int i = 0; i < kParticles; ++i) {
        const float x = unit(random) * kWidth, y = unit(random) * kHeight, h = 2 + 2 * unit(random);
        const SDL_Color colour{static_cast<Uint8>(128 + 127 * unit(random)),
                               static_cast<Uint8>(128 + 127 * unit(random)),
                               static_cast<Uint8>(128 + 127 * unit(random)), 128};
        const int base = static_cast<int>(vertices.size());
        vertices.push_back({{x - h, y - h}, colour, {0, 0}});
        vertices.push_back({{x + h, y - h}, colour, {0, 0}});
        vertices.push_back({{x + h, y + h}, colour, {0, 0}});
        vertices.push_back({{x - h, y + h}, colour, {0, 0}});
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }

    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        for (int i = 0; i < kIcons; ++i) SDL_RenderCopy(renderer, icons[static_cast<size_t>(i)], nullptr, &iconRects[static_cast<size_t>(i)]);
        SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()));
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }

    for (SDL_Texture* icon : icons) SDL_DestroyTexture(icon);
    SDL_DestroyTexture(background);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_BareSdlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Through the engine -----------------------------------------------------------------

// The same scene as engine nodes. Shared with the window benchmark.
tt::Ptr<tt::Scene> buildHomeLikeScene() {
    Content& files = content();
    auto scene = tt::Scene::create();
    auto background = tt::Sprite::create("background.png");
    background->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(background, -1);
    for (int i = 0; i < kIcons; ++i) {
        auto icon = tt::Sprite::create(files.iconFiles[static_cast<size_t>(i)]);
        icon->setScale(kIconShown / kIconSource);
        icon->setPosition(files.iconCentres[static_cast<size_t>(i)]);
        scene->addChild(icon, 1);
    }
    auto particles = tt::ParticleSystem::createRain();
    particles->setTotalParticles(kParticles);
    particles->setEmissionRate(1e7f);
    particles->setLife(1e6f);
    particles->setSpeed(0);
    particles->setSpeedVar(0);
    particles->setGravity(tt::Vec2(0, 0));
    particles->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    particles->setPosVar(tt::Vec2(kWidth / 2.0f, kHeight / 2.0f));
    particles->setStartSize(6);
    particles->setStartSizeVar(2);
    particles->setEndSize(6);
    particles->setEndSizeVar(2);
    particles->setStartColor({0.75f, 0.75f, 0.75f, 0.5f});
    particles->setStartColorVar({0.25f, 0.25f, 0.25f, 0});
    particles->setEndColor({0.75f, 0.75f, 0.75f, 0.5f});
    particles->setEndColorVar({0.25f, 0.25f, 0.25f, 0});
    scene->addChild(particles, 2);
    particles->simulate(0.01f);  // all of them at once, and they stay put
    return scene;
}

void BM_EngineFrame(benchmark::State& state) {
    Content& files = content();
    tt::Director::reset();
    tt::FileUtils::instance().reset();
    tt::FileUtils::instance().setRoot(files.dir.string());
    tt::TextureCache::instance().clear();
    tt_sdl::SoftwareRenderDevice device(kWidth, kHeight);
    auto* director = tt::Director::getInstance();
    director->setRenderDevice(&device);
    auto view = tt::make<tt::View>("Tumbletot", tt::Size(kWidth, kHeight));
    view->setDesignResolutionSize(kWidth, kHeight, tt::ResolutionPolicy::NO_BORDER);
    director->setOpenGLView(view);
    auto scene = buildHomeLikeScene();
    director->runWithScene(scene);
    director->drawScene();  // scaled copies of the icons are made on the first frames
    director->drawScene();

    for (auto _ : state) {
        director->drawScene();
        benchmark::DoNotOptimize(device.surface()->pixels);
    }

    tt::Director::reset();
    tt::TextureCache::instance().clear();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
