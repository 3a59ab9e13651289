// The home-menu kind of frame shared by the drawing benchmarks: a full-screen
// picture, 22 icons shown at 150 of their 400 pixels, and 1000 small
// translucent particles; once as engine nodes, once as bare SDL calls with
// the pictures scaled beforehand.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "sdl/png_writer.h"
#include "tt/renderer.h"
#include "tt/tt.h"

namespace home_frame {

namespace fs = std::filesystem;

constexpr int kWidth = tt::kDesignWidth, kHeight = tt::kDesignHeight;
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
            iconCentres.emplace_back(96.0f + column * 192.0f, kHeight - 100.0f - row * 165.0f);
        }
    }
    ~Content() { fs::remove_all(dir); }
};

inline Content& content() {
    static Content shared;
    return shared;
}

// The bare program's state for one renderer: textures at their drawn size,
// icon rectangles and the particle quads.
struct BareFrame {
    SDL_Renderer* renderer;
    SDL_Texture* background = nullptr;
    std::vector<SDL_Texture*> icons;
    std::vector<SDL_Rect> iconRects;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    explicit BareFrame(SDL_Renderer* target) : renderer(target) {
        Content& files = content();
        background = load(files.dir / "background.png", kWidth, kHeight);
        for (const std::string& name : files.iconFiles) {
            icons.push_back(load(files.dir / name, static_cast<int>(kIconShown), static_cast<int>(kIconShown)));
        }
        for (const tt::Vec2& c : files.iconCentres) {
            iconRects.push_back({static_cast<int>(std::lround(c.x - kIconShown / 2)),
                                 static_cast<int>(std::lround(kHeight - c.y - kIconShown / 2)),
                                 static_cast<int>(kIconShown), static_cast<int>(kIconShown)});
        }
        // Spread over the screen, 4 to 8 pixels, half transparent.
        std::minstd_rand random(12345);
        std::uniform_real_distribution<float> unit(0, 1);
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
    }
    ~BareFrame() {
        for (SDL_Texture* icon : icons) SDL_DestroyTexture(icon);
        SDL_DestroyTexture(background);
    }
    BareFrame(const BareFrame&) = delete;
    BareFrame& operator=(const BareFrame&) = delete;

    void draw() {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        for (size_t i = 0; i < icons.size(); ++i) SDL_RenderCopy(renderer, icons[i], nullptr, &iconRects[i]);
        SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()));
        SDL_RenderFlush(renderer);
    }

private:
    SDL_Texture* load(const fs::path& file, int w, int h) {
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SoftStretchLinear(argb, nullptr, sized, nullptr);
        SDL_FreeSurface(argb);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, sized);
        SDL_FreeSurface(sized);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    }
};

// The same scene as engine nodes. Shared with the window benchmark.
inline tt::Ptr<tt::Scene> buildHomeLikeScene() {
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

// Puts the engine in front of `device` with the scene running at 1:1.
inline void startEngine(tt::RenderDevice& device) {
    tt::Director::reset();
    tt::FileUtils::instance().reset();
    tt::FileUtils::instance().setRoot(content().dir.string());
    tt::TextureCache::instance().clear();
    auto* director = tt::Director::getInstance();
    director->setRenderDevice(&device);
    auto view = tt::make<tt::View>("Tumbletot", tt::Size(kWidth, kHeight));
    view->setDesignResolutionSize(kWidth, kHeight, tt::ResolutionPolicy::NO_BORDER);
    director->setView(view);
    director->runWithScene(buildHomeLikeScene());
    director->drawScene();  // scaled copies of the icons are made on the first frames
    director->drawScene();
}

inline void stopEngine() {
    tt::Director::reset();
    tt::TextureCache::instance().clear();
}

}  // namespace home_frame
