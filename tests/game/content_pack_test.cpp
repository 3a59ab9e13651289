// The built content pack looked at mechanically: text inside its pictures' edges,
// what the voices say, the sizes the scenes' layout arithmetic depends on, and
// the voices' loudness and lead-in. Skipped when the build made no pack.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/content_manifest.h"
#include "catalogue/theme_catalogue.h"
#include "catalogue/thumbnail_layout.h"
#include "sdl/software_render_device.h"
#include "services/colour_label.h"
#include "services/language.h"
#include "services/ui_assets.h"
#include "tools/content/builtin_steps.h"
#include "tt/renderer.h"
#include "support/file_text.h"
#include "support/picture_file.h"
#include "tt/tsv.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

const std::string kPack = test_paths::kPack;
const std::string kSources = test_paths::kContentSources;

constexpr float kW = 768, kH = 1024;

using Picture = test_support::RgbaPicture;

// file -> its manifest row's columns, for the English pack (the languages' overlays,
// folders under lang/, have their own tests).
std::map<std::string, std::vector<std::string>> manifest() {
    std::map<std::string, std::vector<std::string>> rows;
    for (auto& cols : tt::tsvRows(test_support::readFileBytes(fs::path(kPack) / "MANIFEST.tsv"))) {
        if (cols.size() > 1 && cols[1].rfind("lang/", 0) == 0) continue;
        rows[cols[0]] = cols;
    }
    return rows;
}

// The text a voice file says or asks, from its manifest row ("" when it is no voice).
std::string voiceText(const std::vector<std::string>& row) {
    if (row.size() < 5) return "";
    const std::string& how = row[4];
    for (const char* verb : {"says \"", "asks \"", "praise \"", "gentle \""}) {
        const std::string v = verb;
        if (how.rfind(v, 0) == 0) {
            const size_t end = how.find('"', v.size());
            return end == std::string::npos ? "" : how.substr(v.size(), end - v.size());
        }
    }
    return "";
}

class ContentPack : public ::testing::Test {
protected:
    void SetUp() override {
        if (kPack.empty() || !fs::exists(fs::path(kPack) / "MANIFEST.tsv"))
            GTEST_SKIP() << "no content pack built (TUMBLETOT_CONTENT=OFF)";
        for (const auto& f : content::requiredContent()) files_[f.file] = f;
    }
    fs::path pathOf(const std::string& file) const { return fs::path(kPack) / files_.at(file).folder / file; }
    Picture picture(const std::string& file) const {
        Picture p;
        std::string error;
        EXPECT_TRUE(test_support::readRgbaPicture(pathOf(file).string(), p, &error)) << error;
        return p;
    }
    std::map<std::string, content::RequiredFile> files_;
};

// Text or art running past a picture's edge is cut off where the picture ends: every
// picture but the full-bleed ones keeps its outermost rows and columns clear.
TEST_F(ContentPack, PicturesKeepAClearEdge) {
    const std::map<std::string, int> wider = {
        {ui::kMakerLogo, 4}, {ui::kGameName, 3}, {ui::kLoadingText, 3}};  // wordmarks: a margin of their own
    const std::vector<std::string> fullBleed = {ui::kBackground, ui::kWelcomeBackground, ui::kBarBack,
                                                ui::kBarFill};
    int checked = 0;
    for (const auto& [file, f] : files_) {
        if (f.kind != content::Kind::Image || fs::path(file).extension() != ".png") continue;
        if (std::find(fullBleed.begin(), fullBleed.end(), file) != fullBleed.end()) continue;
        SCOPED_TRACE(file);
        const Picture p = picture(file);
        if (p.width == 0) continue;
        const int margin = wider.count(file) ? wider.at(file) : 1;
        int opaque = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const bool edge = x < margin || y < margin || x >= p.width - margin || y >= p.height - margin;
                if (edge && p.at(x, y).a > 24 && opaque++ == 0) firstX = x, firstY = y;
            }
        EXPECT_EQ(opaque, 0) << opaque << " visible pixels within " << margin << " px of the edge of " << p.width
                             << "x" << p.height << ", first at (" << firstX << ", " << firstY << ")";
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

// A noun in the plural takes "are" ("Where are the teeth?"), any other "is".
bool plural(const std::string& noun) {
    static const std::vector<std::string> irregular = {"teeth", "feet", "mice", "children", "geese"};
    if (std::find(irregular.begin(), irregular.end(), noun) != irregular.end()) return true;
    auto ends = [&](const char* s) {
        const std::string e = s;
        return noun.size() > e.size() && noun.compare(noun.size() - e.size(), e.size(), e) == 0;
    };
    return ends("s") && !ends("ss") && !ends("us") && !ends("os");  // bus, lotus, rhinoceros
}

TEST(NumberAgreement, PluralsAreTold) {
    const struct {
        const char* noun;
        bool plural;
    } cases[] = {{"teeth", true}, {"grapes", true}, {"lips", true}, {"fingers", true},
                 {"bus", false},  {"lotus", false}, {"rhinoceros", false}, {"grass", false}, {"ear", false}};
    for (const auto& c : cases) EXPECT_EQ(plural(c.noun), c.plural) << c.noun;
}

TEST_F(ContentPack, QuestionsAgreeInNumberAndArticles) {
    int questions = 0;
    for (const auto& [file, row] : manifest()) {
        const std::string said = voiceText(row);
        if (said.rfind("Where ", 0) != 0) continue;
        SCOPED_TRACE(file + ": " + said);
        ++questions;
        std::istringstream words(said);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        ASSERT_GE(w.size(), 3u);
        std::string last = w.back();
        last.erase(std::remove_if(last.begin(), last.end(), [](char c) { return c == '?'; }), last.end());
        std::string noun = last;
        for (auto& c : noun) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(w[1], plural(noun) ? "are" : "is");
        EXPECT_EQ(said.back(), '?');
    }
    EXPECT_GT(questions, 150);
}

// "a" before a vowel or "an" before a consonant reads wrong aloud and on the cards.
TEST_F(ContentPack, ArticlesFitTheirNextWord) {
    std::vector<std::string> texts;
    for (const auto& [file, row] : manifest()) texts.push_back(voiceText(row));
    std::istringstream facts(test_support::readFileBytes(fs::path(kSources) / "facts.tsv"));
    for (std::string line; std::getline(facts, line);)
        if (!line.empty() && line[0] != '#') texts.push_back(line);
    ASSERT_GT(texts.size(), 400u);
    for (const std::string& text : texts) {
        std::istringstream in(text);
        std::string previous, word;
        while (in >> word) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
            const bool vowel = std::string("aeio").find(c) != std::string::npos;
            // "A is for apple" names the letter.
            const bool letterName = previous == "A" && word == "is";
            if ((previous == "a" || previous == "A") && !letterName) {
                EXPECT_FALSE(vowel) << "\"a " << word << "\" in: " << text;
            }
            if (previous == "an" || previous == "An") {
                EXPECT_TRUE(vowel || c == 'u' || c == 'h') << "\"an " << word << "\" in: " << text;
            }
            previous = word;
        }
    }
}

TEST_F(ContentPack, VoicesSayWhatTheManifestSays) {
    const auto rows = manifest();
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"select_teeth.mp3", "Where are the teeth?"},   {"select_grapes.mp3", "Where are the grapes?"},
        {"select_fingers.mp3", "Where are the fingers?"}, {"select_lips.mp3", "Where are the lips?"},
        {"select_ear.mp3", "Where is the ear?"},         {"select_red.mp3", "Where is red?"},
        {"select_a.mp3", "Where is the letter A?"},      {"select_pomo.mp3", "Where is the pome?"},
        {"a.mp3", "A is for apple"},                     {"x.mp3", "X is for xylophone"},
        {"rabit.mp3", "rabbit"},                         {"nova.mp3", "navy"},
        {"jan.mp3", "January"},                          {"pome.mp3", "pome"},
        {"good_1.mp3", "Well done! You found it!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto it = rows.find(c.file);
        ASSERT_NE(it, rows.end());
        EXPECT_EQ(voiceText(it->second), c.said);
        EXPECT_NE(it->second[2].find("festival"), std::string::npos) << it->second[2];
    }
    // Every letter says its card's example word, which starts with the letter.
    for (int n = 1; n <= 26; ++n) {
        const std::string letter = catalogue::theme(1).nameOf(n);
        auto it = rows.find(letter + ".mp3");
        ASSERT_NE(it, rows.end()) << letter;
        const std::string said = voiceText(it->second);
        const std::string start = std::string(1, static_cast<char>(std::toupper(letter[0]))) + " is for " + letter[0];
        EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    }
}

// The strips place every row from the first thumbnail's size: with the pack's sizes the
// rows must sit inside the strip and look centred in it.
TEST_F(ContentPack, StripsAreCentredByTheirThumbnailSizes) {
    for (int themeNumber : {1, 2, 9, 10}) {
        const catalogue::Theme& theme = catalogue::theme(themeNumber);
        SCOPED_TRACE(theme.key);
        const int count = static_cast<int>(theme.names.size());
        const Picture first = picture(theme.thumbnailOf(1));
        ASSERT_GT(first.width, 0);
        for (int n = 2; n <= count; ++n) {
            const Picture p = picture(theme.thumbnailOf(n));
            EXPECT_EQ(p.width, first.width) << theme.thumbnailOf(n);
            EXPECT_EQ(p.height, first.height) << theme.thumbnailOf(n);
        }
        const auto centres = catalogue::thumbnailCentres(theme.strip, tt::Size(first.width, first.height), count);
        float left = kW, right = 0, bottom = kH, top = 0;
        for (const auto& c : centres) {
            left = std::min(left, c.x - first.width / 2.0f);
            right = std::max(right, c.x + first.width / 2.0f);
            bottom = std::min(bottom, c.y - first.height / 2.0f);
            top = std::max(top, c.y + first.height / 2.0f);
        }
        const float stripHeight = 0.2f * kH;
        EXPECT_GE(left, 0);
        EXPECT_LE(right, kW);
        EXPECT_GE(bottom, 0);
        EXPECT_LE(top, stripHeight);
        // Centred within a fifth of a thumbnail, across and up.
        EXPECT_NEAR(left, kW - right, first.width * 0.2f) << left << ".." << right;
        EXPECT_NEAR(bottom, stripHeight - top, first.height * 0.2f) << bottom << ".." << top;
    }
}

struct Box {
    float x0, y0, x1, y1;  // design units, origin lower left
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};
Box around(float cx, float cy, float w, float h) { return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}; }

// The popup's layout: the toggles at 0.85 and the round buttons at 0.12 of the panel,
// the placeholder 0.4 H high in the middle of the window.
TEST_F(ContentPack, SettingsPopupPartsFitTogether) {
    const Picture panel = picture(ui::kPopupBackground);
    ASSERT_GT(panel.width, 0);
    const float px = kW / 2 - panel.width / 2.0f, py = kH / 2 - panel.height / 2.0f;  // the panel's lower left
    const Box panelBox{px, py, px + panel.width, py + panel.height};
    const Picture holder = picture(ui::kPlaceholder);
    ASSERT_GT(holder.height, 0);
    const float scale = 0.4f * kH / holder.height;
    const Box holderBox = around(kW / 2, kH / 2, holder.width * scale, holder.height * scale);
    EXPECT_TRUE(holderBox.inside(panelBox));
    struct Part {
        const char* file;
        float fx, fy;
    };
    const Part parts[] = {{ui::kEffectsOn, 0.2f, 0.85f}, {ui::kEffectsOff, 0.2f, 0.85f},
                          {ui::kMusicOn, 0.8f, 0.85f},   {ui::kMusicOff, 0.8f, 0.85f},
                          {ui::kRateUs, 0.5f, 0.12f},    {ui::kFacebook, 0.2f, 0.12f},
                          {ui::kGoogleButton, 0.8f, 0.12f}};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.file);
        const Picture p = picture(part.file);
        const Box box = around(px + part.fx * panel.width, py + part.fy * panel.height, p.width, p.height);
        EXPECT_FALSE(box.overlaps(holderBox));
        EXPECT_TRUE(box.inside(panelBox));
    }
}

// WCAG's relative luminance of an sRGB colour, and the contrast ratio of two.
double luminance(int r, int g, int b) {
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// A colour's name drawn as the scenes draw it: the label font through the game's
// SDL render device, shaped in its language's script, ringed as the colour scenes
// ring it (services/colour_label.h), centred at (0.5 W, 0.81 H) on "BG.png". The
// same text with a white fill and a black ring, drawn on black, tells the solid
// strokes from what surrounds them.
struct LabelShot {
    std::vector<std::uint8_t> frame, mask;
    int w = 0, h = 0;
    bool solid(int x, int y) const { return mask[(static_cast<size_t>(y) * w + x) * 4] >= 250; }
    double luminanceAt(int x, int y) const {
        const std::uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
        return luminance(p[0], p[1], p[2]);
    }
};

tt::TextStyle ringed(const tt::TextStyle& shaping, float size, tt::Color4B fill, tt::Color4B rim) {
    tt::TextStyle style = shaping;
    style.outline = services::colourLabelOutline(size);
    style.outlineColor = rim;
    style.fill = fill;
    return style;
}

void drawQuad(tt_sdl::SoftwareRenderDevice& device, const tt::Texture* texture, float x0, float y0, float x1,
              float y1) {
    const tt::Color4B white(255, 255, 255, 255);
    const tt::Vertex v[4] = {{x0, y0, 0, 0, white}, {x1, y0, 1, 0, white}, {x1, y1, 1, 1, white}, {x0, y1, 0, 1, white}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    device.drawTriangles(texture, v, 4, indices, 6);
}

LabelShot shootLabel(const std::string& font, const tt::TextStyle& shaping, const std::string& background,
                     const std::string& text, float size, catalogue::Rgb colour, bool withText = true) {
    tt_sdl::SoftwareRenderDevice device(static_cast<int>(kW), static_cast<int>(kH));
    LabelShot shot;
    const tt::Color4B fill(static_cast<std::uint8_t>(colour.red), static_cast<std::uint8_t>(colour.green),
                           static_cast<std::uint8_t>(colour.blue), 255);
    auto label = device.renderText(font, size, text, 0, ringed(shaping, size, fill, services::kColourLabelRim));
    auto strokes = device.renderText(font, size, text, 0,
                                     ringed(shaping, size, tt::Color4B(255, 255, 255, 255), tt::Color4B(0, 0, 0, 255)));
    auto sky = device.loadImage(background);
    EXPECT_NE(label, nullptr) << font;
    EXPECT_NE(sky, nullptr) << background;
    if (!label || !strokes || !sky) return shot;
    const float x0 = kW / 2 - label->width() / 2.0f, y0 = 0.19f * kH - label->height() / 2.0f;
    const float x1 = x0 + label->width(), y1 = y0 + label->height();
    std::string error;
    device.beginFrame(tt::Color4B(0, 0, 0, 255));
    drawQuad(device, strokes.get(), x0, y0, x1, y1);
    device.endFrame();
    EXPECT_TRUE(device.readPixels(shot.mask, shot.w, shot.h, error)) << error;
    device.beginFrame(tt::Color4B(0, 0, 0, 255));
    drawQuad(device, sky.get(), 0, 0, kW, kH);
    if (withText) drawQuad(device, label.get(), x0, y0, x1, y1);
    device.endFrame();
    EXPECT_TRUE(device.readPixels(shot.frame, shot.w, shot.h, error)) << error;
    return shot;
}

// The median luminance of the pixels within `reach` of the solid strokes, outside
// them, in `frame` (the label on the sky, or the sky alone).
double aroundStrokes(const LabelShot& strokes, const LabelShot& frame, int reach) {
    std::vector<double> around;
    for (int y = reach; y < strokes.h - reach; ++y)
        for (int x = reach; x < strokes.w - reach; ++x) {
            if (strokes.solid(x, y)) continue;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) near = strokes.solid(x + dx, y + dy);
            if (near) around.push_back(frame.luminanceAt(x, y));
        }
    if (around.empty()) return -1;
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    return around[around.size() / 2];
}

// The colour labels of one language as the scenes draw them: its label font, the
// script and direction of its overlay, and the colours' names in catalogue order.
struct LabelLanguage {
    std::string code, font;
    tt::TextStyle shaping;
    std::vector<std::string> names;
};

std::map<std::string, std::string> keyedRows(const fs::path& file) {
    std::map<std::string, std::string> rows;
    std::istringstream table(test_support::readFileBytes(file));
    std::string line;
    while (std::getline(table, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && line[0] != '#') rows[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return rows;
}

std::vector<LabelLanguage> labelLanguages(const fs::path& englishFont) {
    std::vector<LabelLanguage> out;
    out.push_back(LabelLanguage{"en", englishFont.string(), tt::TextStyle(), catalogue::theme(3).names});
    for (const auto& entry : fs::directory_iterator(fs::path(kPack) / "lang")) {
        LabelLanguage l;
        l.code = entry.path().filename().string();
        const fs::path own = entry.path() / "fonts" / catalogue::kFont;
        l.font = fs::exists(own) ? own.string() : englishFont.string();
        auto settings = keyedRows(entry.path() / language::kTextSettingsFile);
        l.shaping.script = settings["script"];
        l.shaping.direction =
            settings["direction"] == "rtl" ? tt::TextDirection::RightToLeft : tt::TextDirection::LeftToRight;
        auto table = keyedRows(entry.path() / language::kDisplayNamesFile);
        for (const auto& name : catalogue::theme(3).names) {
            EXPECT_TRUE(table.count(name)) << l.code << " has no name for " << name;
            l.names.push_back(table.count(name) ? table[name] : name);
        }
        out.push_back(std::move(l));
    }
    return out;
}

// The colour names are drawn in their own colour on the sky (the learning scene at
// size 80, the slide show at 45). Every colour too light for the sky there must be
// ringed by something dark, in every language and script alike. Contrast 3 is the
// usual floor for large text; white on this sky is about 1.3.
TEST_F(ContentPack, LightColourNamesAreRingedDarkOnTheSkyInEveryLanguage) {
    const std::string background = pathOf(ui::kBackground).string();
    const auto& colours = catalogue::colourTable();
    const auto& keys = catalogue::theme(3).names;
    const auto languages = labelLanguages(pathOf(catalogue::kFont));
    EXPECT_GE(languages.size(), 7u);
    for (const auto& l : languages) {
        std::vector<std::string> light;
        for (float size : {80.0f, 45.0f}) {
            for (size_t i = 0; i < l.names.size(); ++i) {
                const std::string text = language::upperCase(l.names[i]);
                SCOPED_TRACE(l.code + " " + text + " at size " + std::to_string(static_cast<int>(size)));
                const LabelShot onSky = shootLabel(l.font, l.shaping, background, text, size, colours[i]);
                const LabelShot skyOnly = shootLabel(l.font, l.shaping, background, text, size, colours[i], false);
                if (onSky.w == 0 || skyOnly.w == 0) continue;
                const double own = luminance(colours[i].red, colours[i].green, colours[i].blue);
                const double sky = aroundStrokes(onSky, skyOnly, 3);
                ASSERT_GE(sky, 0) << "no solid strokes drawn";
                if (contrast(own, sky) >= 3) continue;
                if (size == 80.0f) light.push_back(keys[i]);
                const double rim = aroundStrokes(onSky, onSky, 2);
                EXPECT_GE(contrast(own, rim), 3.0) << "around its strokes luminance " << rim << ", the colour's "
                                                   << own << ", the sky's " << sky;
                EXPECT_LT(rim, own) << "the ring must be darker than the colour";
            }
        }
        for (const char* expected : {"white", "silver", "yellow", "aqua"})
            EXPECT_NE(std::find(light.begin(), light.end(), expected), light.end())
                << l.code << ": " << expected << " is too light for the sky and must be among the ringed ones";
    }
}

// The pixels drawn solid white (the inside of the strokes) when `text` is drawn with
// a white fill on black, with a black ring as the colour labels are drawn or without.
int solidPixels(tt_sdl::SoftwareRenderDevice& device, const std::string& font, const std::string& text, bool ring) {
    const tt::TextStyle style =
        ring ? ringed(tt::TextStyle(), 80, tt::Color4B(255, 255, 255, 255), tt::Color4B(0, 0, 0, 255)) : tt::TextStyle();
    auto label = device.renderText(font, 80, text, 0, style);
    if (!label) return -1;
    const float w = static_cast<float>(label->width()), h = static_cast<float>(label->height());
    device.beginFrame(tt::Color4B(0, 0, 0, 255));
    drawQuad(device, label.get(), 0, 0, w, h);
    device.endFrame();
    std::vector<std::uint8_t> rgba;
    int fw = 0, fh = 0;
    std::string error;
    if (!device.readPixels(rgba, fw, fh, error)) return -1;
    int solid = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) solid += rgba[i] >= 250;
    return solid;
}

// Every ring lies under every letter: a ringed word shows as much of its letters'
// insides as the same word drawn plain, however close the letters sit (kerning
// pulls some together; a ring drawn with its glyph would cover the one before).
TEST_F(ContentPack, OutlinesNeverCutIntoTheLetterBeside) {
    const std::string font = pathOf(catalogue::kFont).string();
    tt_sdl::SoftwareRenderDevice device(static_cast<int>(kW), 200);
    std::vector<std::string> words = catalogue::theme(3).names;
    words.insert(words.end(), {"Hellgrün", "Türkis", "Weiß", "violet foncé", "verde-azulado", "AVATAR", "WAVY"});
    for (const auto& word : words) {
        const int plain = solidPixels(device, font, word, false), ringedWord = solidPixels(device, font, word, true);
        ASSERT_GT(plain, 0) << word;
        // The fill's soft edge is blended onto the ring in whole steps, so about one
        // edge pixel in a hundred rounds below solid; a ring over a letter's edge
        // takes its whole width of that edge.
        EXPECT_NEAR(ringedWord, plain, 0.02 * plain) << word;
    }
}

// The ring widens the labels: every colour's name as the scenes show it, in every
// language, must still fit the screen. The learning scene shows the names as
// stored at size 80 across the width (the first, before any change, in capitals);
// the slide show capitalises them at size 45 along the height.
TEST_F(ContentPack, OutlinedColourNamesFitTheScreen) {
    tt_sdl::SoftwareRenderDevice device(16, 16);
    int checked = 0;
    for (const auto& l : labelLanguages(pathOf(catalogue::kFont))) {
        for (size_t i = 0; i < l.names.size(); ++i) {
            struct Shown {
                std::string text;
                float size, room;
            };
            std::vector<Shown> shown = {{l.names[i], 80, kW}, {language::capitalised(l.names[i]), 45, kH}};
            if (i == 0) shown.push_back({language::upperCase(l.names[i]), 80, kW});
            for (const Shown& s : shown) {
                auto texture = device.renderText(
                    l.font, s.size, s.text, 0,
                    ringed(l.shaping, s.size, tt::Color4B(255, 255, 255, 255), services::kColourLabelRim));
                ASSERT_NE(texture, nullptr) << l.code << " " << s.text;
                EXPECT_LE(texture->width(), 0.92f * s.room) << l.code << " " << s.text << " at size " << s.size;
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 7 * 33);
}

// Each info picture starts at its top in a 0.2 H band and must scroll to the rest.
TEST_F(ContentPack, InfoPicturesFillTheBandAndScroll) {
    int checked = 0;
    for (const auto& [file, f] : files_) {
        if (f.role != "info picture") continue;
        SCOPED_TRACE(file);
        const Picture p = picture(file);
        EXPECT_EQ(p.width, static_cast<int>(kW));
        EXPECT_GT(p.height, 0.2f * kH + 100);
        ++checked;
    }
    EXPECT_EQ(checked, 24 + 10 + 12 + 18 + 17 + 16 + 14);
}

// The colour quiz's top swatches (0.65 H, 1.5 times the size of its placeholder picture)
// sit inside its board (centred at 0.43 H) with room to spare; the board clears the top bar.
TEST_F(ContentPack, ColourQuizSwatchesSitInsideTheirBoard) {
    const Picture board = picture(ui::kQuizBackground1);
    const Picture placeholder = picture("1.png");
    ASSERT_GT(board.height, 0);
    ASSERT_GT(placeholder.height, 0);
    const Box boardBox = around(kW / 2, 0.43f * kH, board.width, board.height);
    for (float fx : {0.35f, 0.65f}) {
        const Box swatch = around(fx * kW, 0.65f * kH, 1.5f * placeholder.width, 1.5f * placeholder.height);
        EXPECT_GE(boardBox.y1 - swatch.y1, 30) << "room above the top row";
        EXPECT_GE(swatch.x0 - boardBox.x0, 30);
    }
    EXPECT_LE(boardBox.y1, 0.9f * kH) << "under the top bar";
}

// Every voice of every language: a silent lead-in (the mixer may cut the first
// milliseconds) and one loudness for all. The build levels the speech (the 10 ms
// windows within 20 dB of the loudest) to one RMS: within 3 dB across all files
// (unlevelled, the languages' voices spread over 7 dB), and the loudest fifth of
// each file within 6 dB.
TEST_F(ContentPack, VoicesStartSilentlyAndAreEquallyLoud) {
    struct Level {
        double value = 0;
        std::string file;
    };
    struct Range {
        Level low, high;
        int files = 0;
        void add(double v, const std::string& file) {
            ++files;
            if (low.file.empty() || v < low.value) low = {v, file};
            if (high.file.empty() || v > high.value) high = {v, file};
        }
        double spread() const { return high.value - low.value; }
    };
    std::map<std::string, Range> speechOf;  // by language
    Range speech, fifth;
    for (const auto& row : tt::tsvRows(test_support::readFileBytes(fs::path(kPack) / "MANIFEST.tsv"))) {
        if (voiceText(row).empty()) continue;
        const std::string language = row[1].rfind("lang/", 0) == 0 ? row[1].substr(5, row[1].find('/', 5) - 5) : "en";
        const std::string file = row[1] + "/" + row[0];
        SCOPED_TRACE(file);
        pack::Wav wav;
        ASSERT_EQ(pack::decodeMp3((fs::path(kPack) / file).string(), &wav), "");
        const auto& samples = wav.samples;
        const size_t rate = static_cast<size_t>(wav.rate), window = rate / 100;
        ASSERT_GT(samples.size(), rate / 4) << "decodes to a quarter second at least";
        int lead = 0;
        for (size_t i = 0; i < rate * 6 / 100; ++i) lead = std::max(lead, std::abs(static_cast<int>(samples[i])));
        EXPECT_LT(lead, 330) << "the first 60 ms are silent (below -40 dBFS)";
        std::vector<double> power;
        for (size_t i = 0; i + window <= samples.size(); i += window) {
            double sum = 0;
            for (size_t k = i; k < i + window; ++k) sum += static_cast<double>(samples[k]) * samples[k];
            power.push_back(sum / window);
        }
        std::sort(power.rbegin(), power.rend());
        auto db = [](double p) { return 10 * std::log10(p / (32768.0 * 32768.0)); };
        double top = 0;
        const size_t windows = std::max<size_t>(1, power.size() / 5);  // the loudest fifth
        for (size_t i = 0; i < windows; ++i) top += power[i];
        fifth.add(db(top / windows), file);
        double loud = 0;
        size_t counted = 0;
        for (double p : power)
            if (p >= power.front() * 0.01) loud += p, ++counted;
        speech.add(db(loud / counted), file);
        speechOf[language].add(db(loud / counted), file);
    }
    EXPECT_GT(speechOf["en"].files, 350) << "the English voices are in the manifest";
    auto describe = [](const Range& r) {
        return "loudest " + r.high.file + " " + std::to_string(r.high.value) + " dB, quietest " + r.low.file + " " +
               std::to_string(r.low.value) + " dB";
    };
    for (const auto& [language, range] : speechOf) EXPECT_LT(range.spread(), 3.0) << language << ": " << describe(range);
    EXPECT_LT(speech.spread(), 3.0) << "all languages: " << describe(speech);
    EXPECT_LT(fifth.spread(), 6.0) << "loudest fifths: " << describe(fifth);
}

}  // namespace
