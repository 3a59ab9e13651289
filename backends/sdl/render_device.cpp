#include "sdl/render_device.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdl/png_writer.h"
#include "sdl/size_text.h"
#include "tt/limits.h"
#include "tt/renderer.h"
#include "tt/services.h"

namespace tt_sdl {

// --- Libraries ---------------------------------------------------------------------------

void initImageAndTextLibraries() {
    static bool done = false;
    if (done) return;
    done = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (!TTF_WasInit() && TTF_Init() != 0) {
        tt::warnOnce("sdl:ttf", std::string("text rendering unavailable: ") + TTF_GetError());
    }
}

// --- Textures ----------------------------------------------------------------------------

namespace {

constexpr int kLargestScaledCopy = tt::limits::kScaledCopySide;

// A bilinear copy of `source` at `w` x `h`. Large reductions go through halves
// first so that every source pixel still counts.
SDL_Surface* scaledCopy(SDL_Surface* source, int w, int h) {
    SDL_Surface* current = source;
    while (current->w / 2 >= w && current->h / 2 >= h && current->w >= 2 && current->h >= 2) {
        SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, current->w / 2, current->h / 2, 32,
                                                           source->format->format);
        if (!half || SDL_SoftStretchLinear(current, nullptr, half, nullptr) != 0) {
            SDL_FreeSurface(half);
            break;
        }
        if (current != source) SDL_FreeSurface(current);
        current = half;
    }
    SDL_Surface* result = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, source->format->format);
    if (result && SDL_SoftStretchLinear(current, nullptr, result, nullptr) != 0 &&
        SDL_SoftStretch(current, nullptr, result, nullptr) != 0) {
        SDL_FreeSurface(result);
        result = nullptr;
    }
    if (current != source) SDL_FreeSurface(current);
    return result;
}

// libjpeg pads a cut-off file with grey and reports success; a picture that
// lost its end counts as broken here. Walks the segments (skipping metadata,
// which may hold a thumbnail with its own end marker) and the entropy-coded
// scans, whose 0xFF bytes are stuffed, up to the end-of-image marker.
bool jpegIsComplete(const uint8_t* data, size_t size) {
    size_t at = 2;  // after the start-of-image marker
    while (at + 1 < size) {
        if (data[at] != 0xFF) return false;
        uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (at + 1 >= size) return false;
        const size_t length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
        if (length < 2) return false;
        at += length;
        if (marker != 0xDA) continue;
        // Scan data runs to the next marker that is neither stuffing nor a restart.
        while (at + 1 < size) {
            if (data[at] == 0xFF && data[at + 1] != 0x00 && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7)) {
                break;
            }
            ++at;
        }
    }
    return false;
}

bool looksLikeJpeg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A few bytes of header can claim billions of pixels, and the decoders allocate
// the whole picture up front: such files are refused before decoding.
constexpr long long kLargestPictureSide = tt::limits::kPictureSide;
constexpr long long kLargestPictureBytes = tt::TextureCache::kLargestPictureBytes;
// Pictures are read whole before decoding; no picture of the game comes near this.
constexpr long long kLargestPictureFile = tt::limits::kPictureFileBytes;

bool pngSizeIsAcceptable(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return true;
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    auto word = [&bytes](size_t at) {
        return (static_cast<long long>(bytes[at]) << 24) | (bytes[at + 1] << 16) |
               (bytes[at + 2] << 8) | bytes[at + 3];
    };
    return word(16) <= kLargestPictureSide && word(20) <= kLargestPictureSide &&
           word(16) * word(20) * 4 <= kLargestPictureBytes;
}

// The frame header (SOFn) of a JPEG holds its size; segments before it are skipped.
bool jpegSizeIsAcceptable(const std::vector<uint8_t>& bytes) {
    size_t at = 2;
    while (at + 3 < bytes.size()) {
        if (bytes[at] != 0xFF) return false;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            at += 2;
            continue;
        }
        const size_t length = (static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 8 >= bytes.size()) return false;
            const long long height = (bytes[at + 5] << 8) | bytes[at + 6];
            const long long width = (bytes[at + 7] << 8) | bytes[at + 8];
            return width <= kLargestPictureSide && height <= kLargestPictureSide &&
                   width * height * 4 <= kLargestPictureBytes;
        }
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}

// Under the engine's key for the file, so this is the one warning it gets.
void tooLarge(const std::string& path) {
    tt::warnOnce("image:" + path,
                 "picture refused \"" + path + "\": its header is damaged or claims more than " +
                     std::to_string(kLargestPictureBytes >> 20) + " MB of pixels (" +
                     std::to_string(kLargestPictureSide) + " pixels a side at most)");
}

// The signature and the header's size are checked on the first bytes, before a
// byte more is read; a file over the size limit is not read at all.
bool readPictureFile(const std::string& path, std::vector<uint8_t>& bytes) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return false;
    const Sint64 size = SDL_RWsize(file);
    bool ok = size > 0 && size <= kLargestPictureFile;
    if (!ok && size > kLargestPictureFile)
        tt::warnOnce("image:" + path, "picture file too large \"" + path + "\" (" +
                                          sizeAgainstLimit(static_cast<double>(size),
                                                           static_cast<double>(kLargestPictureFile)) +
                                          ")");
    if (ok) {
        bytes.resize(static_cast<size_t>(std::min<Sint64>(size, 64)));
        ok = SDL_RWread(file, bytes.data(), 1, bytes.size()) == bytes.size();
        const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
        ok = ok && (png || looksLikeJpeg(bytes));
        if (ok && !pngSizeIsAcceptable(bytes)) {
            tooLarge(path);
            ok = false;
        }
    }
    if (ok && static_cast<Sint64>(bytes.size()) < size) {
        const size_t head = bytes.size();
        bytes.resize(static_cast<size_t>(size));
        ok = SDL_RWread(file, bytes.data() + head, 1, bytes.size() - head) == bytes.size() - head;
    }
    SDL_RWclose(file);
    return ok;
}

}  // namespace

SdlTexture::SdlTexture(std::shared_ptr<Owner> owner, SDL_Texture* texture, int width, int height,
                       bool readable, bool opaque)
    : owner_(std::move(owner)),
      texture_(texture),
      width_(width),
      height_(height),
      readable_(readable),
      opaque_(opaque) {}

SdlTexture::~SdlTexture() {
    if (owner_->alive) {
        if (scaled_) SDL_DestroyTexture(scaled_);
        for (auto& copy : batchCopies_) SDL_DestroyTexture(copy.second);
        SDL_DestroyTexture(texture_);
    }
}

size_t SdlTexture::bytesHeld() const {
    // On a GPU renderer the pixels live in the GPU's memory, not the process's
    // heap; counted all the same (the budget is about pictures held).
    size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    if (scaled_) bytes += static_cast<size_t>(scaledW_) * static_cast<size_t>(scaledH_) * 4;
    for (const auto& copy : batchCopies_)
        bytes += static_cast<size_t>(copy.first.first) * static_cast<size_t>(copy.first.second) * 4;
    return bytes;
}

SDL_Surface* SdlTexture::lockPixels() const {
    if (!readable_ || !owner_->alive) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return nullptr;
    SDL_Surface* view =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width_, height_, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!view) SDL_UnlockTexture(texture_);
    return view;
}

void SdlTexture::unlockPixels(SDL_Surface* view) const {
    if (!view) return;
    SDL_FreeSurface(view);
    SDL_UnlockTexture(texture_);
}

SDL_Texture* SdlTexture::forDestinationSize(int w, int h) const {
    if (!readable_ || (w == width_ && h == height_) || w <= 0 || h <= 0 || w > kLargestScaledCopy ||
        h > kLargestScaledCopy) {
        return texture_;
    }
    if (scaled_ && w == scaledW_ && h == scaledH_) return scaled_;
    SDL_Surface* pixels = lockPixels();
    SDL_Surface* surface = pixels ? scaledCopy(pixels, w, h) : nullptr;
    unlockPixels(pixels);
    SDL_Texture* copy = surface ? SDL_CreateTextureFromSurface(owner_->renderer, surface) : nullptr;
    SDL_FreeSurface(surface);
    if (!copy) return texture_;
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    if (scaled_) SDL_DestroyTexture(scaled_);
    scaled_ = copy;
    scaledW_ = w;
    scaledH_ = h;
    return scaled_;
}

SDL_Texture* SdlTexture::batchCopy(int w, int h) const {
    constexpr size_t kMostCopies = 256;
    if (!readable_ || width_ > kLargestBatchPicture || height_ > kLargestBatchPicture || w <= 0 || h <= 0 ||
        w > kLargestBatchPicture || h > kLargestBatchPicture) {
        return nullptr;
    }
    auto found = batchCopies_.find({w, h});
    if (found != batchCopies_.end()) return found->second;
    if (batchCopies_.size() >= kMostCopies) {
        for (auto& copy : batchCopies_) SDL_DestroyTexture(copy.second);
        batchCopies_.clear();
    }
    // One linear stretch of the whole picture, as SDL makes for a blended scaled copy.
    SDL_Surface* pixels = lockPixels();
    SDL_Surface* surface = pixels ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (surface && SDL_SoftStretchLinear(pixels, nullptr, surface, nullptr) != 0) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    unlockPixels(pixels);
    SDL_Texture* copy = surface ? SDL_CreateTextureFromSurface(owner_->renderer, surface) : nullptr;
    SDL_FreeSurface(surface);
    if (copy) batchCopies_[{w, h}] = copy;
    return copy;
}

// --- Device ------------------------------------------------------------------------------

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer) {
    initImageAndTextLibraries();
    setRenderer(renderer);
}

SdlRenderDevice::~SdlRenderDevice() {
    closeFonts();
    if (owner_) owner_->alive = false;
}

void SdlRenderDevice::setRenderer(SDL_Renderer* renderer) {
    if (target_ && owner_ && owner_->alive) SDL_DestroyTexture(target_);
    target_ = nullptr;
    targetBound_ = false;
    intoTexture_ = false;
    if (owner_) owner_->alive = false;
    owner_.reset();
    renderer_ = renderer;
    software_ = false;
    clips_.clear();
    clippedAway_ = false;
    frameKept_ = false;
    if (!renderer_) return;
    owner_ = std::make_shared<SdlTexture::Owner>();
    owner_->renderer = renderer_;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderDevice::closeFonts() {
    for (auto& entry : fonts_) {
        if (entry.second) TTF_CloseFont(entry.second);
    }
    fonts_.clear();
}

namespace {

bool everyPixelOpaque(const SDL_Surface* argb) {
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          static_cast<size_t>(y) * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

bool verticesOpaque(const tt::Vertex* vertices, int count) {
    for (int i = 0; i < count; ++i)
        if (vertices[i].color.a != 255) return false;
    return true;
}

}  // namespace

std::shared_ptr<tt::Texture> SdlRenderDevice::makeTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* pixels = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!pixels) return nullptr;
    }
    // The decoded surface is freed once its pixels are in the texture. On the
    // software renderer a streaming texture is a surface of its own that can
    // be read in place, which the pre-scaled copies are made from.
    SDL_Texture* texture = nullptr;
    if (renderer_ && software_) {
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixels->w,
                                    pixels->h);
        if (texture && SDL_UpdateTexture(texture, nullptr, pixels->pixels, pixels->pitch) != 0) {
            SDL_DestroyTexture(texture);
            texture = nullptr;
        }
    } else if (renderer_) {
        texture = SDL_CreateTextureFromSurface(renderer_, pixels);
    }
    const int w = pixels->w, h = pixels->h;
    const bool opaque = everyPixelOpaque(pixels);
    SDL_FreeSurface(pixels);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return std::make_shared<SdlTexture>(owner_, texture, w, h, software_, opaque);
}

std::shared_ptr<tt::Texture> SdlRenderDevice::loadImage(const std::string& path) {
    if (!renderer_ || path.empty()) return nullptr;
    std::vector<uint8_t> bytes;
    if (!readPictureFile(path, bytes)) return nullptr;
    if (looksLikeJpeg(bytes) && !jpegIsComplete(bytes.data(), bytes.size())) return nullptr;
    if (looksLikeJpeg(bytes) && !jpegSizeIsAcceptable(bytes)) {
        tooLarge(path);
        return nullptr;
    }
    if (!pngSizeIsAcceptable(bytes)) return nullptr;
    // The game ships PNG and JPEG only; SDL_image's other decoders (SVG, TGA, ...)
    // are not offered files that merely start with their magic.
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
    if (!png && !looksLikeJpeg(bytes)) return nullptr;
    SDL_RWops* memory = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!memory) return nullptr;
    SDL_Surface* decoded = png ? IMG_LoadPNG_RW(memory) : IMG_LoadJPG_RW(memory);
    SDL_RWclose(memory);
    return makeTexture(decoded);
}

std::shared_ptr<tt::Texture> SdlRenderDevice::createTexture(int width, int height,
                                                            const std::vector<uint8_t>& rgba) {
    if (!renderer_ || width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return nullptr;
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!view) return nullptr;
    // makeTexture takes a surface of its own: copy the pixels out of the caller's buffer.
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(view);
    return makeTexture(copy);
}

TTF_Font* SdlRenderDevice::font(const std::string& path, int pointSize, int outline) {
    auto key = std::make_tuple(path, pointSize, outline);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    TTF_Font* opened = TTF_WasInit() ? TTF_OpenFont(path.c_str(), pointSize) : nullptr;
    if (!opened) {
        tt::warnOnce("sdl:font:" + path, "cannot open font " + path + ": " + TTF_GetError());
    } else if (outline > 0) {
        TTF_SetFontOutline(opened, outline);
    }
    fonts_[key] = opened;
    return opened;
}

namespace {

// A damaged font can give its glyphs sizes of thousands of pixels, and the text
// would then need a surface of gigabytes: text that would not fit in the
// largest picture accepted is not drawn.
bool textSizeIsAcceptable(TTF_Font* face, const std::string& text, int wrapWidth) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return false;
    const long long lineSkip = std::max(TTF_FontLineSkip(face), h);
    if (h > kLargestPictureSide || lineSkip > kLargestPictureSide) return false;
    long long lines = 1 + std::count(text.begin(), text.end(), '\n');
    if (wrapWidth > 0) {
        // Wrapped lines are as wide as the wrap or as their widest word.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find_first_of(" \n", start);
            if (end == std::string::npos) end = text.size();
            if (end > start) {
                int wordWidth = 0, wordHeight = 0;
                const std::string word = text.substr(start, end - start);
                if (TTF_SizeUTF8(face, word.c_str(), &wordWidth, &wordHeight) != 0 ||
                    wordWidth > kLargestPictureSide)
                    return false;
                ++lines;
            }
            start = end + 1;
        }
    } else if (w > kLargestPictureSide) {
        return false;
    }
    return lines * lineSkip <= kLargestPictureSide;
}

}  // namespace

namespace {

// The style's script and direction on the font (they are the font's state in
// SDL_ttf and apply to the next text measured or drawn with it).
void shapeAs(TTF_Font* face, const tt::TextStyle& style) {
    const std::string& script = style.script.size() == 4 ? style.script : std::string("Latn");
    TTF_SetFontScriptName(face, script.c_str());
    TTF_SetFontDirection(face, style.direction == tt::TextDirection::RightToLeft ? TTF_DIRECTION_RTL
                                                                                 : TTF_DIRECTION_LTR);
}

SDL_Surface* renderWhite(TTF_Font* face, const std::string& text, int wrapWidth, SDL_Color colour) {
    if (wrapWidth > 0 || text.find('\n') != std::string::npos) {
        // A wrap length of 0 breaks at newlines only.
        return TTF_RenderUTF8_Blended_Wrapped(face, text.c_str(), colour,
                                              static_cast<Uint32>(std::max(wrapWidth, 0)));
    }
    return TTF_RenderUTF8_Blended(face, text.c_str(), colour);
}

}  // namespace

std::shared_ptr<tt::Texture> SdlRenderDevice::renderText(const std::string& fontPath,
                                                         float pointSize, const std::string& text,
                                                         int wrapWidth, const tt::TextStyle& style) {
    if (!renderer_ || text.empty() || fontPath.empty() || !(pointSize >= 1.0f)) return nullptr;
    const int size = static_cast<int>(std::lround(std::min(pointSize, 1000.0f)));
    TTF_Font* face = font(fontPath, size);
    if (!face) return nullptr;
    shapeAs(face, style);
    if (!textSizeIsAcceptable(face, text, wrapWidth)) {
        tt::warnOnce("sdl:font-size:" + fontPath, "font " + fontPath + " gives text too large to draw");
        return nullptr;
    }
    const int outline = std::max(0, std::min(style.outline, 64));
    if (outline == 0) return makeTexture(renderWhite(face, text, wrapWidth, SDL_Color{255, 255, 255, 255}));

    TTF_Font* ring = font(fontPath, size, outline);
    if (!ring) return nullptr;
    shapeAs(ring, style);
    const tt::Color4B& o = style.outlineColor;
    const tt::Color4B& f = style.fill;
    SDL_Surface* under = renderWhite(ring, text, wrapWidth, SDL_Color{o.r, o.g, o.b, o.a});
    SDL_Surface* over = renderWhite(face, text, wrapWidth, SDL_Color{f.r, f.g, f.b, f.a});
    if (!under || !over) {
        if (under) SDL_FreeSurface(under);
        if (over) SDL_FreeSurface(over);
        return nullptr;
    }
    // The stroke reaches `outline` pixels past each glyph's edge on every side:
    // the fill sits that far in.
    SDL_Rect at{outline, outline, over->w, over->h};
    SDL_SetSurfaceBlendMode(over, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(over, nullptr, under, &at);
    SDL_FreeSurface(over);
    return makeTexture(under);
}

int SdlRenderDevice::targetWidth() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderDevice::targetHeight() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderDevice::keepFramesInTexture() {
    SDL_RendererInfo info;
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) return;
    intoTexture_ = true;
    keepsFrames_ = true;
}

void SdlRenderDevice::bindTarget() {
    if (!intoTexture_ || targetBound_) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (!target_ || w != targetW_ || h != targetH_) {
        if (target_) SDL_DestroyTexture(target_);
        frameKept_ = false;
        target_ = w > 0 && h > 0 ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h)
                                 : nullptr;
        targetW_ = w;
        targetH_ = h;
        if (!target_) {
            // Drawn straight into the window, whole, as without the kept frame.
            tt::warnOnce("sdl:frame-texture", std::string("frames drawn whole: ") + SDL_GetError());
            intoTexture_ = keepsFrames_ = false;
            return;
        }
        // Copied one to one onto the window: no blending, no filtering.
        SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(target_, SDL_ScaleModeNearest);
    }
    targetBound_ = SDL_SetRenderTarget(renderer_, target_) == 0;
}

void SdlRenderDevice::unbindTarget() {
    if (!targetBound_) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    targetBound_ = false;
}

bool SdlRenderDevice::holdsLastFrame() const {
    if (!keepsFrames_ || !frameKept_ || !renderer_) return false;
    if (!intoTexture_) return true;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);  // the window's: no target is bound between frames
    return target_ && w == targetW_ && h == targetH_;
}

void SdlRenderDevice::presentFrame() {
    if (!renderer_) return;
    if (intoTexture_ && target_ && frameKept_) {
        unbindTarget();
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
    // Without the texture the window's back buffer is gone once shown.
    if (!intoTexture_) frameKept_ = false;
}

void SdlRenderDevice::beginFrame(tt::Color4B clear) {
    if (!renderer_) return;
    frameKept_ = false;
    bindTarget();
    clips_.clear();
    applyClip();
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderDevice::beginFrameCovered() {
    if (!renderer_) return;
    frameKept_ = false;
    bindTarget();
    clips_.clear();
    applyClip();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

namespace {

constexpr int kQuadPattern[6] = {0, 1, 2, 0, 2, 3};

bool isQuadList(int vertexCount, const int* indices, int indexCount) {
    if (vertexCount % 4 != 0 || indexCount != vertexCount / 4 * 6) return false;
    // Quad by quad: no division per index (a batch of particles has thousands).
    for (int base = 0; base < vertexCount; base += 4, indices += 6) {
        for (int k = 0; k < 6; ++k)
            if (indices[k] != base + kQuadPattern[k]) return false;
    }
    return true;
}

// The pixel extent of a quad's four corners.
void quadBounds(const tt::Vertex* in, float& minX, float& maxX, float& minY, float& maxY) {
    minX = maxX = in[0].x;
    minY = maxY = in[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, in[i].x);
        maxX = std::max(maxX, in[i].x);
        minY = std::min(minY, in[i].y);
        maxY = std::max(maxY, in[i].y);
    }
}

// Rewrites an upright rectangle as top left, top right, bottom right, bottom
// left: the order in which SDL's software renderer recognises two triangles as
// one rectangle and copies or fills it directly, instead of rasterising
// triangles or taking its slow mirrored-copy path. False (and `out` untouched)
// for anything rotated, sheared or textured against the grain.
bool uprightQuad(const tt::Vertex* in, bool textured, tt::Vertex* out) {
    const tt::Vertex* corner[4] = {nullptr, nullptr, nullptr, nullptr};  // TL, TR, BR, BL
    if (in[0].x == in[3].x && in[1].x == in[2].x && in[0].y == in[1].y && in[2].y == in[3].y &&
        in[1].x > in[0].x && in[0].y > in[3].y) {
        // Lower left first, counter-clockwise: the order the renderer makes its quads in.
        corner[0] = &in[3], corner[1] = &in[2], corner[2] = &in[1], corner[3] = &in[0];
    } else {
        float minX, maxX, minY, maxY;
        quadBounds(in, minX, maxX, minY, maxY);
        if (!(maxX > minX && maxY > minY)) return false;
        for (int i = 0; i < 4; ++i) {
            const bool left = in[i].x == minX, right = in[i].x == maxX;
            const bool top = in[i].y == minY, bottom = in[i].y == maxY;
            if (!(left || right) || !(top || bottom)) return false;
            const int slot = top ? (left ? 0 : 1) : (left ? 3 : 2);
            if (corner[slot]) return false;
            corner[slot] = &in[i];
        }
    }
    const bool alignedUV = corner[0]->u == corner[3]->u && corner[1]->u == corner[2]->u &&
                           corner[0]->v == corner[1]->v && corner[3]->v == corner[2]->v;
    if (textured &&
        (!alignedUV || !(corner[1]->u > corner[0]->u) || !(corner[3]->v > corner[0]->v))) {
        return false;
    }
    for (int i = 0; i < 4; ++i) out[i] = *corner[i];
    return true;
}

// A textured quad that is axis-aligned on screen but whose picture is turned
// by a right angle. SDL's software renderer takes such a pair of triangles for
// a plain rectangle copy and loses the turn (the picture comes out mirrored),
// so these are drawn as a fan of four triangles around the centre instead.
bool turnedRectangle(const tt::Vertex* in) {
    float minX, maxX, minY, maxY;
    quadBounds(in, minX, maxX, minY, maxY);
    for (int i = 0; i < 4; ++i) {
        if ((in[i].x != minX && in[i].x != maxX) || (in[i].y != minY && in[i].y != maxY)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void SdlRenderDevice::drawTriangles(const tt::Texture* texture, const tt::Vertex* vertices,
                                    int vertexCount, const int* indices, int indexCount) {
    if (!renderer_ || clippedAway_ || !vertices || vertexCount <= 0 || !indices || indexCount < 3) {
        return;
    }
    SDL_Texture* native = nullptr;
    const SdlTexture* own = nullptr;
    if (texture) {
        own = dynamic_cast<const SdlTexture*>(texture);
        if (!own || own->owner() != owner_.get()) {
            tt::warnOnce("sdl:foreign-texture", "a texture made for another target was not drawn");
            return;
        }
        native = own->native();
    }
    const SDL_BlendMode blend = own && own->isOpaque() && verticesOpaque(vertices, vertexCount)
                                    ? SDL_BLENDMODE_NONE
                                    : SDL_BLENDMODE_BLEND;
    const tt::Vertex* drawn = vertices;
    if (software_ && isQuadList(vertexCount, indices, indexCount)) {
        scratch_.assign(vertices, vertices + vertexCount);
        bool anyTurned = false;
        for (int quad = 0; quad < vertexCount; quad += 4) {
            if (!uprightQuad(vertices + quad, native != nullptr, scratch_.data() + quad) && native &&
                turnedRectangle(vertices + quad)) {
                anyTurned = true;
            }
        }
        if (anyTurned) {
            SDL_SetTextureBlendMode(native, blend);
            drawTurnedQuads(native, vertices, vertexCount);
            return;
        }
        drawn = scratch_.data();
        if (own && vertexCount > 4 && drawBatchAtWholeSizes(*own, scratch_.data(), vertexCount, blend)) return;
        tt::Vertex* v = scratch_.data();
        if (own && vertexCount == 4 && v[0].u == 0 && v[0].v == 0 && v[2].u == 1 && v[2].v == 1 &&
            v[1].y == v[0].y && v[3].x == v[0].x) {
            // The whole picture upright: snap it to whole pixels and draw a copy
            // already at that size.
            const float x0 = std::round(v[0].x), y0 = std::round(v[0].y);
            const int w = static_cast<int>(std::lround(v[2].x - v[0].x));
            const int h = static_cast<int>(std::lround(v[2].y - v[0].y));
            if (w > 0 && h > 0) {
                const float x1 = x0 + static_cast<float>(w), y1 = y0 + static_cast<float>(h);
                v[0].x = v[3].x = x0;
                v[1].x = v[2].x = x1;
                v[0].y = v[1].y = y0;
                v[2].y = v[3].y = y1;
                native = own->forDestinationSize(w, h);
            }
        }
    }
    if (native) SDL_SetTextureBlendMode(native, blend);
    static_assert(sizeof(tt::Color4B) == sizeof(SDL_Color), "vertex colours are passed as they are");
    const int stride = static_cast<int>(sizeof(tt::Vertex));
    SDL_RenderGeometryRaw(renderer_, native, &drawn[0].x, stride,
                          reinterpret_cast<const SDL_Color*>(&drawn[0].color), stride,
                          native ? &drawn[0].u : nullptr, stride, vertexCount, indices, indexCount,
                          static_cast<int>(sizeof(int)));
}

// SDL's software renderer draws each upright quad of a batch as a copy of the
// whole picture at the quad's size truncated to whole pixels, and a blended,
// tinted copy at another size is stretched into a new surface every time.
// Copies already at those sizes, kept by the texture, give the same pixels
// without the stretch. `quads` are upright, corners from the top left; false
// (nothing drawn) when any quad is not a whole, evenly tinted picture.
bool SdlRenderDevice::drawBatchAtWholeSizes(const SdlTexture& texture, const tt::Vertex* quads,
                                            int vertexCount, SDL_BlendMode blend) {
    if (texture.width() > SdlTexture::kLargestBatchPicture || texture.height() > SdlTexture::kLargestBatchPicture)
        return false;
    for (int quad = 0; quad < vertexCount; quad += 4) {
        const tt::Vertex* v = quads + quad;
        if (v[0].u != 0 || v[0].v != 0 || v[2].u != 1 || v[2].v != 1) return false;
        for (int i = 1; i < 4; ++i) {
            if (std::memcmp(&v[i].color, &v[0].color, sizeof(v[0].color)) != 0) return false;
        }
        if (static_cast<int>(v[2].x - v[0].x) > SdlTexture::kLargestBatchPicture ||
            static_cast<int>(v[2].y - v[0].y) > SdlTexture::kLargestBatchPicture)
            return false;
    }
    for (int quad = 0; quad < vertexCount; quad += 4) {
        const tt::Vertex* v = quads + quad;
        const int w = static_cast<int>(v[2].x - v[0].x), h = static_cast<int>(v[2].y - v[0].y);
        if (w <= 0 || h <= 0) continue;  // SDL draws nothing for these either
        SDL_Texture* copy = w == texture.width() && h == texture.height() ? texture.native() : texture.batchCopy(w, h);
        if (!copy) copy = texture.native();
        SDL_SetTextureBlendMode(copy, blend);
        SDL_SetTextureColorMod(copy, v[0].color.r, v[0].color.g, v[0].color.b);
        SDL_SetTextureAlphaMod(copy, v[0].color.a);
        // Same corner as SDL's (it truncates), at the whole size chosen.
        const SDL_FRect to{v[0].x, v[0].y, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer_, copy, nullptr, &to);
    }
    return true;
}

void SdlRenderDevice::drawTurnedQuads(SDL_Texture* native, const tt::Vertex* vertices,
                                      int vertexCount) {
    // Every quad becomes its four corners plus its centre, drawn as a fan.
    scratch_.clear();
    scratchIndices_.clear();
    for (int quad = 0; quad < vertexCount; quad += 4) {
        const int base = static_cast<int>(scratch_.size());
        tt::Vertex centre = vertices[quad];
        centre.x = centre.y = centre.u = centre.v = 0;
        for (int i = 0; i < 4; ++i) {
            const tt::Vertex& corner = vertices[quad + i];
            scratch_.push_back(corner);
            centre.x += corner.x * 0.25f;
            centre.y += corner.y * 0.25f;
            centre.u += corner.u * 0.25f;
            centre.v += corner.v * 0.25f;
        }
        scratch_.push_back(centre);
        for (int i = 0; i < 4; ++i) {
            scratchIndices_.insert(scratchIndices_.end(), {base + i, base + (i + 1) % 4, base + 4});
        }
    }
    const int stride = static_cast<int>(sizeof(tt::Vertex));
    SDL_RenderGeometryRaw(renderer_, native, &scratch_[0].x, stride,
                          reinterpret_cast<const SDL_Color*>(&scratch_[0].color), stride,
                          &scratch_[0].u, stride, static_cast<int>(scratch_.size()),
                          scratchIndices_.data(), static_cast<int>(scratchIndices_.size()),
                          static_cast<int>(sizeof(int)));
}

void SdlRenderDevice::pushClip(int x, int y, int w, int h) {
    SDL_Rect rect{x, y, std::max(w, 0), std::max(h, 0)};
    if (!clips_.empty()) {
        SDL_Rect inner;
        if (!SDL_IntersectRect(&clips_.back(), &rect, &inner)) inner = SDL_Rect{0, 0, 0, 0};
        rect = inner;
    }
    clips_.push_back(rect);
    applyClip();
}

void SdlRenderDevice::popClip() {
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

void SdlRenderDevice::applyClip() {
    clippedAway_ = !clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0);
    if (!renderer_) return;
    // SDL treats an empty rectangle as "no clip", so an empty clip is kept here instead.
    if (clips_.empty() || clippedAway_) {
        SDL_RenderSetClipRect(renderer_, nullptr);
    } else {
        SDL_RenderSetClipRect(renderer_, &clips_.back());
    }
}

void SdlRenderDevice::endFrame() {
    if (!renderer_) return;
    clips_.clear();
    applyClip();
    SDL_RenderFlush(renderer_);
    unbindTarget();
    frameKept_ = true;
}

bool SdlRenderDevice::readPixels(std::vector<uint8_t>& rgba, int& width, int& height,
                                 std::string& error) {
    if (!renderer_) {
        error = "no drawing target";
        return false;
    }
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
        error = std::string("no drawing target: ") + SDL_GetError();
        return false;
    }
    const bool fromTexture = intoTexture_ && target_ && !targetBound_;
    if (fromTexture) {
        width = targetW_;
        height = targetH_;
        SDL_SetRenderTarget(renderer_, target_);
    }
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
    if (!read) error = std::string("cannot read the frame back: ") + SDL_GetError();
    if (fromTexture) SDL_SetRenderTarget(renderer_, nullptr);
    return read;
}

bool SdlRenderDevice::saveScreenshot(const std::string& path, std::string& error) {
    if (!frameKept_ && redraw_) redraw_();
    if (!frameKept_) {
        error = "no finished frame to save";
        return false;
    }
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!readPixels(rgba, width, height, error)) return false;
    return writePng(path, rgba.data(), width, height, error);
}

}  // namespace tt_sdl
