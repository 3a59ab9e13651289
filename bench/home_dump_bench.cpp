// The real home menu, drawn whole on the 768x1024 software target, through
// the engine and by a bare SDL program that reads the menu's scene dump (the
// JSON the player's `dump` command writes) and the same pictures from the
// content pack. Before measuring, the bare frame is compared with the
// engine's frame of the same moment pixel for pixel: the benchmark stops if
// one pixel differs.
//
// The dump gives every node's picture, bounding box, colour, opacity and
// visibility, and the scroll view's box (its clip); it does not give the
// drops' places, so the bare program takes their quads from the engine's
// drawing of that frame, as the synthetic scene does (home_frame.h).
//
//   valgrind --tool=callgrind --toggle-collect='*measuredBareHomeFrame*'
//       --toggle-collect='*measuredEngineHomeFrame*' build/bench/home_dump_bench
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "game_bench_support.h"
#include "shell/home_layer.h"
#include "tt/file_io.h"
#include "tt/json.h"

namespace {

using namespace game_bench;

// The software device, noting the particles' quads of a frame when asked.
class NotingDevice : public tt_sdl::SoftwareRenderDevice {
public:
    NotingDevice() : SoftwareRenderDevice(kScreenWidth, kScreenHeight) {}
    void drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices, int count, const int* indices,
                       int indexCount) override {
        if (noting && texture && count > 4) batch.assign(vertices, vertices + count);
        SoftwareRenderDevice::drawTriangles(texture, vertices, count, indices, indexCount);
    }
    bool noting = false;
    std::vector<tt::Vertex> batch;
};

// What the bare program draws, in drawing order.
struct Step {
    enum Kind { Picture, Fill, Clip, Unclip } kind;
    SDL_Texture* texture = nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_Rect rect{};
    SDL_FRect frect{};
    SDL_Color colour{255, 255, 255, 255};
};

SDL_Surface* stretched(SDL_Surface* from, int w, int h) {
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_SoftStretchLinear(from, nullptr, to, nullptr);
    return to;
}

bool opaque(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 255) return false;
    }
    return true;
}

// The bare program: the dump read into a list of SDL calls, the pictures
// decoded and scaled beforehand as the engine's device scales them (halves
// while a half still covers the size drawn, then bilinear).
class BareHome {
public:
    BareHome(SDL_Renderer* renderer, const std::string& dumpFile, const std::string& contentDir,
             const std::vector<tt::Vertex>& dropQuads)
        : renderer_(renderer), root_(contentDir) {
        std::ifstream in(dumpFile);
        std::stringstream text;
        text << in.rdbuf();
        tt::JsonValue scene;
        if (!tt::parseJson(text.str(), scene, error)) return;
        walk(scene, 255);
        addDrops(dropQuads);
    }
    ~BareHome() {
        for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
    }
    BareHome(const BareHome&) = delete;
    BareHome& operator=(const BareHome&) = delete;

    void draw() {
        for (const Step& s : steps_) {
            switch (s.kind) {
                case Step::Picture:
                    SDL_SetTextureBlendMode(s.texture, s.blend);
                    SDL_SetTextureColorMod(s.texture, s.colour.r, s.colour.g, s.colour.b);
                    SDL_SetTextureAlphaMod(s.texture, s.colour.a);
                    if (s.frect.w > 0) SDL_RenderCopyF(renderer_, s.texture, nullptr, &s.frect);
                    else SDL_RenderCopy(renderer_, s.texture, nullptr, &s.rect);
                    break;
                case Step::Fill:
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(renderer_, s.colour.r, s.colour.g, s.colour.b, s.colour.a);
                    SDL_RenderFillRectF(renderer_, &s.frect);
                    break;
                case Step::Clip: SDL_RenderSetClipRect(renderer_, &s.rect); break;
                case Step::Unclip: SDL_RenderSetClipRect(renderer_, nullptr); break;
            }
        }
        SDL_RenderFlush(renderer_);
    }

    std::string error;
    int pictures = 0, fills = 0, drops = 0;

private:
    static double number(const tt::JsonValue* v, double fallback = 0) {
        return v && v->type == tt::JsonValue::Type::Number ? v->number : fallback;
    }
    static double at(const tt::JsonValue* v, size_t i) {
        return v && i < v->items.size() ? v->items[i].number : 0;
    }

    // Design box (origin lower left) to pixels from the top left, at 1:1.
    static SDL_FRect pixelsOf(const tt::JsonValue& node) {
        const tt::JsonValue* b = node.get("bbox");
        const float x = static_cast<float>(number(b->get("x"))), y = static_cast<float>(number(b->get("y")));
        const float w = static_cast<float>(number(b->get("w"))), h = static_cast<float>(number(b->get("h")));
        return SDL_FRect{x, static_cast<float>(kScreenHeight) - (y + h), w, h};
    }

    void walk(const tt::JsonValue& node, int parentOpacity) {
        const tt::JsonValue* visible = node.get("visible");
        if (visible && !visible->boolean) return;
        const std::string kind = node.get("class") ? node.get("class")->text : "";
        const tt::JsonValue* colour = node.get("color");
        const int opacity = static_cast<int>(number(node.get("opacity"), 255)) * parentOpacity / 255;
        const SDL_Color tint{static_cast<Uint8>(at(colour, 0)), static_cast<Uint8>(at(colour, 1)),
                             static_cast<Uint8>(at(colour, 2)), static_cast<Uint8>(opacity)};
        bool clipped = false;
        if (kind == "Sprite") {
            const tt::JsonValue* path = node.get("path");
            if (path && path->type == tt::JsonValue::Type::String) addPicture(path->text, pixelsOf(node), tint);
        } else if (kind == "LayerColor" && opacity > 0) {
            steps_.push_back({Step::Fill, nullptr, SDL_BLENDMODE_BLEND, {}, pixelsOf(node), tint});
            ++fills;
        } else if (kind == "ScrollView") {
            const SDL_FRect r = pixelsOf(node);
            const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
            const int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
            steps_.push_back({Step::Clip, nullptr, SDL_BLENDMODE_NONE, {x0, y0, x1 - x0, y1 - y0}, {}, {}});
            clipped = true;
        }
        // Opacity passes to children only through nodes that cascade it; none of the menu's do.
        if (const tt::JsonValue* children = node.get("children"))
            for (const tt::JsonValue& child : children->items) walk(child, 255);
        if (clipped) steps_.push_back({Step::Unclip, nullptr, SDL_BLENDMODE_NONE, {}, {}, {}});
    }

    void addPicture(const std::string& path, const SDL_FRect& box, SDL_Color tint) {
        SDL_Surface* loaded = IMG_Load((root_ + "/" + path).c_str());
        if (!loaded) {
            error = "cannot read " + path;
            return;
        }
        SDL_Surface* current = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        const bool isOpaque = opaque(current);
        // The whole picture upright at its corner rounded and its size in whole pixels.
        const int x0 = static_cast<int>(std::round(box.x)), y0 = static_cast<int>(std::round(box.y));
        const int w = static_cast<int>(std::lround(box.w)), h = static_cast<int>(std::lround(box.h));
        if (w != current->w || h != current->h) {
            while (current->w / 2 >= w && current->h / 2 >= h && current->w >= 2 && current->h >= 2) {
                SDL_Surface* half = stretched(current, current->w / 2, current->h / 2);
                SDL_FreeSurface(current);
                current = half;
            }
            SDL_Surface* sized = stretched(current, w, h);
            SDL_FreeSurface(current);
            current = sized;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, current);
        SDL_FreeSurface(current);
        textures_.push_back(texture);
        const SDL_BlendMode blend = isOpaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        steps_.push_back({Step::Picture, texture, blend, {x0, y0, w, h}, {}, tint});
        ++pictures;
    }

    // Each drop as the soft dot stretched once to its whole-pixel size, tinted.
    void addDrops(const std::vector<tt::Vertex>& quads) {
        const std::vector<uint8_t> dotPixels = tt::softDotPixels(kDotSide);
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(dotPixels.data()), kDotSide,
                                                               kDotSide, 32, kDotSide * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* dot = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(view);
        std::vector<std::pair<std::pair<int, int>, SDL_Texture*>> sized;
        for (size_t q = 0; q + 4 <= quads.size(); q += 4) {
            const tt::Vertex* v = &quads[q];
            float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
            for (int i = 1; i < 4; ++i) {
                x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
                y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
            }
            const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
            if (w <= 0 || h <= 0) continue;
            SDL_Texture* texture = nullptr;
            for (auto& known : sized)
                if (known.first == std::make_pair(w, h)) texture = known.second;
            if (!texture) {
                SDL_Surface* s = w == kDotSide && h == kDotSide ? nullptr : stretched(dot, w, h);
                texture = SDL_CreateTextureFromSurface(renderer_, s ? s : dot);
                SDL_FreeSurface(s);
                textures_.push_back(texture);
                sized.push_back({{w, h}, texture});
            }
            Step step{Step::Picture, texture, SDL_BLENDMODE_BLEND, {}, {x0, y0, float(w), float(h)}, {}};
            step.colour = {v[0].color.r, v[0].color.g, v[0].color.b, v[0].color.a};
            steps_.push_back(step);
            ++drops;
        }
        SDL_FreeSurface(dot);
    }

    static constexpr int kDotSide = 32;
    SDL_Renderer* renderer_;
    std::string root_;
    std::vector<Step> steps_;
    std::vector<SDL_Texture*> textures_;
};

__attribute__((noinline)) void measuredBareHomeFrame(BareHome& frame) { frame.draw(); }
__attribute__((noinline)) void measuredEngineHomeFrame() { tt::Director::getInstance()->drawScene(); }

// The engine with the home menu left alone for four seconds (the splash of
// drops over, the icons settled), its frames drawn whole from then on.
struct HomeMenu {
    GameEngine engine{contentFolder().dir};
    NotingDevice device;
    HomeMenu() {
        auto* director = tt::Director::getInstance();
        director->setRenderDevice(&device);
        director->runWithScene(HomeLayer::createScene());
        director->getRenderer()->setPartialRedraw(false);
        for (int i = 0; i < 240; ++i) {
            director->tick();
            director->drawScene();
        }
        device.noting = true;
        director->drawScene();
        device.noting = false;
    }
    ~HomeMenu() {
        // The scene's textures go before the device that made them.
        tt::Director::reset();
        tt::TextureCache::instance().clear();
    }
};

std::string dumpFile() {
    return (fs::temp_directory_path() / ("tt_home_dump_" + std::to_string(::getpid()) + ".json")).string();
}

// Draws the engine's frame and the bare one of its dump; the pixels that differ.
long long compareOnce(std::string& message) {
    HomeMenu menu;
    const std::string file = dumpFile();
    std::string error;
    tt::writeFileAtomically(file, tt::dumpRunningScene() + "\n", error);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    long long differing = -1;
    {
        BareHome bare(renderer, file, contentFolder().dir, menu.device.batch);
        message = bare.error;
        if (bare.error.empty()) {
            bare.draw();
            SDL_Surface* engine = menu.device.surface();
            differing = 0;
            for (int y = 0; y < kScreenHeight; ++y) {
                const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(engine->pixels) + y * engine->pitch);
                const auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(target->pixels) + y * target->pitch);
                for (int x = 0; x < kScreenWidth; ++x) differing += a[x] != b[x];
            }
            message = std::to_string(bare.pictures) + " pictures, " + std::to_string(bare.fills) + " fills, " +
                      std::to_string(bare.drops) + " drops";
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    fs::remove(file);
    return differing;
}

bool samePicture(benchmark::State& state) {
    static std::string message;
    static const long long differing = compareOnce(message);
    if (differing != 0) {
        state.SkipWithError(differing < 0 ? message.c_str()
                                          : ("the bare frame differs from the engine's in " +
                                             std::to_string(differing) + " pixels")
                                                .c_str());
        return false;
    }
    state.SetLabel(contentFolder().kind + ", " + message);
    return true;
}

void BM_BareHomeFrame(benchmark::State& state) {
    if (!samePicture(state)) return;
    // The dump and the drops of the same moment as the compared frame.
    std::vector<tt::Vertex> drops;
    const std::string file = dumpFile();
    {
        HomeMenu menu;
        drops = menu.device.batch;
        std::string error;
        tt::writeFileAtomically(file, tt::dumpRunningScene() + "\n", error);
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    {
        BareHome frame(renderer, file, contentFolder().dir, drops);
        for (auto _ : state) {
            measuredBareHomeFrame(frame);
            benchmark::DoNotOptimize(target->pixels);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    fs::remove(file);
}
BENCHMARK(BM_BareHomeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineHomeFrame(benchmark::State& state) {
    if (!samePicture(state)) return;
    HomeMenu menu;
    for (auto _ : state) {
        measuredEngineHomeFrame();
        benchmark::DoNotOptimize(menu.device.surface()->pixels);
        menu.engine.forgetRecordings();
    }
}
BENCHMARK(BM_EngineHomeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
