// The home-menu kind of frame shared by the drawing benchmarks: a full-screen
// picture, 22 icons shown at 150 of their 400 pixels, and 1000 small
// translucent particles; once as engine nodes, once as bare SDL calls with
// the pictures scaled beforehand.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "sdl/png_writer.h"
#include "sdl/software_render_device.h"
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
    // Centre i belongs to icon file i. The y axis points up here, so code that draws with SDL's
    // top-left origin has to flip it, as BareFrame does.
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

// The first call writes the files; later calls return the same object, whose destructor removes
// the folder at normal process exit.
inline Content& content() {
    static Content shared;
    return shared;
}

// The particles of the engine's scene as it draws them: each drop's quad in
// pixels, its corners from the top left, and its tint. Taken once from the
// engine's own drawing (a device that only records), so the bare program
// draws the drops at the same places, sizes and colours.
struct Drop {
    float x0, y0, x1, y1;
    SDL_Color colour;
};
inline std::vector<Drop> engineDrops();

// The bare program's state for one renderer: what the engine draws, the same
// way, in plain SDL calls: the opaque background copied without blending (no
// clear under it), the icons from copies scaled beforehand as the engine's
// device scales them (halving first, then bilinear), and every drop as the
// soft round dot tinted and copied at its whole-pixel size.
struct BareFrame {
    SDL_Renderer* renderer;
    SDL_Texture* background = nullptr;
    std::vector<SDL_Texture*> icons;
    std::vector<SDL_Rect> iconRects;
    std::vector<Drop> drops;
    std::vector<SDL_FRect> dropRects;
    std::vector<SDL_Texture*> dropTextures;  // the dot at each drop's size
    std::vector<std::pair<std::pair<int, int>, SDL_Texture*>> dots;

    explicit BareFrame(SDL_Renderer* target) : renderer(target) {
        Content& files = content();
        background = load(files.dir / "background.png", kWidth, kHeight);
        SDL_SetTextureBlendMode(background, SDL_BLENDMODE_NONE);
        for (const std::string& name : files.iconFiles) {
            icons.push_back(load(files.dir / name, static_cast<int>(kIconShown), static_cast<int>(kIconShown)));
        }
        for (const tt::Vec2& c : files.iconCentres) {
            iconRects.push_back({static_cast<int>(std::lround(c.x - kIconShown / 2)),
                                 static_cast<int>(std::lround(kHeight - c.y - kIconShown / 2)),
                                 static_cast<int>(kIconShown), static_cast<int>(kIconShown)});
        }
        drops = engineDrops();
        const std::vector<uint8_t> dotPixels = tt::softDotPixels(kDotSide);
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(dotPixels.data()), kDotSide,
                                                               kDotSide, 32, kDotSide * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* dot = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(view);
        for (const Drop& d : drops) {
            const int w = static_cast<int>(d.x1 - d.x0), h = static_cast<int>(d.y1 - d.y0);
            dropRects.push_back({d.x0, d.y0, static_cast<float>(w), static_cast<float>(h)});
            dropTextures.push_back(w > 0 && h > 0 ? dotAt(dot, w, h) : nullptr);
        }
        SDL_FreeSurface(dot);
    }
    ~BareFrame() {
        for (SDL_Texture* icon : icons) SDL_DestroyTexture(icon);
        for (auto& dot : dots) SDL_DestroyTexture(dot.second);
        SDL_DestroyTexture(background);
    }
    BareFrame(const BareFrame&) = delete;
    BareFrame& operator=(const BareFrame&) = delete;

    void draw() {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        for (size_t i = 0; i < icons.size(); ++i) SDL_RenderCopy(renderer, icons[i], nullptr, &iconRects[i]);
        for (size_t i = 0; i < drops.size(); ++i) {
            SDL_Texture* dot = dropTextures[i];
            if (!dot) continue;
            SDL_SetTextureColorMod(dot, drops[i].colour.r, drops[i].colour.g, drops[i].colour.b);
            SDL_SetTextureAlphaMod(dot, drops[i].colour.a);
            SDL_RenderCopyF(renderer, dot, nullptr, &dropRects[i]);
        }
        SDL_RenderFlush(renderer);
    }

    static constexpr int kDotSide = 32;

private:
    static SDL_Surface* stretched(SDL_Surface* from, int w, int h) {
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SoftStretchLinear(from, nullptr, to, nullptr);
        return to;
    }
    SDL_Texture* dotAt(SDL_Surface* dot, int w, int h) {
        for (auto& known : dots)
            if (known.first == std::make_pair(w, h)) return known.second;
        SDL_Surface* sized = w == kDotSide && h == kDotSide ? nullptr : stretched(dot, w, h);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, sized ? sized : dot);
        SDL_FreeSurface(sized);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        dots.push_back({{w, h}, texture});
        return texture;
    }
    SDL_Texture* load(const fs::path& file, int w, int h) {
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        SDL_Surface* current = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        // Halves while a half is still at least the size drawn, then one bilinear stretch.
        while (current->w / 2 >= w && current->h / 2 >= h) {
            SDL_Surface* half = stretched(current, current->w / 2, current->h / 2);
            SDL_FreeSurface(current);
            current = half;
        }
        if (current->w != w || current->h != h) {
            SDL_Surface* sized = stretched(current, w, h);
            SDL_FreeSurface(current);
            current = sized;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, current);
        SDL_FreeSurface(current);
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
    // The orders -1, 1 and 2 put background, icons and particles in the sequence BareFrame::draw
    // uses.
    scene->addChild(background, -1);
    for (int i = 0; i < kIcons; ++i) {
        auto icon = tt::Sprite::create(files.iconFiles[static_cast<size_t>(i)]);
        // 150 / 400 = 0.375, applied by the engine to the full-size picture, whereas BareFrame
        // scales it beforehand.
        icon->setScale(kIconShown / kIconSource);
        icon->setPosition(files.iconCentres[static_cast<size_t>(i)]);
        scene->addChild(icon, 1);
    }
    auto particles = tt::ParticleSystem::createRain();
    particles->setTotalParticles(kParticles);
    // At this rate the 0.01 s step below allows for 100000 particles, far more than the 1000
    // wanted, and the long life keeps them from expiring during a run.
    particles->setEmissionRate(1e7f);
    particles->setLife(1e6f);
    particles->setSpeed(0);
    particles->setSpeedVar(0);
    particles->setGravity(tt::Vec2(0, 0));
    particles->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    // Half the screen either side of the centre spreads the particles over the whole picture, like
    // the bare version's random positions.
    particles->setPosVar(tt::Vec2(kWidth / 2.0f, kHeight / 2.0f));
    particles->setStartSize(6);
    particles->setStartSizeVar(2);
    particles->setEndSize(6);
    particles->setEndSizeVar(2);
    particles->setStartColor({0.75f, 0.75f, 0.75f, 0.5f});
    // 0.75 plus or minus 0.25 spans 0.5 to 1, matching the bare version's channels of 128 to 255;
    // alpha stays at 0.5.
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
    // Every measured frame is a whole one (nothing moves between them).
    director->getRenderer()->setPartialRedraw(false);
    auto view = tt::make<tt::View>("Tumbletot", tt::Size(kWidth, kHeight));
    view->setDesignResolutionSize(kWidth, kHeight, tt::ResolutionPolicy::NO_BORDER);
    director->setView(view);
    director->runWithScene(buildHomeLikeScene());
    director->drawScene();  // scaled copies of the icons are made on the first frames
    director->drawScene();
}

// Content's files stay on disk, so startEngine can be called again afterwards with another device.
inline void stopEngine() {
    tt::Director::reset();
    tt::TextureCache::instance().clear();
}

// Records what the engine draws, decoding nothing (pictures only get their size).
class RecordingDevice : public tt::RenderDevice {
public:
    class Picture : public tt::Texture {
    public:
        Picture(int w, int h) : w_(w), h_(h) {}
        int width() const override { return w_; }
        int height() const override { return h_; }

    private:
        int w_, h_;
    };
    std::shared_ptr<tt::Texture> loadImage(const std::string& path) override {
        SDL_Surface* picture = IMG_Load(path.c_str());
        if (!picture) return nullptr;
        auto texture = std::make_shared<Picture>(picture->w, picture->h);
        SDL_FreeSurface(picture);
        return texture;
    }
    std::shared_ptr<tt::Texture> renderText(const std::string&, float, const std::string&, int,
                                            const tt::TextStyle&) override {
        return nullptr;
    }
    std::shared_ptr<tt::Texture> createTexture(int w, int h, const std::vector<uint8_t>&) override {
        dot = std::make_shared<Picture>(w, h);
        return dot;
    }
    int targetWidth() const override { return kWidth; }
    int targetHeight() const override { return kHeight; }
    void beginFrame(tt::Color4B) override {}
    void drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices, int count, const int*, int) override {
        if (texture && texture == dot.get()) batch.assign(vertices, vertices + count);
    }
    void pushClip(int, int, int, int) override {}
    void popClip() override {}
    void endFrame() override {}
    bool saveScreenshot(const std::string&, std::string&) override { return false; }

    std::shared_ptr<tt::Texture> dot;
    std::vector<tt::Vertex> batch;
};

inline std::vector<Drop> engineDrops() {
    RecordingDevice device;
    startEngine(device);
    stopEngine();
    std::vector<Drop> drops;
    for (size_t quad = 0; quad + 4 <= device.batch.size(); quad += 4) {
        const tt::Vertex* v = &device.batch[quad];
        float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
        for (int i = 1; i < 4; ++i) {
            x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
            y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
        }
        drops.push_back({x0, y0, x1, y1, {v[0].color.r, v[0].color.g, v[0].color.b, v[0].color.a}});
    }
    return drops;
}

// The bare program's frame and the engine's, both on 768x1024 software
// targets: the number of pixels that differ (0: the same picture).
inline long long pixelsDifferingFromEngine() {
    SDL_Surface* bareTarget = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(bareTarget);
    {
        BareFrame bare(renderer);
        bare.draw();
    }
    SDL_DestroyRenderer(renderer);
    long long differing = 0;
    {
        tt_sdl::SoftwareRenderDevice device(kWidth, kHeight);
        startEngine(device);
        SDL_Surface* engine = device.surface();
        for (int y = 0; y < kHeight; ++y) {
            const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(engine->pixels) + y * engine->pitch);
            const auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(bareTarget->pixels) + y * bareTarget->pitch);
            for (int x = 0; x < kWidth; ++x) differing += a[x] != b[x];
        }
        stopEngine();
    }
    SDL_FreeSurface(bareTarget);
    return differing;
}

}  // namespace home_frame
