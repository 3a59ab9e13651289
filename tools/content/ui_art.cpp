// The user-interface pictures and sounds, one recipe per constant of ui_assets.h.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "services/ui_assets.h"
#include "tools/content/pack_plan.h"
#include "tt/presentation.h"

namespace pack {

namespace {

const char* kOwn = "made for this pack (see README)";

// A round, raised button: darker rim below, flat face, soft highlight; symbol drawn in 0..100.
Svg roundButton(double size, const std::string& face, const std::string& symbol) {
    Svg svg(size, size);
    // Symbols are drawn in a 100-unit square and scaled with the button, so size 90 gives a scale
    // of 0.9. num keeps two decimals, which is exact for whole sizes.
    const double s = size / 100.0;
    std::string g = "<g transform=\"scale(" + num(s) + ")\">";
    // Rim and face end 2 units inside the square, clear of its edge at any size.
    g += "<circle cx=\"50\" cy=\"53\" r=\"45\" fill=\"" + darker(face, 0.68) + "\"/>";
    // Half of the white stroke lies outside the radius, so the face spans 2.5 to 96.5 from top to
    // bottom. The rim behind it reaches 98, and the 1.5 units left showing make the button look
    // raised.
    g += "<circle cx=\"50\" cy=\"49.5\" r=\"45\" fill=\"" + face + "\" stroke=\"#FFFFFF\" stroke-width=\"4\"/>";
    g += "<ellipse cx=\"50\" cy=\"28\" rx=\"28\" ry=\"12\" fill=\"#FFFFFF\" fill-opacity=\"0.25\"/>";
    g += "<g transform=\"translate(0 -1)\">" + symbol + "</g></g>";
    svg.add(g);
    return svg;
}

std::string strokePath(const std::string& d, const std::string& colour, double width) {
    return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + num(width) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
}

// The outline in the fill's own colour rounds the corners and grows the shape by 2 units on each
// side, which counts when symbols are placed close together.
std::string fillPath(const std::string& d, const std::string& colour) {
    return "<path d=\"" + d + "\" fill=\"" + colour + "\" stroke=\"" + colour +
           "\" stroke-width=\"4\" stroke-linejoin=\"round\"/>";
}

// Takes x 24 to 52, or 54 with its outline, and leaves the right of the button free for the waves
// or the cross, whose lines start at 62.
std::string speaker(const std::string& c) { return fillPath("M24 40 H36 L52 26 V74 L36 60 H24 Z", c); }
// One tooth at the top is turned in steps of 45 degrees about (50, 50). It ends at y 32, past the
// hub's edge at 28, so no gap opens between them.
std::string gear(const std::string& c) {
    std::string teeth;
    for (int i = 0; i < 8; ++i)
        teeth += "<rect x=\"44\" y=\"16\" width=\"12\" height=\"16\" rx=\"3\" fill=\"" + c + "\" transform=\"rotate(" +
                 std::to_string(i * 45) + " 50 50)\"/>";
    // The hole is a disc in the face colour of the settings button and looks cut out on that face
    // alone, so the two colours have to change together.
    return teeth + "<circle cx=\"50\" cy=\"50\" r=\"22\" fill=\"" + c + "\"/><circle cx=\"50\" cy=\"50\" r=\"9\" fill=\"#5C6BC0\"/>";
}
// Tips at r and notches at 0.45 r take turns from the top: star(50, 52, 30) starts at (50, 22),
// and its notches lie 13.5 from the centre.
std::string star(double cx, double cy, double r, const std::string& c) {
    std::string p;
    for (int i = 0; i < 10; ++i) {
        double rr = i % 2 == 0 ? r : r * 0.45;
        double a = (-90 + 36.0 * i) * M_PI / 180.0;
        p += num(cx + rr * std::cos(a)) + "," + num(cy + rr * std::sin(a)) + " ";
    }
    return "<polygon points=\"" + p + "\" fill=\"" + c + "\" stroke=\"" + c + "\" stroke-width=\"3\" stroke-linejoin=\"round\"/>";
}

const std::string kWhite = "#FFFFFF";
// The greyed buttons keep the size and symbol of their coloured partners and change just to these
// two colours, so nothing shifts when a button is disabled.
const std::string kDisabledFace = "#B4B4B4";
const std::string kDisabledSymbol = "#E6E6E6";

// Sky, hills and clouds, drawn calm so that pictures stand out.
Svg backdrop(double w, double h, const std::string& skyTop, const std::string& skyBottom, bool sun) {
    // Paints from back to front: sky, sun, clouds, far hill, near hill. Positions are fractions of
    // w and h, but the sun's radius and the clouds' sizes are fixed units, so another picture size
    // moves them without scaling them.
    Svg svg(w, h);
    svg.add("<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
            skyTop + "\"/><stop offset=\"1\" stop-color=\"" + skyBottom + "\"/></linearGradient></defs>");
    svg.add("<rect width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"url(#sky)\"/>");
    if (sun) svg.add("<circle cx=\"" + num(w * 0.85) + "\" cy=\"" + num(h * 0.17) + "\" r=\"60\" fill=\"#FFE082\"/>");
    auto cloud = [&](double x, double y, double s) {
        svg.add("<g fill=\"#FFFFFF\" fill-opacity=\"0.85\" transform=\"translate(" + num(x) + " " + num(y) + ") scale(" +
                num(s) + ")\"><ellipse cx=\"0\" cy=\"0\" rx=\"60\" ry=\"26\"/><ellipse cx=\"-30\" cy=\"-14\" rx=\"30\" ry=\"24\"/>"
                "<ellipse cx=\"20\" cy=\"-22\" rx=\"34\" ry=\"30\"/></g>");
    };
    cloud(w * 0.2, h * 0.2, 1.0);
    cloud(w * 0.62, h * 0.32, 0.8);
    cloud(w * 0.35, h * 0.46, 0.6);
    // Q bends the first half of the ridge and T goes on with the mirrored control point, so the
    // halves meet without a corner. V and H0 then close the shape along the bottom edge.
    svg.add("<path d=\"M0 " + num(h * 0.80) + " Q" + num(w * 0.25) + " " + num(h * 0.72) + " " + num(w * 0.5) + " " +
            num(h * 0.79) + " T" + num(w) + " " + num(h * 0.77) + " V" + num(h) + " H0 Z\" fill=\"#AEDB8C\"/>");
    svg.add("<path d=\"M0 " + num(h * 0.86) + " Q" + num(w * 0.3) + " " + num(h * 0.81) + " " + num(w * 0.6) + " " +
            num(h * 0.87) + " T" + num(w) + " " + num(h * 0.85) + " V" + num(h) + " H0 Z\" fill=\"#8BC96B\"/>");
    return svg;
}

std::string colourfulWord(const std::string& word, int offset) {
    // Returns tspans for text(), which takes markup. The letters are escaped here, so callers pass
    // the plain word and must not escape it first.
    std::string spans;
    // Letters that join (Arabic) would come apart in spans of their own, and spans are
    // laid out left to right whatever the text's direction: such a text takes one colour.
    for (size_t i = 0, n = 0; i < word.size(); i += n) {
        n = utf8Length(word, i);
        const long c = codePoint(word, i, n);
        if (c >= 0x590 && c <= 0x8FF)
            return "<tspan fill=\"" + paletteColour(offset) + "\">" + escapeXml(word) + "</tspan>";
    }
    // One colour per letter as written: a letter with its marks (or a conjunct) stays whole.
    for (size_t i = 0, n = 0; i < word.size(); i += n) {
        n = clusterLength(word, i);
        if (word[i] == ' ') {
            spans += "&#160;";  // a space between tspans would be collapsed away
            continue;
        }
        // The colour follows the byte position, not the letter count: ASCII letters step through
        // the palette one by one, while three-byte letters at 0, 3 and 6 take every third colour.
        spans += "<tspan fill=\"" + paletteColour(static_cast<int>(i) + offset) + "\">" + escapeXml(word.substr(i, n)) +
                 "</tspan>";
    }
    return spans;
}

// 170 x 72: the popup puts the toggles' centres 0.15 of its height from its top, and the
// placeholder (0.4 H high, in the middle) begins just below them.
// `labelSize`: the name's size, fitted by the caller to the 96 units between
// the icon and the right edge (centred on 112); one size for both switches.
Svg toggle(bool music, bool on, const std::string& label, const std::string& state, double labelSize) {
    const double w = 170, h = 72;
    Svg svg(w, h);
    const std::string face = on ? "#66BB6A" : "#BDBDBD";
    // The dark card lies 3 units lower than the face painted over it, 6 to 70 against 3 to 67, and
    // shows as a raised lower edge.
    svg.add(roundedCard(3, 6, w - 6, h - 8, 22, darker(face, 0.7), "#000", 0));
    svg.add(roundedCard(3, 3, w - 6, h - 8, 22, face, "#FFFFFF", 4));
    std::string icon;
    if (music) {
        icon = "<g transform=\"translate(6 3) scale(0.58)\">" +
               fillPath("M38 70 a10 8 0 1 1 0 -1 V26 L74 18 V62 a10 8 0 1 1 0 -1 V34 L42 41 V70 Z", kWhite) + "</g>";
    } else {
        // The waves appear when the sound is on. The note of the music switch is the same in both
        // states, and the red bar, added after the icon so that it crosses it, marks either switch
        // as off.
        icon = "<g transform=\"translate(4 4) scale(0.58)\">" + speaker(kWhite) +
               (on ? strokePath("M62 38 Q70 50 62 62 M70 30 Q84 50 70 70", kWhite, 6) : "") + "</g>";
    }
    svg.add(icon);
    if (!on) svg.add(strokePath("M16 16 L50 50", "#E53935", 6));
    svg.add(text(112, 31, labelSize, escapeXml(label), kWhite, "middle", kRoundFont, 700));
    // The pill runs from 84 to 140, centred on 112 like both words. The state word keeps size 18
    // and is not fitted, so it has to be short enough for these 56 units.
    svg.add(roundedCard(84, 37, 56, 24, 12, kWhite, "#000", 0));
    svg.add(text(112, 56, 18, escapeXml(state), on ? "#2E7D32" : "#757575", "middle", kRoundFont, 700));
    return svg;
}

}  // namespace

// Looks the file name up in a table that pairs a drawing function with the text for the job's
// `how`. Building the table draws nothing; the one function found is called at the end, while the
// `this` and toggleSize it captured are still valid. The placeholder is handled apart, and a name
// without a recipe throws.
Job Planner::uiImage(const content::RequiredFile& f) const {
    using Maker = std::function<Svg()>;
    // Takes the smaller of the two fitted sizes, so that Sound and Music are equally large even
    // when a language has one much longer word.
    const auto toggleSize = [this] {
        return std::min(fit(phrase("sound", "Sound"), 24, 96), fit(phrase("music", "Music"), 24, 96));
    };
    const std::map<std::string, std::pair<Maker, std::string>> recipes = {
        {ui::kBackground, {[] { return backdrop(tt::kDesignWidth, tt::kDesignHeight, "#9ED8F7", "#FFF8DC", false); }, "sky and hills background"}},
        {ui::kWelcomeBackground,
         {[this] {
              Svg svg = backdrop(tt::kDesignWidth, tt::kDesignHeight, "#7CC8F2", "#FFF1C7", true);
              // The name is a literal and not a phrase, so a language cannot change it. Half of
              // the 10-unit stroke shows outside the letters, since paint-order puts the fill on
              // top.
              svg.add(text(384, 330, 128, colourfulWord("Tumbletot", 0), "#333", "middle", kMarkerFont, 400,
                           "stroke=\"#FFFFFF\" stroke-width=\"10\" paint-order=\"stroke\""));
              const std::string tagline = phrase("welcome.tagline", "learn and play");
              svg.add(text(384, 400, fit(tagline, 40, 700), escapeXml(tagline), "#5D4037", "middle", kRoundFont, 600));
              return svg;
          },
          "welcome background with the name"}},
        {ui::kGameName,
         {[] {
              Svg svg(420, 90);
              svg.add(text(210, 70, 66, colourfulWord("Tumbletot", 2), "#333", "middle", kMarkerFont, 400,
                           "stroke=\"#FFFFFF\" stroke-width=\"7\" paint-order=\"stroke\""));
              return svg;
          },
          "the name Tumbletot in the marker font"}},
        {ui::kMakerLogo,
         {[this] {
              Svg svg(520, 220);
              // An original mark: a round "q" of two rings and a tail, beside the wordmark.
              svg.add("<circle cx=\"100\" cy=\"100\" r=\"62\" fill=\"#26A69A\"/><circle cx=\"100\" cy=\"100\" r=\"30\" fill=\"#FFFFFF\"/>"
                      "<path d=\"M136 140 L170 196\" stroke=\"#FF7043\" stroke-width=\"26\" stroke-linecap=\"round\"/>"
                      "<circle cx=\"100\" cy=\"100\" r=\"12\" fill=\"#FFCA28\"/>");
              // Both lines end clear of the right edge.
              svg.add(text(188, 128, fit("quorvex", 92, 520 - 188 - 16), "quorvex", "#37474F", "start", kRoundFont, 700));
              const std::string tagline = phrase("maker.tagline", "games for little learners");
              // With the anchor at the start, x is the left edge: 520 - 194 - 16 leaves 310 units
              // for the line and 16 free at the right.
              svg.add(text(194, 178, fit(tagline, 30, 520 - 194 - 16), escapeXml(tagline), "#26A69A", "start",
                           kRoundFont, 500));
              return svg;
          },
          "maker's wordmark"}},
        {ui::kLoadingText,
         {[this] {
              Svg svg(300, 70);
              const std::string loading = phrase("loading", "Loading...");
              // fit gets the plain word, because the tags of colourfulWord would be measured as
              // text. 290 of 300 units leaves 5 at each side, of which the outline takes 2.5.
              svg.add(text(150, 52, fit(loading, 48, 290), colourfulWord(loading, 4), "#333", "middle", kRoundFont, 700,
                           "stroke=\"#FFFFFF\" stroke-width=\"5\" paint-order=\"stroke\""));
              return svg;
          },
          "the word Loading"}},
        {ui::kBarBack,
         {[] {
              Svg svg(400, 34);
              // The 3-unit border runs inwards from 1, so its inner edge is at 4 to 396 across and
              // 4 to 30 down. The fill picture has the same size and puts its bar exactly there;
              // change both together.
              svg.add(roundedCard(1, 1, 398, 32, 16, "#FFF8E1", "#8D6E63", 3));
              return svg;
          },
          "loading bar back"}},
        {ui::kBarFill,
         {[] {
              Svg svg(400, 34);
              svg.add("<defs><linearGradient id=\"fill\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#9CCC65\"/>"
                      "<stop offset=\"1\" stop-color=\"#43A047\"/></linearGradient></defs>");
              svg.add(roundedCard(4, 4, 392, 26, 13, "url(#fill)", "#000", 0));
              return svg;
          },
          "loading bar fill"}},
        {ui::kSettingButton, {[] { return roundButton(90, "#5C6BC0", gear(kWhite)); }, "round button with a gear"}},
        {ui::kBack,
         {[] { return roundButton(96, "#FF7043", strokePath("M72 50 H32 M50 30 L30 50 L50 70", kWhite, 10)); },
          "round button with a back arrow"}},
        {ui::kNext, {[] { return roundButton(96, "#42A5F5", fillPath("M40 28 L68 50 L40 72 Z", kWhite)); }, "next"}},
        {ui::kNextDisabled,
         {[] { return roundButton(96, kDisabledFace, fillPath("M40 28 L68 50 L40 72 Z", kDisabledSymbol)); },
          "next, greyed"}},
        {ui::kPrevious, {[] { return roundButton(96, "#42A5F5", fillPath("M60 28 L32 50 L60 72 Z", kWhite)); }, "previous"}},
        {ui::kPreviousDisabled,
         {[] { return roundButton(96, kDisabledFace, fillPath("M60 28 L32 50 L60 72 Z", kDisabledSymbol)); },
          "previous, greyed"}},
        {ui::kSoundOn,
         {[] { return roundButton(90, "#26A69A", speaker(kWhite) + strokePath("M62 38 Q70 50 62 62 M70 30 Q84 50 70 70", kWhite, 6)); },
          "speaker with sound waves"}},
        {ui::kSoundOff,
         {[] { return roundButton(90, "#9E9E9E", speaker(kWhite) + strokePath("M62 40 L80 60 M80 40 L62 60", kWhite, 7)); },
          "speaker crossed out"}},
        {ui::kAutoPlay,
         {[] {
              // The arc goes the long way round, anticlockwise from (72, 34) to (76, 54), and the
              // small triangle at its start forms the arrow head.
              return roundButton(90, "#AB47BC",
                                 strokePath("M72 34 A26 26 0 1 0 76 54", kWhite, 7) + fillPath("M66 24 L80 36 L64 40 Z", kWhite) +
                                     fillPath("M43 38 L62 50 L43 62 Z", kWhite));
          },
          "play inside a circling arrow (slide show)"}},
        {ui::kAutoplayPlay, {[] { return roundButton(120, "#66BB6A", fillPath("M40 28 L72 50 L40 72 Z", kWhite)); }, "play"}},
        {ui::kWelcomePlay,
         {[] { return roundButton(240, "#66BB6A", fillPath("M40 27 L74 50 L40 73 Z", kWhite)); }, "big play button"}},
        {ui::kGoogleButton,
         {[] { return roundButton(72, "#FFA726", text(50, 67, 50, "?", kWhite, "middle", kRoundFont, 700)); }, "help (question mark); 72 wide so that it clears the Facebook button 0.1 W away"}},
        {ui::kFacebookButton,
         {[] { return roundButton(72, "#3B5998", text(52, 70, 56, "f", kWhite, "middle", kRoundFont, 700)); }, "letter f"}},
        {ui::kFacebook,
         {[] { return roundButton(110, "#3B5998", text(52, 70, 56, "f", kWhite, "middle", kRoundFont, 700)); }, "letter f"}},
        {ui::kFacebookDisabled,
         {[] { return roundButton(110, kDisabledFace, text(52, 70, 56, "f", kDisabledSymbol, "middle", kRoundFont, 700)); },
          "letter f, greyed"}},
        {ui::kRateUs, {[] { return roundButton(110, "#FFCA28", star(50, 52, 30, kWhite)); }, "star"}},
        {ui::kCloseButton,
         {[] { return roundButton(80, "#E53935", strokePath("M34 34 L66 66 M66 34 L34 66", kWhite, 11)); }, "cross"}},
        {ui::kOtherGames,
         {[] {
              std::string tiles;
              const char* colours[] = {"#FFCA28", "#66BB6A", "#42A5F5", "#EF5350"};
              // i % 2 is the column and i / 2 the row. Tiles of 20 at 28 and 52 leave a gap of 4
              // and span 28 to 72, centred on 50.
              for (int i = 0; i < 4; ++i)
                  tiles += "<rect x=\"" + num(28 + (i % 2) * 24) + "\" y=\"" + num(28 + (i / 2) * 24) +
                           "\" width=\"20\" height=\"20\" rx=\"5\" fill=\"" + colours[i] + "\"/>";
              return roundButton(100, "#7E57C2", tiles);
          },
          "four coloured tiles (more games)"}},
        {ui::kPopupBackground,
         {[this] {
              // The placeholder covers x 100..500, y 145..555 of the panel; the toggles sit
              // above it beside the title, the round buttons below it.
              Svg svg(600, 700);
              svg.add(roundedCard(6, 14, 588, 680, 48, "#C77A3A", "#000", 0));
              svg.add(roundedCard(6, 6, 588, 680, 48, "#FFF6E0", "#F08A24", 10));
              // Runs from 88 to 512 across and 133 to 567 down, 12 units beyond the placeholder on
              // each side; the 4-unit border leaves 8 of cream between them.
              svg.add(roundedCard(88, 133, 424, 434, 30, "#FFF6E0", "#F5C98E", 4));
              // Centred on 300 and at most 176 wide, the title stays within 212 to 388, 7 units
              // clear of each toggle.
              const std::string title = phrase("settings", "Settings");
              // Between the two toggles (x 35..205 and 395..565 of the panel), not under them.
              svg.add(text(300, 118, fit(title, 40, 176), escapeXml(title), "#D35400", "middle", kRoundFont, 700));
              return svg;
          },
          "settings panel, framed where the placeholder goes"}},
        {ui::kEffectsOn, {[this, toggleSize] { return toggle(false, true, phrase("sound", "Sound"), phrase("on", "ON"),
                                  toggleSize()); },
                          "sound toggle, on"}},
        {ui::kEffectsOff, {[this, toggleSize] { return toggle(false, false, phrase("sound", "Sound"), phrase("off", "OFF"),
                                  toggleSize()); },
                           "sound toggle, off"}},
        {ui::kMusicOn, {[this, toggleSize] { return toggle(true, true, phrase("music", "Music"), phrase("on", "ON"),
                                  toggleSize()); },
                        "music toggle, on"}},
        {ui::kMusicOff, {[this, toggleSize] { return toggle(true, false, phrase("music", "Music"), phrase("off", "OFF"),
                                  toggleSize()); },
                         "music toggle, off"}},
        {ui::kQuizBackground1,
         {[] {
              // 680 high: the top row of choices (0.65 H) stays well inside the board.
              Svg svg(560, 680);
              svg.add(roundedCard(4, 12, 552, 664, 60, "#E0A35A", "#000", 0));
              svg.add(roundedCard(4, 4, 552, 664, 60, "#FFF3D6", "#FFB74D", 8));
              // The dots lie 56 units in from the board's edges: 60 - 4 at the left and top, 556 -
              // 500 at the right and 668 - 612 at the bottom. The second board repeats this
              // geometry in blue.
              for (auto [x, y] : {std::pair{60, 60}, {500, 60}, {60, 612}, {500, 612}})
                  svg.add("<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"14\" fill=\"#FFCC80\"/>");
              return svg;
          },
          "die-face board (letters and colours)"}},
        {ui::kQuizBackground2,
         {[] {
              Svg svg(560, 680);
              svg.add(roundedCard(4, 12, 552, 664, 60, "#7FA8D6", "#000", 0));
              svg.add(roundedCard(4, 4, 552, 664, 60, "#E3F1FF", "#64B5F6", 8));
              for (auto [x, y] : {std::pair{60, 60}, {500, 60}, {60, 612}, {500, 612}})
                  svg.add("<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"14\" fill=\"#90CAF9\"/>");
              return svg;
          },
          "die-face board (numbers)"}},
    };
    // Kept out of the table because it names Twemoji as source and licence, where the pictures of
    // the table share one pair. It must come before the lookup, which would throw for this name.
    if (f.file == ui::kPlaceholder) {
        // A card of the game's activities, on the popup's own cream so that the JPEG's
        // square edges vanish into the panel's frame.
        Svg svg(400, 410);
        svg.add(roundedCard(0, 0, 400, 410, 0, "#FFF6E0", "#000", 0));
        svg.add(roundedCard(14, 14, 372, 382, 26, "#FFFFFF", "#4FC3F7", 5));
        const std::string title = phrase("playandlearn", "Play and learn");
        svg.add(text(200, 70, fit(title, 40, 352), colourfulWord(title, 1), "#333", "middle", kRoundFont, 700));
        // One of `code` and `word` is empty in each row, and `code` decides between an emoji and
        // coloured letters.
        struct Tile {
            const char* code;  // Twemoji, or "" for a word
            const char* word;
            const char* theme;  // the home icon whose label names the tile
            const char* english;
        };
        const Tile tiles[] = {{"", "ABC", "alphabet", "Letters"},      {"", "123", "numbers", "Numbers"},
                              {"1f3a8", "", "colours", "Colours"},     {"1f981", "", "animals", "Animals"},
                              {"1f697", "", "vehicles", "Vehicles"},   {"1f34e", "", "fruits", "Fruits"}};
        for (int i = 0; i < 6; ++i) {
            // Columns start at x 34, 148 and 262, rows at y 96 and 242. Tiles of 104 by 132 leave
            // gaps of 10 and 14, and the last column ends at 366, 20 short of the white card's
            // edge.
            const double x = 34 + (i % 3) * 114, y = 96 + (i / 3) * 146;
            // Steps of 3 give six different backgrounds from the eight pastels (0, 3, 6, 1, 4, 7).
            // The twelve bright colours repeat after four steps, so the fifth border matches the
            // first.
            svg.add(roundedCard(x, y, 104, 132, 18, pastelColour(i * 3), paletteColour(i * 3), 3));
            if (tiles[i].code[0]) {
                Art a;
                a.kind = Art::Kind::Emoji;
                a.name = tiles[i].code;
                svg.add(art_.place(a, x + 17, y + 12, 70));
            } else {
                svg.add(text(x + 52, y + 66, 36, colourfulWord(tiles[i].word, i * 2), "#333", "middle", kRoundFont, 700));
            }
            // A language names the tiles as its home icons do.
            const ThemeLook* look = data_.hasLanguage() ? data_.look(tiles[i].theme) : nullptr;
            // If the language has no look for this theme, the English word stands in and the tile
            // still gets a label.
            const std::string label = look ? look->label : tiles[i].english;
            svg.add(text(x + 52, y + 116, fit(label, 20, 94), escapeXml(label), "#4A4A4A", "middle", kRoundFont,
                         700));
        }
        // The emoji codes are listed here by hand, so a change to the tiles above needs the same
        // change in this text.
        return image(f, svg, "Twemoji 1f3a8, 1f981, 1f697, 1f34e (@twemoji/svg)", "CC-BY-4.0 (Twemoji graphics)",
                     "card of the game's activities");
    }
    auto it = recipes.find(f.file);
    if (it == recipes.end()) throw std::runtime_error("no recipe for the user-interface image " + f.file);
    return image(f, it->second.first(), "drawn by tumbletot-content", kOwn, it->second.second);
}

// Chooses by file name: spoken files go to speech, tunes to music, and the two clicks are made
// here. A name that matches none of them throws.
Job Planner::uiSound(const content::RequiredFile& f) const {
    if (f.file == ui::kPraise) {
        // Two phrases are joined by a space, so a language can word each by itself. The same
        // string is spoken and quoted in the job's `how`, which keeps the two alike.
        const std::string said = phrase("praise", "Well done!") + " " + phrase("praise.found", "You found it!");
        return speech(f, said, 125, 60, "praise \"" + said + "\"");
    }
    if (f.file == ui::kTryAgain) {
        const std::string said = phrase("tryagain.oops", "Oops!") + " " + phrase("tryagain", "Try again.");
        return speech(f, said, 120, 50, "gentle \"" + said + "\"");
    }
    if (f.file == ui::kWelcomeMusic) return music(f, "welcome");
    if (f.file == ui::kWinMusic) return music(f, "win");
    if (f.file == ui::kLoseMusic) return music(f, "lose");
    if (f.file == ui::kClick || f.file == ui::kLevelClick) {
        const bool bright = f.file == ui::kLevelClick;
        Job job;
        job.required = f;
        job.relativePath = f.folder + "/" + f.file;
        // With -n sox reads no input and makes the tone itself: 0.09 s sweeping from 880 to 1760
        // Hz, or 0.05 s at a steady 1300 Hz. The fade's stop time repeats the synth length and has
        // to change with it. Fading both ends avoids a crackle where the wave starts and stops,
        // and pad adds 0.05 s of silence at the end.
        job.steps.push_back({"sox", "-R", "-n", "-r", "22050", "-c", "1", "-b", "16", "click.wav", "synth",
                             bright ? "0.09" : "0.05", "sine", bright ? "880:1760" : "1300", "fade", "q", "0.003",
                             bright ? "0.09" : "0.05", bright ? "0.06" : "0.04", "gain", "-6", "pad", "0", "0.05"});
        // Reads the click.wav of the step before, so the order is fixed. The file written here has
        // to be the one named in job.result.
        job.steps.push_back({"lame", "--quiet", "-m", "m", "-b", "64", "click.wav", "click.mp3"});
        job.result = "click.mp3";
        job.source = "synthesised for this pack";
        job.licence = kOwn;
        job.how = std::string(bright ? "rising two-octave blip" : "short soft tick") + " made with sox, MP3 with lame";
        return job;
    }
    throw std::runtime_error("no recipe for the user-interface sound " + f.file);
}

}  // namespace pack
