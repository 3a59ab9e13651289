// Labels in joined, reordering and right-to-left scripts, drawn by the SDL text
// path, against HarfBuzz's own tools: hb-shape for the advances of the shaped
// text, hb-view for its picture. A label drawn without its script (shaping off,
// as "Zzzz" asks) must not pass the same checks, or they would prove nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdl/software_render_device.h"
#include "support/file_text.h"
#include "support/picture_file.h"
#include "tt/json.h"
#include "tt/tsv.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFonts = test_paths::kContentSources.empty()
                           ? fs::path()
                           : fs::path(test_paths::kContentSources) / "node_modules" / "@expo-google-fonts";

constexpr int kSize = 80;
// Pictures of the same shaped text by the two rasterisers differ by at most about
// 0.07 (hinting moves edges); a conjunct drawn apart, a vowel sign out of its
// place or Arabic unjoined differs by 0.25 or more.
constexpr double kSamePicture = 0.12;

struct Script {
    const char* name;  // for the test's name
    const char* font;  // under @expo-google-fonts
    const char* script;
    tt::TextDirection direction;
    std::vector<std::string> words;
    bool shapingShows;  // whether the text looks different unshaped
};

const Script kScripts[] = {
    {"Devanagari", "noto-sans-devanagari/400Regular/NotoSansDevanagari_400Regular.ttf", "Deva",
     tt::TextDirection::LeftToRight, {"हल्का", "स्लेटी", "फ़िरोज़ी", "हल्का हरा"}, true},
    {"Bengali", "noto-sans-bengali/400Regular/NotoSansBengali_400Regular.ttf", "Beng",
     tt::TextDirection::LeftToRight, {"বেগুনি", "গোলাপি", "ক্ষুদ্র", "স্লেট"}, true},
    {"Arabic", "noto-sans-arabic/400Regular/NotoSansArabic_400Regular.ttf", "Arab",
     tt::TextDirection::RightToLeft, {"أحمر", "أصفر", "أبيض", "فضي"}, true},
    {"Chinese", "noto-sans-sc/400Regular/NotoSansSC_400Regular.ttf", "Hani", tt::TextDirection::LeftToRight,
     {"红色", "黄色", "银色"}, false},
};

class Scratch {
public:
    Scratch() : dir_(fs::temp_directory_path() / ("tt_shaping_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~Scratch() { fs::remove_all(dir_); }
    fs::path file(const std::string& name) const { return dir_ / name; }

private:
    fs::path dir_;
};

// hb-shape or hb-view on `text` (passed in a file, so no text reaches a shell).
std::string hbCommand(const char* tool, const fs::path& font, const fs::path& textFile, const char* script,
                      tt::TextDirection direction) {
    return std::string(tool) + " --font-size=" + std::to_string(kSize) + " --script=" + script +
           " --direction=" + (direction == tt::TextDirection::RightToLeft ? "rtl" : "ltr") + " --text-file='" +
           textFile.string() + "' '" + font.string() + "'";
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return ::pclose(pipe) == 0 ? out : std::string();
}

// The sum of the glyphs' advances HarfBuzz gives ("[g=0+44|g=1+37]" -> 81).
int shapedAdvance(const std::string& shaped) {
    int total = 0;
    for (size_t at = shaped.find('+'); at != std::string::npos; at = shaped.find('+', at + 1))
        total += std::atoi(shaped.c_str() + at + 1);
    return total;
}

// The columns a picture has ink in: [first, last], on a background of `paper`.
struct Ink {
    int first = -1, last = -1;
    long pixels = 0;
    std::vector<int> columns;  // ink pixels in each column
    int width() const { return first < 0 ? 0 : last - first + 1; }
};

// How far two pictures of a text differ, from 0 (the same): their columns'
// ink, lined up at the first inked column give or take `slack` columns (two
// rasterisers place a glyph's edge a pixel apart), as a share of all the ink.
double profileDistance(const Ink& a, const Ink& b, int slack = 2) {
    if (a.first < 0 || b.first < 0) return 1;
    double best = 1e9;
    for (int shift = -slack; shift <= slack; ++shift) {
        long differ = 0;
        for (int i = -slack; i < std::max(a.width(), b.width()) + slack; ++i) {
            const int ia = a.first + i, ib = b.first + i + shift;
            const int ca = ia >= 0 && ia < static_cast<int>(a.columns.size()) ? a.columns[ia] : 0;
            const int cb = ib >= 0 && ib < static_cast<int>(b.columns.size()) ? b.columns[ib] : 0;
            differ += std::abs(ca - cb);
        }
        best = std::min(best, static_cast<double>(differ) / static_cast<double>(std::max(a.pixels, b.pixels)));
    }
    return best;
}

Ink inkOf(const std::vector<uint8_t>& rgba, int w, int h, bool darkInk) {
    Ink ink;
    ink.columns.assign(static_cast<size_t>(w), 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const uint8_t v = rgba[(static_cast<size_t>(y) * w + x) * 4 + 1];
            if (darkInk ? v < 128 : v >= 128) {
                if (ink.first < 0) ink.first = x;
                ink.last = x;
                ++ink.pixels;
                ++ink.columns[static_cast<size_t>(x)];
            }
        }
    return ink;
}

// The label as the game draws it, white on black, read back from the target.
Ink drawnInk(const fs::path& font, const std::string& text, const tt::TextStyle& style, int& width) {
    tt_sdl::SoftwareRenderDevice device(1024, 200);
    auto label = device.renderText(font.string(), kSize, text, 0, style);
    if (!label) return Ink();
    width = label->width();
    const float w = static_cast<float>(label->width()), h = static_cast<float>(label->height());
    const tt::Color4B white(255, 255, 255, 255);
    const tt::Vertex v[4] = {{0, 0, 0, 0, white}, {w, 0, 1, 0, white}, {w, h, 1, 1, white}, {0, h, 0, 1, white}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    device.beginFrame(tt::Color4B(0, 0, 0, 255));
    device.drawTriangles(label.get(), v, 4, indices, 6);
    device.endFrame();
    std::vector<uint8_t> rgba;
    int fw = 0, fh = 0;
    std::string error;
    if (!device.readPixels(rgba, fw, fh, error)) return Ink();
    return inkOf(rgba, fw, fh, false);
}

class TextShaping : public ::testing::TestWithParam<Script> {};

TEST_P(TextShaping, LabelsComeOutAsHarfBuzzShapesThem) {
    const Script& s = GetParam();
    const fs::path font = kFonts / s.font;
    if (!fs::is_regular_file(font)) GTEST_SKIP() << font << " is not installed (npm ci in content-src)";
    if (run("hb-shape --version").empty()) GTEST_SKIP() << "hb-shape is not installed (libharfbuzz-bin)";
    Scratch scratch;
    for (const std::string& word : s.words) {
        SCOPED_TRACE(std::string(s.name) + " " + word);
        const fs::path textFile = scratch.file("text.txt"), picture = scratch.file("hb.png");
        std::ofstream(textFile) << word;
        const int advance = shapedAdvance(run(hbCommand("hb-shape", font, textFile, s.script, s.direction)));
        ASSERT_GT(advance, 0);
        run(hbCommand("hb-view", font, textFile, s.script, s.direction) + " --margin=0 -O png -o '" +
            picture.string() + "'");
        test_support::RgbaPicture shot;
        std::string error;
        ASSERT_TRUE(test_support::readRgbaPicture(picture.string(), shot, &error)) << error;
        const Ink expected = inkOf(shot.rgba, shot.width, shot.height, true);

        tt::TextStyle shaped;
        shaped.script = s.script;
        shaped.direction = s.direction;
        int width = 0, ignored = 0;
        const Ink drawn = drawnInk(font, word, shaped, width);
        // SDL_ttf's box also holds the first and last glyphs' overhang: a pixel or two.
        EXPECT_NEAR(width, advance, 3);
        EXPECT_NEAR(drawn.width(), expected.width(), 2);
        EXPECT_LT(profileDistance(drawn, expected), kSamePicture);

        // The same checks on the text drawn without its script, or in the other
        // direction, must fail wherever shaping changes the picture.
        tt::TextStyle off = shaped;
        off.script = "Zzzz";
        off.direction = tt::TextDirection::LeftToRight;
        if (s.shapingShows) {
            EXPECT_GT(profileDistance(drawnInk(font, word, off, ignored), expected), kSamePicture);
        }
        if (s.direction == tt::TextDirection::RightToLeft) {
            tt::TextStyle turned = shaped;
            turned.direction = tt::TextDirection::LeftToRight;
            EXPECT_GT(profileDistance(drawnInk(font, word, turned, ignored), expected), kSamePicture);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, TextShaping, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

using test_paths::kPack;
using test_paths::kPlayer;

const tt::JsonValue* findLabel(const tt::JsonValue& node, const std::string& text) {
    const tt::JsonValue* kind = node.get("class");
    const tt::JsonValue* shown = node.get("text");
    if (kind && kind->text == "Label" && shown && shown->text == text) return &node;
    if (const tt::JsonValue* children = node.get("children"))
        for (const auto& child : children->items)
            if (const tt::JsonValue* found = findLabel(child, text)) return found;
    return nullptr;
}

// The running game: in each language of a script of its own, the colour scene's
// labels, as the dump gives them, are as wide as HarfBuzz shapes their texts in
// the overlay's label font and script, plus the ring.
struct GameLanguage {
    const char* code;
    const char* script;
    tt::TextDirection direction;
};

class TextShapingInGame : public ::testing::TestWithParam<GameLanguage> {};

TEST_P(TextShapingInGame, ColourLabelsAreAsWideAsShaped) {
    const GameLanguage& l = GetParam();
    const fs::path overlay = fs::path(kPack) / "lang" / l.code;
    const fs::path font = overlay / "fonts" / "Marker Felt.ttf";
    if (kPack.empty() || kPlayer.empty() || !fs::is_regular_file(font)) GTEST_SKIP() << "the pack holds no " << l.code << " label font";
    if (run("hb-shape --version").empty()) GTEST_SKIP() << "hb-shape is not installed (libharfbuzz-bin)";
    Scratch scratch;
    // The colours' thumbnails in the scene's strip, and their names in the overlay.
    const std::pair<const char*, const char*> colours[] = {{"lime", "427 256.9"}, {"gray", "352 191.9"},
                                                           {"white", "277 191.9"}, {"aqua", "502 256.9"}};
    std::map<std::string, std::string> names;
    for (const auto& row : tt::tsvRows(test_support::readFileBytes(overlay / "display_names.tsv")))
        if (row.size() == 2) names[row[0]] = row[1];
    std::string script = "wait 3.5\ntap 230.4 347.136\nwait 1\n";
    for (size_t i = 0; i < std::size(colours); ++i)
        script += std::string("tap ") + colours[i].second + "\nwait 0.5\ndump " +
                  scratch.file("d" + std::to_string(i) + ".json").string() + "\n";
    std::ofstream(scratch.file("s.txt")) << script;
    ASSERT_EQ(std::system(("'" + kPlayer + "' --headless --language " + l.code + " --content '" + kPack +
                           "' --script '" + scratch.file("s.txt").string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    for (size_t i = 0; i < std::size(colours); ++i) {
        const std::string text = names[colours[i].first];
        SCOPED_TRACE(std::string(colours[i].first) + " " + text);
        ASSERT_FALSE(text.empty()) << "no name in the overlay";
        std::ofstream(scratch.file("text.txt")) << text;
        const int advance =
            shapedAdvance(run(hbCommand("hb-shape", font, scratch.file("text.txt"), l.script, l.direction)));
        tt::JsonValue dump;
        std::string error;
        ASSERT_TRUE(tt::parseJson(test_support::readFileBytes(scratch.file("d" + std::to_string(i) + ".json")), dump,
                                  error))
            << error;
        const tt::JsonValue* label = findLabel(dump, text);
        ASSERT_NE(label, nullptr) << "no label shows it";
        ASSERT_NE(label->get("script"), nullptr);
        EXPECT_EQ(label->get("script")->text, l.script);
        EXPECT_EQ(label->get("direction")->text, l.direction == tt::TextDirection::RightToLeft ? "rtl" : "ltr");
        ASSERT_NE(label->get("outline"), nullptr);
        const double ring = label->get("outline")->number;
        EXPECT_GE(ring, 3);
        EXPECT_NEAR(label->get("bbox")->get("w")->number, advance + 2 * ring, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextShapingInGame,
                         ::testing::Values(GameLanguage{"hi", "Deva", tt::TextDirection::LeftToRight},
                                           GameLanguage{"bn", "Beng", tt::TextDirection::LeftToRight},
                                           GameLanguage{"ar", "Arab", tt::TextDirection::RightToLeft},
                                           GameLanguage{"zh-Hans", "Hani", tt::TextDirection::LeftToRight}),
                         [](const auto& info) {
                             std::string name = info.param.code;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
