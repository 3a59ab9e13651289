// The offscreen SDL drawing target: decoding, text, triangles, clipping and
// screenshots, checked by reading the pixels back.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdl/png_writer.h"
#include "sdl/software_render_device.h"
#include "tt/presentation.h"
#include "tt/renderer.h"
#include "tt/services.h"
#include "support/file_text.h"
#include "support/picture_file.h"

namespace fs = std::filesystem;
using tt::Color4B;
using tt::Vertex;
using tt_sdl::SoftwareRenderDevice;

namespace {

// Draws small scenes on an offscreen device and compares the pixels read back with colours worked
// out by hand or drawn by SDL itself. The usual path is a fixture picture written to a temporary
// folder, loaded as a texture, drawn between beginFrame and endFrame, then probed with pixelAt and
// EXPECT_RGBA. Fixture pictures have a different colour in each quadrant, so a single probe tells
// where a part of the picture landed and whether it was mirrored or turned. Several tests repeat a
// frame, because a texture at rest may later be drawn from a scaled copy. Channels are kept as int
// so that expected and actual values can be subtracted without wrapping.
struct Rgba {
    int r, g, b, a;
};

class SdlRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart; the folder is also emptied first,
        // in case an interrupted run left one of the same name.
        dir_ = fs::temp_directory_path() /
               ("tt_sdl_render_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A picture whose four quadrants are red, green, blue and half-transparent white.
    static std::vector<uint8_t> quadrants(int w, int h) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                // The halves use integer division, so an odd size gives the extra row or column to
                // the right and bottom: a width of 5 splits into 2 and 3. A 1 by 1 picture is one
                // half-transparent white pixel.
                const bool right = x >= w / 2, bottom = y >= h / 2;
                const Rgba c = !right && !bottom ? Rgba{255, 0, 0, 255}
                               : right && !bottom ? Rgba{0, 255, 0, 255}
                               : !right           ? Rgba{0, 0, 255, 255}
                                                  : Rgba{255, 255, 255, 128};
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        }
        return pixels;
    }

    // Returns the path so a call can stand directly inside loadImage. The check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string writeFixturePng(const std::string& name, int w, int h) {
        std::string error;
        auto pixels = quadrants(w, h);
        EXPECT_TRUE(tt_sdl::writePng(path(name), pixels.data(), w, h, error)) << error;
        return path(name);
    }

    std::string writeFixtureJpeg(const std::string& name, int w, int h) {
        auto pixels = quadrants(w, h);
        // The surface borrows the vector's memory instead of copying it, so the pixels must stay
        // alive until the surface is freed.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4,
                                                                  SDL_PIXELFORMAT_RGBA32);
        EXPECT_NE(surface, nullptr);
        // JPEG is lossy and has no alpha channel, so these pictures serve for checks of size and
        // of refusal, not of exact colour.
        EXPECT_EQ(IMG_SaveJPG(surface, path(name).c_str(), 90), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
        return path(name);
    }

    void writeFile(const std::string& name, const std::string& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before a test loads the file.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // Reads back the whole target to return one pixel. That is slow but keeps probes independent
    // of each other; call it after endFrame.
    static Rgba pixelAt(SoftwareRenderDevice& device, int x, int y) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(device.readPixels(rgba, w, h, error)) << error;
        const tt::Color4B p = test_support::rgbaPixel(rgba.data(), static_cast<size_t>(w) * 4, x, y);
        return {p.r, p.g, p.b, p.a};
    }

    // Two triangles covering [x0,x1) x [y0,y1) in pixels.
    static void quad(SoftwareRenderDevice& device, const tt::Texture* texture, float x0, float y0,
                     float x1, float y1, Color4B colour) {
        // Corners run clockwise from the top left, with y growing downwards, and the texture
        // coordinates cover the whole picture once.
        const Vertex vertices[4] = {{x0, y0, 0, 0, colour},
                                    {x1, y0, 1, 0, colour},
                                    {x1, y1, 1, 1, colour},
                                    {x0, y1, 0, 1, colour}};
        // Both triangles share the diagonal from corner 0 to corner 2, so together they cover the
        // rectangle without a gap.
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        device.drawTriangles(texture, vertices, 4, indices, 6);
    }

    // Tries some usual fonts first, then takes the first .ttf found under the font folder. An
    // empty result means there is none, and callers must then skip what needs a font.
    static std::string findFont() {
        const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf",
                                    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
        for (const char* candidate : candidates) {
            if (fs::exists(candidate)) return candidate;
        }
        std::error_code ec;
        // The error_code forms turn a missing or unreadable folder into the end iterator, so a
        // machine without fonts gives an empty string, not an exception.
        for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() == ".ttf") return it->path().string();
        }
        return "";
    }

    fs::path dir_;
};

// The first argument is evaluated once into a local, since it is usually a pixelAt call that reads
// the whole target. The do-while makes the macro a single statement. The tolerance applies to each
// channel on its own.
#define EXPECT_RGBA(actual, R, G, B, A, tolerance)                      \
    do {                                                                \
        const Rgba got = (actual);                                      \
        EXPECT_NEAR(got.r, R, tolerance) << "red";                      \
        EXPECT_NEAR(got.g, G, tolerance) << "green";                    \
        EXPECT_NEAR(got.b, B, tolerance) << "blue";                     \
        EXPECT_NEAR(got.a, A, tolerance) << "alpha";                    \
    } while (0)

// The sizes are uneven and one picture is far taller than the 64-pixel target, so rounding to a
// power of two or shrinking to the target would show up.
TEST_F(SdlRenderTest, DecodesPngAndJpegAtTheirRealSize) {
    SoftwareRenderDevice device(64, 64);
    ASSERT_TRUE(device.valid()) << device.error();
    struct Case {
        std::string file;
        int w, h;
    };
    const std::vector<Case> cases = {
        {writeFixturePng("wide.png", 300, 17), 300, 17},
        {writeFixturePng("tall.png", 5, 1200), 5, 1200},
        {writeFixtureJpeg("photo.jpg", 321, 123), 321, 123},
        {writeFixturePng("dot.png", 1, 1), 1, 1},
    };
    for (const Case& c : cases) {
        auto texture = device.loadImage(c.file);
        ASSERT_NE(texture, nullptr) << c.file;
        EXPECT_EQ(texture->width(), c.w) << c.file;
        EXPECT_EQ(texture->height(), c.h) << c.file;
    }
}

TEST_F(SdlRenderTest, BrokenOrMissingImagesGiveNull) {
    SoftwareRenderDevice device(16, 16);
    const std::string png = test_support::readFileBytes(writeFixturePng("good.png", 200, 200));
    const std::string jpeg = test_support::readFileBytes(writeFixtureJpeg("good.jpg", 200, 200));
    // Makes sure the cuts below really remove something, in particular the one that keeps 40
    // bytes.
    ASSERT_GT(png.size(), 100u);
    std::string garbage;
    // Repeatable noise: the values step by 138 modulo 251, giving 0, 138, 25 and so on, so a
    // failure can be reproduced.
    for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 7919) % 251));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cuts fall at different depths. Forty bytes of a PNG hold its 8-byte signature and the
    // 25-byte header chunk, so the size is known but no pixel data follows. The last entry keeps
    // only the signature, so the file type is recognised and the rest makes no sense.
    const std::vector<Case> cases = {
        {"empty.png", ""},
        {"half.png", png.substr(0, png.size() / 2)},
        {"header_only.png", png.substr(0, 40)},
        {"header_only.jpg", jpeg.substr(0, 20)},
        {"half.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"garbage.png", garbage},
        {"garbage.jpg", garbage},
        {"png_signature_then_garbage.png", png.substr(0, 8) + garbage},
    };
    for (const Case& c : cases) {
        writeFile(c.name, c.bytes);
        EXPECT_EQ(device.loadImage(path(c.name)), nullptr) << c.name;
    }
    EXPECT_EQ(device.loadImage(path("missing.png")), nullptr);
    // Opening a folder may succeed on some systems even though reading it cannot, so it is a case
    // of its own beside the missing file.
    EXPECT_EQ(device.loadImage(dir_.string()), nullptr) << "a folder";
    EXPECT_EQ(device.loadImage(""), nullptr);
}

// Size limits are checked on the header and the file's size, before anything is
// decoded or read whole; each refusal is one warning naming the file.
TEST_F(SdlRenderTest, PicturesOverTheLimitsAreRefusedBeforeDecoding) {
    SoftwareRenderDevice device(16, 16);
    const std::string sparse = path("BG.png");
    {
        // The block closes the stream before the file is resized; otherwise buffered bytes could
        // still be unwritten at that point.
        std::ofstream out(sparse, std::ios::binary);
        out << test_support::readFileBytes(writeFixturePng("small.png", 4, 4));
    }
    // The start stays a valid 4 by 4 PNG, so only the file's size can be the reason for refusal.
    // The ull suffix is needed because 2 << 30 does not fit a 32-bit int.
    fs::resize_file(sparse, 2ull << 30);  // 2 GB, nearly all of it a hole
    const std::string byteOver = path("byte_over.png");  // one byte over the 32 MB limit
    {
        std::ofstream out(byteOver, std::ios::binary);
        out << test_support::readFileBytes(writeFixturePng("small2.png", 4, 4));
    }
    // The limit is 33554432 bytes, so this file has 33554433, the two numbers expected in the
    // warning below.
    fs::resize_file(byteOver, (32ull << 20) + 1);
    struct Case {
        std::string file;
        bool loads;
        const char* warning;
    };
    // At four bytes a pixel, 2048 by 2048 is exactly 16777216 bytes and still loads. One more
    // column or row adds 8192 bytes and is refused, so the limit itself is allowed.
    const std::vector<Case> cases = {
        {writeFixturePng("limit.png", 2048, 2048), true, ""},
        {writeFixturePng("over.png", 2049, 2048), false, "claims more than 16 MB of pixels"},
        {writeFixtureJpeg("over.jpg", 2048, 2049), false, "claims more than 16 MB of pixels"},
        {sparse, false, "picture file too large"},
        {byteOver, false, "(33554433 bytes, limit 33554432 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> warnings;
        // Key and message are joined so that one string can be searched for both the file's name
        // and the reason.
        tt::setWarningListener([&](const std::string& key, const std::string& message) {
            warnings.push_back(key + " " + message);
        });
        auto texture = device.loadImage(c.file);
        // Removed before the checks, because the listener refers to a vector that lives only for
        // this round of the loop.
        tt::setWarningListener({});
        EXPECT_EQ(texture != nullptr, c.loads);
        if (c.loads) {
            EXPECT_TRUE(warnings.empty());
            // A picture that loads must do so without a warning, so there is no text to compare.
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("image:" + c.file), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

TEST_F(SdlRenderTest, TextIsRasterisedInWhiteAndWraps) {
    const std::string font = findFont();
    if (font.empty()) GTEST_SKIP() << "no TrueType font under /usr/share/fonts";
    SoftwareRenderDevice device(256, 256);
    // A wrap width of 0 leaves the text on one line; its height serves below as the measure of a
    // line.
    auto line = device.renderText(font, 24, "Tumbletot", 0);
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->width(), 24);
    EXPECT_GT(line->height(), 10);
    auto bigger = device.renderText(font, 48, "Tumbletot", 0);
    ASSERT_NE(bigger, nullptr);
    // Twice the point size should come out about twice as wide. Asking for one and a half times
    // leaves room for hinting and rounding.
    EXPECT_GT(bigger->width(), line->width() * 3 / 2) << "the point size counts";

    auto wrapped = device.renderText(font, 24, "one two three four five six", 80);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_LE(wrapped->width(), 80);
    // The text cannot fit 80 pixels in fewer than three lines, so the wrapped picture must be at
    // least three single lines high.
    EXPECT_GE(wrapped->height(), 3 * line->height());

    // The glyphs are white: drawn over black with a red tint they come out red.
    device.beginFrame(Color4B(0, 0, 0, 255));
    // Drawn at the texture's own size, so glyph pixels are tinted but not scaled.
    quad(device, bigger.get(), 0, 0, static_cast<float>(bigger->width()),
         static_cast<float>(bigger->height()), Color4B(255, 0, 0, 255));
    device.endFrame();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(device.readPixels(rgba, w, h, error)) << error;
    int brightest = 0, greenOrBlue = 0;
    // The text may be larger than the 256-pixel target, so the scan stops at whichever edge comes
    // first.
    for (int y = 0; y < std::min(h, bigger->height()); ++y) {
        for (int x = 0; x < std::min(w, bigger->width()); ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            brightest = std::max<int>(brightest, p[0]);
            // The tint multiplies each channel, so green and blue must stay exactly 0 however the
            // glyph edges are blended.
            greenOrBlue = std::max<int>({greenOrBlue, p[1], p[2]});
        }
    }
    // Not 255, since thin strokes may be softened by anti-aliasing.
    EXPECT_GT(brightest, 200);
    EXPECT_EQ(greenOrBlue, 0);
}

TEST_F(SdlRenderTest, NoTextForMissingOrBrokenFontsOrEmptyText) {
    SoftwareRenderDevice device(16, 16);
    writeFile("broken.ttf", "not a font at all");
    EXPECT_EQ(device.renderText(path("missing.ttf"), 20, "abc", 0), nullptr);
    EXPECT_EQ(device.renderText(path("broken.ttf"), 20, "abc", 0), nullptr);
    // The same broken font is asked for again, so a failed load that is remembered must give null
    // just as the first attempt did.
    EXPECT_EQ(device.renderText(path("broken.ttf"), 20, "abc", 0), nullptr) << "asked twice";
    const std::string font = findFont();
    if (!font.empty()) {
        // Even with a usable font, empty text and a point size of 0 yield no texture, so callers
        // have to expect null here too.
        EXPECT_EQ(device.renderText(font, 20, "", 0), nullptr);
        EXPECT_EQ(device.renderText(font, 0, "abc", 0), nullptr);
    }
}

TEST_F(SdlRenderTest, FlatAndTexturedQuadsLandOnTheirPixels) {
    SoftwareRenderDevice device(100, 80);
    ASSERT_EQ(device.targetWidth(), 100);
    ASSERT_EQ(device.targetHeight(), 80);
    auto picture = device.loadImage(writeFixturePng("quadrants.png", 20, 20));
    ASSERT_NE(picture, nullptr);

    device.beginFrame(Color4B(10, 20, 30, 255));
    // Covers columns 10 to 29 and rows 10 to 19. The probes below test both sides of these edges,
    // which catches a quad that is one pixel off.
    quad(device, nullptr, 10, 10, 30, 20, Color4B(200, 100, 50, 255));
    // Half-transparent green over the clear colour blends.
    quad(device, nullptr, 40, 10, 50, 20, Color4B(0, 255, 0, 128));
    // The picture at its own size, and twice as large with a grey tint.
    quad(device, picture.get(), 60, 0, 80, 20, Color4B(255, 255, 255, 255));
    // The 20-pixel picture fills 40 pixels, and the grey tint halves its colours but leaves its
    // alpha alone.
    quad(device, picture.get(), 0, 40, 40, 80, Color4B(128, 128, 128, 255));
    device.endFrame();

    struct Probe {
        int x, y;
        Rgba expected;
        const char* what;
    };
    // Blends are source times alpha plus background times the rest, with 128 / 255 as about 0.502.
    // The green quad over (10, 20, 30) gives 5, 128 + 10 and 15. In the tinted white quadrant the
    // source is first halved to 128, contributes 64, and adds the background's 5, 10 and 15 to
    // give 69, 74 and 79.
    const std::vector<Probe> probes = {
        {5, 5, {10, 20, 30, 255}, "clear colour"},
        {10, 10, {200, 100, 50, 255}, "flat quad, first pixel"},
        {29, 19, {200, 100, 50, 255}, "flat quad, last pixel"},
        {30, 19, {10, 20, 30, 255}, "right of the flat quad"},
        {29, 20, {10, 20, 30, 255}, "below the flat quad"},
        {45, 15, {5, 138, 15, 255}, "translucent quad"},
        {62, 2, {255, 0, 0, 255}, "picture, top left quadrant"},
        {77, 2, {0, 255, 0, 255}, "picture, top right quadrant"},
        {62, 17, {0, 0, 255, 255}, "picture, bottom left quadrant"},
        {77, 17, {132, 137, 142, 255}, "picture, translucent white quadrant"},
        {5, 45, {128, 0, 0, 255}, "scaled picture, tinted red quadrant"},
        {35, 75, {69, 74, 79, 255}, "scaled picture, tinted translucent quadrant"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        // The tolerance of 3 absorbs rounding in tinting, blending and scaling; it is far smaller
        // than the difference between neighbouring areas.
        EXPECT_RGBA(pixelAt(device, p.x, p.y), p.expected.r, p.expected.g, p.expected.b,
                    p.expected.a, 3);
    }
}

TEST_F(SdlRenderTest, ScaledCopyLooksLikeTheScaledDraw) {
    // A picture at rest is drawn from a copy made at its size after two frames;
    // the result must match what the first frames showed.
    SoftwareRenderDevice device(64, 64);
    auto picture = device.loadImage(writeFixturePng("quadrants.png", 128, 128));
    ASSERT_NE(picture, nullptr);
    // Whether a scaled copy exists is known only to the SDL texture class, not to the general
    // interface that loadImage returns.
    auto* sdlTexture = dynamic_cast<tt_sdl::SdlTexture*>(picture.get());
    ASSERT_NE(sdlTexture, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        device.beginFrame(Color4B(0, 0, 0, 255));
        // The 128-pixel picture is shrunk to 32 pixels at a position between whole pixels, where a
        // copy snapped to the wrong pixel would move the edges.
        quad(device, picture.get(), 8.2f, 8.4f, 40.2f, 40.4f, Color4B(255, 255, 255, 255));
        device.endFrame();
        // The quadrants meet near (24, 24), so these four probes lie well inside their colours and
        // do not depend on how the seams are filtered.
        EXPECT_RGBA(pixelAt(device, 12, 12), 255, 0, 0, 255, 8);
        EXPECT_RGBA(pixelAt(device, 36, 12), 0, 255, 0, 255, 8);
        EXPECT_RGBA(pixelAt(device, 12, 36), 0, 0, 255, 255, 8);
        EXPECT_RGBA(pixelAt(device, 36, 36), 128, 128, 128, 255, 8);
        // Outside the quad nothing may be touched, so the two background probes allow no
        // tolerance.
        EXPECT_RGBA(pixelAt(device, 42, 42), 0, 0, 0, 255, 0);
        EXPECT_RGBA(pixelAt(device, 6, 6), 0, 0, 0, 255, 0);
    }
    // Without this check the loop could pass with every frame drawn the slow way, and the copy
    // would not have been tested at all.
    EXPECT_TRUE(sdlTexture->hasScaledCopy());
}

TEST_F(SdlRenderTest, CornerOrderAndMirroringShowThePictureTheRightWayRound) {
    // The same upright picture given from any starting corner looks the same;
    // texture coordinates running right to left mirror it.
    SoftwareRenderDevice device(40, 40);
    auto picture = device.loadImage(writeFixturePng("quadrants.png", 64, 64));
    ASSERT_NE(picture, nullptr);
    const Color4B white(255, 255, 255, 255);
    // Each corner keeps its own texture coordinate, so changing the order of the corners changes
    // the description of the quad but not the picture.
    const Vertex tl{4, 4, 0, 0, white}, tr{36, 4, 1, 0, white}, br{36, 36, 1, 1, white},
        bl{4, 36, 0, 1, white};
    struct Case {
        const char* name;
        std::vector<Vertex> corners;
        bool mirrored;
    };
    auto mirror = [](Vertex v) {
        // Exchanges left and right in the texture only: u of 0 becomes 1 and 1 becomes 0, while
        // the screen position stays.
        v.u = 1 - v.u;
        return v;
    };
    const std::vector<Case> cases = {
        {"from the top left", {tl, tr, br, bl}, false},
        {"from the bottom left, counter-clockwise", {bl, br, tr, tl}, false},
        {"from the bottom right, clockwise", {br, bl, tl, tr}, false},
        {"mirrored", {mirror(tl), mirror(tr), mirror(br), mirror(bl)}, true},
        {"mirrored, from the bottom left", {mirror(bl), mirror(br), mirror(tr), mirror(tl)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int frame = 0; frame < 3; ++frame) {  // the first draws and the scaled copy alike
            SCOPED_TRACE(frame);
            device.beginFrame(Color4B(0, 0, 0, 255));
            // The indices stay the same for all cases, so another starting corner also means the
            // quad is split along a different diagonal or drawn in the other direction.
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            device.drawTriangles(picture.get(), c.corners.data(), 4, indices, 6);
            device.endFrame();
            const Rgba left = pixelAt(device, 10, 10), right = pixelAt(device, 30, 10);
            const Rgba bottomLeft = pixelAt(device, 10, 30);
            // In a mirrored case red is expected where green normally is, and the reverse; the
            // choice of probe makes the swap and the expected colours stay fixed.
            EXPECT_RGBA(c.mirrored ? right : left, 255, 0, 0, 255, 8);
            EXPECT_RGBA(c.mirrored ? left : right, 0, 255, 0, 255, 8);
            // Blue moves with the lower left corner, which tells a left-to-right mirror from a
            // half turn: the half turn would put blue at the top.
            EXPECT_RGBA(c.mirrored ? pixelAt(device, 30, 30) : bottomLeft, 0, 0, 255, 255, 8);
            EXPECT_RGBA(pixelAt(device, 2, 2), 0, 0, 0, 255, 0);
        }
    }
}

TEST_F(SdlRenderTest, QuarterTurnsTurnThePictureRatherThanMirrorIt) {
    // A picture turned by a right angle is still an axis-aligned quad on screen;
    // it must come out turned, never transposed (turned and mirrored).
    SoftwareRenderDevice device(40, 40);
    auto picture = device.loadImage(writeFixturePng("quadrants.png", 64, 64));
    ASSERT_NE(picture, nullptr);
    const Color4B white(255, 255, 255, 255);
    // Screen corners.
    const float l = 4, r = 36, t = 4, b = 36;
    struct Case {
        const char* name;
        // The order is fixed by the picture, not by the screen: entry 0 is where the picture's top
        // left corner ends up.
        Vertex corners[4];  // the picture's top left, top right, bottom right, bottom left
        Rgba topLeft, topRight, bottomLeft;
    };
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // White at alpha 128 over the black clear colour comes out as mid grey.
    const Rgba whiteOnBlack{128, 128, 128, 255};
    // In the clockwise quarter turn the red corner moves to the screen's top right and the blue
    // one to the top left, leaving white at the bottom left. A transposed picture would keep a
    // different set of neighbours, so three probed corners are enough to tell the two apart.
    const std::vector<Case> cases = {
        {"a quarter turn clockwise",
         {{r, t, 0, 0, white}, {r, b, 1, 0, white}, {l, b, 1, 1, white}, {l, t, 0, 1, white}},
         blue, red, whiteOnBlack},
        {"three quarter turns clockwise",
         {{l, b, 0, 0, white}, {l, t, 1, 0, white}, {r, t, 1, 1, white}, {r, b, 0, 1, white}},
         green, whiteOnBlack, red},
        {"a half turn",
         {{r, b, 0, 0, white}, {l, b, 1, 0, white}, {l, t, 1, 1, white}, {r, t, 0, 1, white}},
         whiteOnBlack, blue, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Even frames use the corners as given and odd ones the reversed order, so each order is
        // drawn both early and again once a scaled copy may be in use.
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(frame);
            // As given, and in the engine's order (from the picture's lower left).
            const Vertex* given = c.corners;
            // Reversing the list starts at the picture's bottom left and runs the other way round.
            // Position and texture coordinate move together, so the result on screen must not
            // change.
            const Vertex fromLowerLeft[4] = {given[3], given[2], given[1], given[0]};
            device.beginFrame(Color4B(0, 0, 0, 255));
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            device.drawTriangles(picture.get(), frame % 2 ? fromLowerLeft : given, 4, indices, 6);
            device.endFrame();
            EXPECT_RGBA(pixelAt(device, 10, 10), c.topLeft.r, c.topLeft.g, c.topLeft.b, 255, 8);
            EXPECT_RGBA(pixelAt(device, 30, 10), c.topRight.r, c.topRight.g, c.topRight.b, 255, 8);
            EXPECT_RGBA(pixelAt(device, 10, 30), c.bottomLeft.r, c.bottomLeft.g, c.bottomLeft.b,
                        255, 8);
        }
    }
}

TEST_F(SdlRenderTest, ManyFlatQuadsInOneCallEachLandInPlace) {
    // Particles: quads from every starting corner, translucent, in one batch.
    SoftwareRenderDevice device(50, 10);
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    for (int i = 0; i < 5; ++i) {
        // Quads are 6 pixels wide in cells of 10: the first covers columns 2 to 7, the second 12
        // to 17, with a gap on both sides.
        const float x0 = i * 10.0f + 2, x1 = x0 + 6;
        const Color4B c(255, 0, 0, i % 2 ? 128 : 255);
        Vertex corners[4] = {{x0, 2, 0, 0, c}, {x1, 2, 0, 0, c}, {x1, 8, 0, 0, c}, {x0, 8, 0, 0, c}};
        // The starting corner shifts by one per quad: quad 1 lists corners 1, 2, 3, 0. The fifth
        // quad starts like the first again.
        for (int k = 0; k < 4; ++k) vertices.push_back(corners[(k + i) % 4]);
        // Indices count through the whole batch, so quad 1 uses 4, 5, 6 and 4, 6, 7. Without the
        // offset all quads would land on the first.
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(i * 4 + k);
    }
    device.beginFrame(Color4B(0, 0, 0, 255));
    device.drawTriangles(nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                         static_cast<int>(indices.size()));
    device.endFrame();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Odd quads have alpha 128 and give half red over black. If one colour were applied to the
        // whole batch, every second quad would be wrong.
        EXPECT_RGBA(pixelAt(device, i * 10 + 4, 5), i % 2 ? 128 : 255, 0, 0, 255, 2);
        // The two gap probes catch a quad that is too wide or a batch merged into one large
        // rectangle.
        EXPECT_RGBA(pixelAt(device, i * 10 + 1, 5), 0, 0, 0, 255, 0);
        EXPECT_RGBA(pixelAt(device, i * 10 + 9, 5), 0, 0, 0, 255, 0);
    }
}

// Particles through the engine's renderer: soft round dots in the particle's colour,
// not squares (a square's corners would be as bright as its middle).
TEST_F(SdlRenderTest, ParticlesAreSoftRoundDots) {
    SoftwareRenderDevice device(80, 40);
    tt::Renderer renderer(device);
    tt::Presentation view;
    // Target and design area have the same size, so one design unit is one pixel and only the
    // vertical direction differs: design y becomes 40 - y on screen. The middles at y 20 are
    // therefore also at row 20.
    view.frame = tt::Size(80, 40);
    view.origin = tt::Vec2(0, 40);  // design (0, 0) at the lower left
    view.designArea = tt::Rect(0, 0, 80, 40);
    renderer.setPresentation(view);
    renderer.begin(Color4B(0, 0, 0, 255));
    // Design space has its origin at the lower left: (20, 20) and (60, 20) are the middles.
    renderer.drawSquares(tt::Transform{}, {tt::Vec2(20, 20), tt::Vec2(60, 20)}, {24, 24},
                         {Color4B(255, 128, 0, 255), Color4B(0, 200, 255, 128)});
    renderer.end();
    EXPECT_RGBA(pixelAt(device, 20, 20), 255, 128, 0, 255, 6);  // solid, in its colour
    EXPECT_RGBA(pixelAt(device, 60, 20), 0, 100, 128, 255, 6);  // translucent: half over black
    for (int cx : {20, 60}) {
        SCOPED_TRACE(cx);
        // The corners of the drawn square stay dark; the rim fades.
        EXPECT_RGBA(pixelAt(device, cx - 15, 5), 0, 0, 0, 255, 4);
        EXPECT_RGBA(pixelAt(device, cx + 15, 35), 0, 0, 0, 255, 4);
        // Brightness is compared as a sum of channels so that both colours can share the check.
        // The first dot's middle sums to about 383, so its rim must stay below about 191.
        const Rgba middle = pixelAt(device, cx, 20), rim = pixelAt(device, cx + 14, 20);
        EXPECT_LT(rim.r + rim.g + rim.b, (middle.r + middle.g + middle.b) / 2);
    }
}

// A batch of small tinted pictures (the particles) gives the very pixels SDL's
// software renderer gives for the same triangles, on the first frame and on
// later ones, at sizes between whole pixels, larger than the picture, past the
// target's edges, and in a batch too large for kept copies.
TEST_F(SdlRenderTest, ABatchOfSmallPicturesDrawsAsSdlDrawsIt) {
    constexpr int kW = 96, kH = 64, kSide = 32;
    // The texture is the engine's own particle picture, so its soft alpha edge takes part in the
    // comparison.
    const std::vector<uint8_t> dot = tt::softDotPixels(kSide);
    struct Quad {
        float x, y, w, h;
        Color4B colour;
    };
    struct Case {
        const char* name;
        std::vector<Quad> quads;
    };
    const std::vector<Case> cases = {
        {"small, between whole pixels",
         {{3.2f, 4.7f, 5.3f, 5.3f, Color4B(255, 51, 0, 153)},
          {10.9f, 2.1f, 7.99f, 8.01f, Color4B(255, 153, 51, 153)},
          {14.5f, 6.5f, 11.5f, 11.5f, Color4B(0, 200, 255, 255)},
          {20.0f, 20.0f, 32.0f, 32.0f, Color4B(255, 255, 255, 90)},
          {50.2f, 10.4f, 40.6f, 40.6f, Color4B(120, 255, 0, 200)},
          {60.0f, 30.0f, 0.6f, 3.0f, Color4B(255, 0, 0, 255)}}},
        {"past the edges", {{-4.5f, -3.2f, 9.4f, 9.4f, Color4B(255, 0, 255, 180)},
                            {90.3f, 58.8f, 12.2f, 12.2f, Color4B(0, 255, 255, 255)}}},
        {"one too large for kept copies",
         {{5.5f, 5.5f, 9.2f, 9.2f, Color4B(255, 128, 0, 128)},
          {10.0f, 2.0f, 70.4f, 60.1f, Color4B(0, 0, 255, 100)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        for (const Quad& q : c.quads) {
            // Vertices of earlier quads come first in the shared list, so this quad's indices
            // start from their count.
            const int base = static_cast<int>(vertices.size());
            vertices.push_back({q.x, q.y, 0, 0, q.colour});
            vertices.push_back({q.x + q.w, q.y, 1, 0, q.colour});
            vertices.push_back({q.x + q.w, q.y + q.h, 1, 1, q.colour});
            vertices.push_back({q.x, q.y + q.h, 0, 1, q.colour});
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        }
        // SDL on its own: the same pixels in a texture of the device's kind.
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        // The renderer draws straight into the surface above, which must therefore outlive it.
        SDL_Renderer* bare = SDL_CreateSoftwareRenderer(target);
        // Wraps the dot's bytes without copying. The const_cast only satisfies the signature; the
        // surface is used as a source for the conversion below and is not written to.
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(dot.data()), kSide, kSide,
                                                               32, kSide * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
        // The texture takes its own copy of the pixels, so both surfaces can be freed right after
        // it.
        SDL_Texture* picture = SDL_CreateTextureFromSurface(bare, argb);
        SDL_FreeSurface(argb);
        SDL_FreeSurface(view);
        // Blending and linear filtering have to be the same as in the device under test, or the
        // comparison would differ for reasons other than its drawing.
        SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
        SDL_SetRenderDrawColor(bare, 0, 0, 0, 255);
        SDL_RenderClear(bare);
        const int stride = static_cast<int>(sizeof(Vertex));
        // SDL picks position, colour and texture coordinate out of one array of Vertex by stepping
        // a whole Vertex each time. This needs the colour to be four bytes in the order of
        // SDL_Color.
        SDL_RenderGeometryRaw(bare, picture, &vertices[0].x, stride,
                              reinterpret_cast<const SDL_Color*>(&vertices[0].color), stride, &vertices[0].u,
                              stride, static_cast<int>(vertices.size()), indices.data(),
                              static_cast<int>(indices.size()), static_cast<int>(sizeof(int)));
        SDL_RenderFlush(bare);
        std::vector<uint8_t> expected(static_cast<size_t>(kW) * kH * 4);
        SDL_RenderReadPixels(bare, nullptr, SDL_PIXELFORMAT_RGBA32, expected.data(), kW * 4);
        // The expected pixels are already copied out. Texture, renderer and surface then go in the
        // reverse order of their dependence.
        SDL_DestroyTexture(picture);
        SDL_DestroyRenderer(bare);
        SDL_FreeSurface(target);

        SoftwareRenderDevice device(kW, kH);
        std::shared_ptr<tt::Texture> texture = device.createTexture(kSide, kSide, dot);
        ASSERT_NE(texture, nullptr);
        // The second frame matters because copies kept from the first may be used then, and they
        // must give the same pixels.
        for (int frame = 1; frame <= 2; ++frame) {
            SCOPED_TRACE(frame);
            device.beginFrame(Color4B(0, 0, 0, 255));
            device.drawTriangles(texture.get(), vertices.data(), static_cast<int>(vertices.size()),
                                 indices.data(), static_cast<int>(indices.size()));
            device.endFrame();
            std::vector<uint8_t> drawn;
            int w = 0, h = 0;
            std::string error;
            ASSERT_TRUE(device.readPixels(drawn, w, h, error)) << error;
            // The loop below indexes both buffers with one counter, so their sizes must agree
            // first.
            ASSERT_EQ(drawn.size(), expected.size());
            size_t differing = 0, first = drawn.size();
            for (size_t i = 0; i < drawn.size(); ++i) {
                if (drawn[i] != expected[i]) {
                    ++differing;
                    first = std::min(first, i);
                }
            }
            // No tolerance is allowed here. The byte offset is turned back into a position for the
            // message: byte 1000 belongs to pixel 250, which is column 58 of row 2.
            EXPECT_EQ(differing, 0u) << "first at pixel " << first / 4 % kW << "," << first / 4 / kW;
        }
    }
}

TEST(SoftDot, OpaqueMiddleFadingToAClearRim) {
    const int side = 32;
    const std::vector<uint8_t> dot = tt::softDotPixels(side);
    ASSERT_EQ(dot.size(), static_cast<size_t>(side * side * 4));
    auto alpha = [&](int x, int y) { return dot[(static_cast<size_t>(y) * side + x) * 4 + 3]; };
    // With an even side the true centre lies between pixels 15 and 16, so pixel 16 is one of the
    // innermost four.
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_LE(alpha(31, 16), 8);  // the last pixel before the rim
    // Falls off steadily from the middle out, the same in every direction.
    for (int x = 17; x < 31; ++x) EXPECT_LE(alpha(x, 16), alpha(x - 1, 16)) << x;
    EXPECT_EQ(alpha(24, 16), alpha(16, 24));
    // Column 24 mirrors to column 7, because both are 8.5 pixels from the centre at 15.5.
    EXPECT_EQ(alpha(24, 16), alpha(7, 16));
    // The AND of the three channels is 255 only if all of them are. Even fully clear pixels must
    // be white, or filtering would pull dark colour into the dot's edge.
    for (size_t i = 0; i < dot.size(); i += 4) ASSERT_EQ(dot[i] & dot[i + 1] & dot[i + 2], 255) << "white";
}

TEST_F(SdlRenderTest, MadeTexturesRefuseWrongSizes) {
    SoftwareRenderDevice device(8, 8);
    // Four by four pixels at four bytes each need exactly 64 bytes; the next line offers 60 and is
    // refused.
    EXPECT_NE(device.createTexture(4, 4, std::vector<uint8_t>(64, 255)), nullptr);
    EXPECT_EQ(device.createTexture(4, 4, std::vector<uint8_t>(60, 255)), nullptr);
    EXPECT_EQ(device.createTexture(0, 4, {}), nullptr);
    // Two negative sides multiply to a matching 64 bytes, so the signs must be checked and not
    // only the product.
    EXPECT_EQ(device.createTexture(-4, -4, std::vector<uint8_t>(64, 255)), nullptr);
}

TEST_F(SdlRenderTest, ClipsNestAndIntersect) {
    SoftwareRenderDevice device(60, 60);
    device.beginFrame(Color4B(0, 0, 0, 255));
    // The arguments are a corner and a size, not two corners: 10 plus 30 gives the exclusive edge
    // at 40.
    device.pushClip(10, 10, 30, 30);  // [10,40)
    device.pushClip(20, 0, 40, 25);   // with the outer: [20,40) x [10,25)
    quad(device, nullptr, 0, 0, 60, 60, Color4B(255, 0, 0, 255));
    device.popClip();
    quad(device, nullptr, 0, 30, 60, 60, Color4B(0, 255, 0, 255));  // outer clip only
    // An empty overlap must stay an empty clip. If it were taken as having no clip, the blue quad
    // would cover the whole target.
    device.pushClip(50, 50, 5, 5);  // no overlap with the outer clip: nothing drawn
    quad(device, nullptr, 0, 0, 60, 60, Color4B(0, 0, 255, 255));
    device.popClip();
    device.popClip();
    quad(device, nullptr, 0, 55, 5, 60, Color4B(255, 255, 0, 255));  // no clip left
    device.popClip();  // one too many is harmless
    device.endFrame();

    struct Probe {
        int x, y;
        Rgba expected;
    };
    // Probes sit on both sides of the clip edges. (19,15) is left of the inner clip, (30,25) just
    // below it, (25,5) above the outer one and (40,35) right of it, while (52,52) lies inside the
    // pushed rectangle that had no overlap.
    const std::vector<Probe> probes = {
        {20, 10, {255, 0, 0, 255}}, {39, 24, {255, 0, 0, 255}}, {19, 15, {0, 0, 0, 255}},
        {30, 25, {0, 0, 0, 255}},   {25, 5, {0, 0, 0, 255}},    {10, 30, {0, 255, 0, 255}},
        {39, 39, {0, 255, 0, 255}}, {40, 35, {0, 0, 0, 255}},   {52, 52, {0, 0, 0, 255}},
        {2, 57, {255, 255, 0, 255}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // Opaque flat colours need no blending, so an exact match is expected.
        EXPECT_RGBA(pixelAt(device, p.x, p.y), p.expected.r, p.expected.g, p.expected.b,
                    p.expected.a, 0);
    }
}

TEST_F(SdlRenderTest, ScreenshotRoundTripsThroughPng) {
    SoftwareRenderDevice device(40, 30);
    std::string error;
    // Before the first frame there is nothing to save, and the caller must get both a false result
    // and a reason.
    EXPECT_FALSE(device.saveScreenshot(path("early.png"), error)) << "no frame drawn yet";
    EXPECT_FALSE(error.empty());

    device.beginFrame(Color4B(1, 2, 3, 255));
    quad(device, nullptr, 0, 0, 20, 30, Color4B(250, 128, 7, 255));
    device.endFrame();
    ASSERT_TRUE(device.saveScreenshot(path("shot.png"), error)) << error;

    auto reread = device.loadImage(path("shot.png"));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->width(), 40);
    EXPECT_EQ(reread->height(), 30);
    test_support::RgbaPicture file;
    // The file is also read by the test helper, so the bytes are compared without passing through
    // a texture and another draw.
    ASSERT_TRUE(test_support::readRgbaPicture(path("shot.png"), file, &error)) << error;
    std::vector<uint8_t> expected;
    int w = 0, h = 0;
    ASSERT_TRUE(device.readPixels(expected, w, h, error));
    ASSERT_EQ(file.width, w);
    ASSERT_EQ(file.height, h);
    // Comparing row by row lets a failure name the row where the file and the target part.
    for (int y = 0; y < h; ++y) {
        const size_t row = static_cast<size_t>(y) * w * 4;
        ASSERT_EQ(0, std::memcmp(&file.rgba[row], &expected[row], static_cast<size_t>(w) * 4)) << "row " << y;
    }
    // A finished save must not leave a partly written file beside the picture.
    EXPECT_FALSE(fs::exists(path("shot.png.part")));

    EXPECT_FALSE(device.saveScreenshot(path("no/such/folder/shot.png"), error));
    // The message has to name the folder that could not be written to, not merely say that saving
    // failed.
    EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
}

TEST_F(SdlRenderTest, TexturesOutliveTheirDevice) {
    // Caches can hold textures after the target is gone; freeing them later
    // must not touch the renderer that freed them already.
    std::shared_ptr<tt::Texture> kept;
    {
        SoftwareRenderDevice device(16, 16);
        // The shared pointer is declared outside the block, so the texture object stays alive when
        // the device at its side is destroyed.
        kept = device.loadImage(writeFixturePng("kept.png", 8, 8));
        ASSERT_NE(kept, nullptr);
    }
    SoftwareRenderDevice other(16, 16);
    other.beginFrame(Color4B(0, 0, 0, 255));
    // A texture belongs to the renderer that made it. Another device must leave the call without
    // effect, and the probe below finds only the clear colour.
    quad(other, kept.get(), 0, 0, 8, 8, Color4B(255, 255, 255, 255));  // not ours: skipped
    other.endFrame();
    EXPECT_RGBA(pixelAt(other, 2, 2), 0, 0, 0, 255, 0);
    // The size is still readable, since it does not depend on the lost renderer.
    EXPECT_EQ(kept->width(), 8);
    // Releases the last reference here, while the second device still exists and the first is
    // gone.
    kept.reset();
}

// A width of 0 leaves no target to draw on. The device then reports itself invalid with a reason,
// and its other calls must be harmless, so a caller that goes on drawing does not crash.
TEST_F(SdlRenderTest, InvalidSizeGivesAnInertDevice) {
    SoftwareRenderDevice device(0, 10);
    EXPECT_FALSE(device.valid());
    EXPECT_FALSE(device.error().empty());
    device.beginFrame(Color4B(0, 0, 0, 255));
    quad(device, nullptr, 0, 0, 5, 5, Color4B(255, 0, 0, 255));
    device.endFrame();
    // The file itself is a good picture, so null can only come from the device having no renderer
    // to make a texture with.
    EXPECT_EQ(device.loadImage(writeFixturePng("x.png", 4, 4)), nullptr);
    std::string error;
    EXPECT_FALSE(device.saveScreenshot(path("x_shot.png"), error));
}

}  // namespace
