/*
 * Builds SVG pictures as strings and answers what a font can draw. The markup helpers return
 * fragments that a caller collects in an Svg, whose str() adds the root element. ArtLibrary turns
 * one Art into a fragment from a picture file, exact geometry or coloured letters, then recolours
 * it and adds its mark. Font questions share one process-wide cache of SDL_ttf fonts behind one
 * mutex. Text is walked with utf8Length, codePoint and clusterLength, where codePoint takes the
 * byte count it is given without a check.
 */
#include "tools/content/svg_art.h"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace pack {

namespace {
// Locked by the functions that use fonts; openFont counts on its caller for it. It is not
// recursive, so code that holds it must not call width, holds or missingGlyphs.
std::mutex gTtfMutex;
std::map<std::pair<std::string, int>, TTF_Font*> gFonts;  // by file and size, guarded by gTtfMutex

// The caller must hold gTtfMutex. The reference stores a newly opened font in the map at once; a
// failed open leaves null there and is tried again next time. The cache owns the fonts, so callers
// must not close them.
TTF_Font* openFont(const std::string& file, int size) {
    TTF_Font*& font = gFonts[{file, size}];
    if (!font) font = TTF_OpenFont(file.c_str(), size);
    return font;
}

// Tells clusterLength what stays with the letter before it. The last two values are the zero-width
// non-joiner and joiner, which have no shape of their own.
bool isMark(long c) {
    return (c >= 0x300 && c <= 0x36F) ||                              // combining accents
           (c >= 0x900 && c <= 0x903) || (c >= 0x93A && c <= 0x94F) ||  // Devanagari signs, virama
           (c >= 0x951 && c <= 0x957) || (c >= 0x962 && c <= 0x963) ||
           (c >= 0x981 && c <= 0x983) || c == 0x9BC || (c >= 0x9BE && c <= 0x9CD) ||  // Bengali signs, virama
           c == 0x9D7 || (c >= 0x9E2 && c <= 0x9E3) || c == 0x200C || c == 0x200D;
}

// Undoes escapeXml, so that glyphs are looked up for the characters drawn. Five named entities are
// decoded; any other ampersand is copied as it stands.
std::string unescapeXml(const std::string& t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '&') {
            out += t[i];
            continue;
        }
        const size_t end = t.find(';', i);
        const std::string entity = end == std::string::npos ? "" : t.substr(i, end - i + 1);
        if (entity == "&amp;") out += '&';
        else if (entity == "&lt;") out += '<';
        else if (entity == "&gt;") out += '>';
        else if (entity == "&quot;") out += '"';
        else if (entity == "&apos;") out += '\'';
        else {
            out += t[i];
            continue;
        }
        i = end;
    }
    return out;
}

}  // namespace

// A sequence cut off by the end of the string or broken inside counts as one byte. The result is
// thus at least 1, which keeps the loops that add it moving forward. `at` must lie inside the
// string.
size_t utf8Length(const std::string& s, size_t at) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (at + n > s.size()) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
    return n;
}

// In क्ष (U+0915, U+094D, U+0937, three bytes each) the virama joins as a mark, and the consonant
// joins because `previous` is then the virama: the length is 9, not 3.
size_t clusterLength(const std::string& s, size_t at) {
    size_t end = at + utf8Length(s, at);
    long previous = codePoint(s, at, end - at);
    while (end < s.size()) {
        const size_t n = utf8Length(s, end);
        const long c = codePoint(s, end, n);
        // A mark joins the letter before it; after a virama the next consonant joins too.
        if (!isMark(c) && previous != 0x94D && previous != 0x9CD) break;
        previous = c;
        end += n;
    }
    return end - at;
}

// Goes through the text elements, opens the fonts that each one's font-family lists and looks up
// its characters; one font that holds a character is enough. It expects attributes in double
// quotes, as text() writes them, and stops at a malformed element with what it has found so far.
std::string missingGlyphs(const std::string& svg, const std::map<std::string, std::string>& familyFiles) {
    std::lock_guard<std::mutex> lock(gTtfMutex);
    if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error("TTF_Init failed");
    std::string missing;
    for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        const size_t close = svg.find("</text>", at);
        const size_t open = svg.find('>', at);
        if (close == std::string::npos || open == std::string::npos || open > close) break;
        const std::string tag = svg.substr(at, open - at);
        std::vector<TTF_Font*> fonts;
        const size_t family = tag.find("font-family=\"");
        if (family != std::string::npos) {
            const size_t from = family + 13, to = tag.find('"', from);
            // The added comma lets the loop treat the last family like the others: "A, B," gives
            // "A" and " B", whose space is then trimmed.
            std::string list = tag.substr(from, to - from) + ",";
            for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
                std::string name = list.substr(start, comma - start);
                while (!name.empty() && name.front() == ' ') name.erase(0, 1);
                auto file = familyFiles.find(name);
                if (file != familyFiles.end())
                    if (TTF_Font* font = openFont(file->second, 24)) fonts.push_back(font);
            }
        }
        if (fonts.empty()) continue;  // not one of the pack's fonts: nothing to hold it to
        std::string content, inner = svg.substr(open + 1, close - open - 1);
        for (size_t i = 0; i < inner.size(); ++i) {
            // Skips inner tags, such as the tspans of coloured letters. An unclosed tag sets i to
            // npos, and the loop must stop before ++i wraps it to 0.
            if (inner[i] == '<') i = inner.find('>', i);
            else content += inner[i];
            if (i == std::string::npos) break;
        }
        content = unescapeXml(content);
        for (size_t i = 0, n = 0; i < content.size(); i += n) {
            n = utf8Length(content, i);
            const long c = codePoint(content, i, n);
            // Spaces and the invisible direction and joining controls are never drawn.
            if (c < 0x21 || (c >= 0x200B && c <= 0x200F) || (c >= 0x2066 && c <= 0x2069)) continue;
            bool held = false;
            for (TTF_Font* font : fonts) held = held || TTF_GlyphIsProvided32(font, static_cast<Uint32>(c));
            if (!held && missing.find(content.substr(i, n)) == std::string::npos) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04lX", c);
                missing += std::string(missing.empty() ? "" : ", ") + code + " (" + content.substr(i, n) + ")";
            }
        }
    }
    return missing;
}

// Opens the font once just to see that it can be opened, because width would otherwise hide a bad
// path behind its estimate.
TextMeasure::TextMeasure(const std::string& fontFile) : fontFile_(fontFile) {
    std::lock_guard<std::mutex> lock(gTtfMutex);
    if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error("TTF_Init failed");
    TTF_Font* probe = TTF_OpenFont(fontFile_.c_str(), 20);
    if (!probe) throw std::runtime_error("cannot open font " + fontFile_);
    TTF_CloseFont(probe);
}

// Empties the whole cache, including fonts opened for other TextMeasure objects. They are reopened
// at their next use, but no TTF_Font pointer may be kept beyond the lock.
TextMeasure::~TextMeasure() {
    std::lock_guard<std::mutex> lock(gTtfMutex);
    for (auto& [size, font] : gFonts) TTF_CloseFont(font);
    gFonts.clear();
}

// Fonts open at whole sizes, so 17.6 is measured at 18. If opening or measuring fails, the width
// is estimated at 0.6 of the size per byte: 5 bytes at size 20 give 60.
double TextMeasure::width(const std::string& s, double size) const {
    std::lock_guard<std::mutex> lock(gTtfMutex);
    TTF_Font* font = openFont(fontFile_, static_cast<int>(std::lround(size)));
    int w = 0, h = 0;
    if (!font || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return s.size() * size * 0.6;
    return w;
}

// An empty string is held, and a font that cannot be opened holds nothing. Spaces and control
// characters are passed over.
bool TextMeasure::holds(const std::string& s) const {
    std::lock_guard<std::mutex> lock(gTtfMutex);
    TTF_Font* font = openFont(fontFile_, 24);
    if (!font) return false;
    for (size_t i = 0, n = 0; i < s.size(); i += n) {
        n = utf8Length(s, i);
        const long c = codePoint(s, i, n);
        if (c > 0x20 && !TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) return false;
    }
    return true;
}

// The two decimals guard the zeros of whole numbers, since stripping ends at the point: "100.00"
// becomes "100." and then "100". A value such as -0.001 ends as "-0" and is turned into "0".
std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Apostrophes stay, so the result suits element text and double-quoted attributes. Escape once: a
// second pass would escape the ampersands of the first.
std::string escapeXml(const std::string& t) {
    std::string out;
    for (char c : t) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Svg::str() const {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width_) + "\" height=\"" +
           num(height_) + "\" viewBox=\"0 0 " + num(width_) + " " + num(height_) + "\">\n" + body_ +
           "</svg>\n";
}

// SVG centres a stroke on the edge, so the rectangle is drawn half a stroke inside and the border
// ends exactly at the given box. With x 6, w 588 and sw 10 the rect runs from 11 to 589 and the
// border from 6 to 594. With sw 0 the stroke colour is ignored.
std::string roundedCard(double x, double y, double w, double h, double r, const std::string& fill,
                        const std::string& stroke, double sw) {
    return "<rect x=\"" + num(x + sw / 2) + "\" y=\"" + num(y + sw / 2) + "\" width=\"" + num(w - sw) +
           "\" height=\"" + num(h - sw) + "\" rx=\"" + num(r) + "\" fill=\"" + fill + "\"" +
           (sw > 0 ? " stroke=\"" + stroke + "\" stroke-width=\"" + num(sw) + "\"" : "") + "/>";
}

// `s` goes in as markup, so that tspans can be passed; plain words must go through escapeXml
// first. y is the baseline.
std::string text(double x, double y, double size, const std::string& s, const std::string& fill,
                 const std::string& anchor, const std::string& family, int weight,
                 const std::string& extra) {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-family=\"" + family +
           "\" font-weight=\"" + std::to_string(weight) + "\" font-size=\"" + num(size) +
           "\" text-anchor=\"" + anchor + "\" fill=\"" + fill + "\"" +
           (extra.empty() ? "" : " " + extra) + ">" + s + "</text>";
}

ArtLibrary::ArtLibrary(const std::string& sourcesDir)
    : emojiDir_(sourcesDir + "/node_modules/@twemoji/svg"), drawnDir_(sourcesDir + "/drawn") {}

namespace {

// Keeps what lies between the first svg tag and the last closing one. The file's own size and
// viewBox are lost, so it has to be drawn in the 36-unit space that place() sets up.
std::string stripOuterSvg(const std::string& svg, const std::string& origin) {
    size_t open = svg.find("<svg");
    size_t bodyStart = open == std::string::npos ? open : svg.find('>', open);
    size_t close = svg.rfind("</svg>");
    if (bodyStart == std::string::npos || close == std::string::npos || close < bodyStart)
        throw std::runtime_error("not an SVG picture: " + origin);
    return svg.substr(bodyStart + 1, close - bodyStart - 1);
}

// Steps past each replacement, so a `to` that contains `from` does not loop. `from` must not be
// empty, as an empty string is found everywhere.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// Needs at least one point, or pop_back has no trailing space to remove.
std::string points(const std::vector<std::pair<double, double>>& p) {
    std::string out;
    for (const auto& [x, y] : p) out += num(x) + "," + num(y) + " ";
    out.pop_back();
    return out;
}

// y grows downwards in SVG, so -90 degrees puts the first corner at the top: regular(3, 18, 21,
// 17, -90) gives (18, 4), (32.72, 29.5) and (3.28, 29.5).
std::vector<std::pair<double, double>> regular(int sides, double cx, double cy, double r,
                                               double startDegrees) {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < sides; ++i) {
        double a = (startDegrees + 360.0 * i / sides) * M_PI / 180.0;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

std::string polygon(const std::vector<std::pair<double, double>>& p, const std::string& fill) {
    return "<polygon points=\"" + points(p) + "\" fill=\"" + fill + "\" stroke=\"" + darker(fill, 0.7) +
           "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>";
}

}  // namespace

std::string shapeInner(const std::string& name) {
    if (name == "circle")
        return "<circle cx=\"18\" cy=\"18\" r=\"15.5\" fill=\"#E53935\" stroke=\"#A62826\" stroke-width=\"1\"/>";
    if (name == "diamond") return polygon({{18, 1.5}, {29, 18}, {18, 34.5}, {7, 18}}, "#29B6F6");
    if (name == "heart")
        return "<path d=\"M18 32.5 C13 28 2 21.5 2 12.5 C2 7 6 3.5 10.5 3.5 C14 3.5 16.5 5.5 18 8.5 "
               "C19.5 5.5 22 3.5 25.5 3.5 C30 3.5 34 7 34 12.5 C34 21.5 23 28 18 32.5 Z\" "
               "fill=\"#EC407A\" stroke=\"#A52D55\" stroke-width=\"1\" stroke-linejoin=\"round\"/>";
    if (name == "hexagon") return polygon(regular(6, 18, 18, 16, 0), "#FFA726");
    if (name == "oval")
        return "<ellipse cx=\"18\" cy=\"18\" rx=\"16\" ry=\"10.5\" fill=\"#AB47BC\" stroke=\"#783183\" "
               "stroke-width=\"1\"/>";
    if (name == "pentagon") return polygon(regular(5, 18, 19.5, 16.5, -90), "#66BB6A");
    if (name == "rectangle")
        return "<rect x=\"2\" y=\"9\" width=\"32\" height=\"18\" fill=\"#42A5F5\" stroke=\"#2E73AB\" "
               "stroke-width=\"1\"/>";
    if (name == "rhombus") {
        // Four equal sides of 20 at 60 degrees: a rhombus that is not a square.
        const double rise = 20 * std::sin(M_PI / 3), run = 20 * std::cos(M_PI / 3);
        // rise is 17.32 and run 10, which puts the corners at x 3, 13, 23 and 33 and y 9.34 and
        // 26.66, centred on 18.
        const double top = 18 - rise / 2, bottom = 18 + rise / 2, left = 18 - (20 + run) / 2;
        return polygon({{left, bottom}, {left + 20, bottom}, {left + 20 + run, top}, {left + run, top}},
                       "#26A69A");
    }
    if (name == "square")
        return "<rect x=\"4\" y=\"4\" width=\"28\" height=\"28\" fill=\"#FFCA28\" stroke=\"#B28D1C\" "
               "stroke-width=\"1\"/>";
    if (name == "star") {
        std::vector<std::pair<double, double>> p;
        // Tips and notches alternate every 36 degrees: the first tip is at (18, 2) and the notches
        // lie 6.49 from the centre.
        for (int i = 0; i < 10; ++i) {
            double r = i % 2 == 0 ? 17 : 17 * 0.382;
            double a = (-90 + 36.0 * i) * M_PI / 180.0;
            p.emplace_back(18 + r * std::cos(a), 19 + r * std::sin(a));
        }
        return polygon(p, "#FDD835");
    }
    if (name == "trapezium") return polygon({{9, 9}, {27, 9}, {34, 27}, {2, 27}}, "#8D6E63");
    if (name == "triangle") return polygon(regular(3, 18, 21, 17, -90), "#7E57C2");
    if (name == "shapes")  // the home icon's mix
        return "<circle cx=\"10\" cy=\"11\" r=\"8\" fill=\"#E53935\"/>" +
               polygon({{26, 2}, {34.5, 17}, {17.5, 17}}, "#FDD835") +
               "<rect x=\"4\" y=\"21\" width=\"12\" height=\"12\" fill=\"#42A5F5\"/>" +
               polygon(regular(5, 26, 27, 7.5, -90), "#66BB6A");
    throw std::runtime_error("no geometry for shape '" + name + "'");
}

std::string ArtLibrary::inner(const Art& art) const {
    std::string body;
    switch (art.kind) {
        case Art::Kind::None: return "";
        case Art::Kind::Emoji: {
            const std::string path = emojiDir_ + "/" + art.name + ".svg";
            body = stripOuterSvg(readFile(path), path);
            break;
        }
        case Art::Kind::Drawn: {
            const std::string path = drawnDir_ + "/" + art.name + ".svg";
            body = stripOuterSvg(readFile(path), path);
            break;
        }
        case Art::Kind::Shape: body = shapeInner(art.name); break;
        case Art::Kind::Text: {
            // A short word in bright letters, each its own colour (a letter with its marks
            // or a conjunct whole; a word whose letters join, one colour).
            std::vector<std::string> letters;
            bool joins = false;
            for (size_t i = 0, n = 0; i < art.name.size(); i += n) {
                n = clusterLength(art.name, i);
                letters.push_back(art.name.substr(i, n));
                const long c = codePoint(art.name, i, utf8Length(art.name, i));
                joins = joins || (c >= 0x590 && c <= 0x8FF);
            }
            if (joins) letters = {art.name};
            // Up to three letters get size 19; more shrink with their count, four to 14.4 and six
            // to 9.6.
            const double size = letters.size() <= 3 ? 19 : 36.0 / letters.size() * 1.6;
            std::string spans;
            for (size_t i = 0; i < letters.size(); ++i)
                spans += "<tspan fill=\"" + paletteColour(static_cast<int>(i) * 3 + 1) + "\">" + escapeXml(letters[i]) +
                         "</tspan>";
            // The baseline lies 0.36 of the size below the middle, at 24.84 for size 19, so that
            // the letters sit centred in height. paint-order keeps the white outline behind the
            // fill.
            body = text(18, 18 + size * 0.36, size, spans, "#333", "middle", kRoundFont, 700,
                        "stroke=\"#FFFFFF\" stroke-width=\"0.8\" paint-order=\"stroke\"");
            break;
        }
    }
    // Each colour is replaced as written and in lower case, since a picture may spell its hex
    // digits either way. The pairs run in turn on the same text, so a later pair also changes what
    // an earlier one put in.
    for (const auto& [from, to] : art.recolour) {
        body = replaceAll(body, from, to);
        std::string lower = from;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        body = replaceAll(body, lower, to);
    }
    // Comes after the recolouring, so that no pair can change the ring's own colours.
    if (art.marked) {
        // A bright dashed ring with a soft halo: "this part".
        body += "<circle cx=\"" + num(art.markX) + "\" cy=\"" + num(art.markY) + "\" r=\"" +
                num(art.markR) + "\" fill=\"#FFFFFF\" fill-opacity=\"0.25\" stroke=\"#FFFFFF\" stroke-width=\"2\"/>";
        body += "<circle cx=\"" + num(art.markX) + "\" cy=\"" + num(art.markY) + "\" r=\"" +
                num(art.markR) + "\" fill=\"none\" stroke=\"#E91E63\" stroke-width=\"1.2\" "
                "stroke-dasharray=\"1.6 0.9\"/>";
    }
    return body;
}

// The nested svg maps 36 units onto `size`: at 72 a stroke of 1 becomes 2. Visible overflow keeps
// a mark or outline that passes the edge of the square.
std::string ArtLibrary::place(const Art& art, double x, double y, double size) const {
    if (art.kind == Art::Kind::None) return "";
    return "<svg x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(size) + "\" height=\"" +
           num(size) + "\" viewBox=\"0 0 36 36\" overflow=\"visible\">" + inner(art) + "</svg>";
}

// Returns the finished markup, so a change of recolouring or mark alters it just as an edited
// picture file does.
std::string ArtLibrary::sourceText(const Art& art) const { return inner(art); }

// Indexes wrap round, so 13 gives the same colour as 1. A negative one stays in range after the
// cast but does not count back from the end.
const std::string& paletteColour(int index) {
    static const std::vector<std::string> colours = {"#E53935", "#FB8C00", "#F9A825", "#43A047",
                                                     "#1E88E5", "#8E24AA", "#00ACC1", "#D81B60",
                                                     "#7CB342", "#5E35B1", "#F4511E", "#3949AB"};
    return colours[static_cast<size_t>(index) % colours.size()];
}

const std::string& pastelColour(int index) {
    static const std::vector<std::string> colours = {"#FFF3C4", "#D9F2FF", "#E3F8D8", "#FFE0EC",
                                                     "#EDE4FF", "#FFE6CC", "#D6F5F0", "#FFF0F0"};
    return colours[static_cast<size_t>(index) % colours.size()];
}

// darker("#66BB6A", 0.7) gives "#47834A". A string that is not seven characters starting with #
// comes back unchanged. The factor must stay within 0 to 1, or a channel may outgrow its two
// digits.
std::string darker(const std::string& hex, double factor) {
    if (hex.size() != 7 || hex[0] != '#') return hex;
    auto channel = [&](int i) {
        int v = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16);
        return static_cast<int>(std::lround(v * factor));
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", channel(0), channel(1), channel(2));
    return buffer;
}

// The mask keeps the payload bits of the first byte and each further byte adds six: E0 A4 B2 gives
// 0, 0x24 and 0x32, together U+0932. n has to come from utf8Length; a stray byte yields its own
// value.
long codePoint(const std::string& s, size_t at, size_t n) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (n == 1) return b(at);
    long c = b(at) & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (b(at + i) & 0x3F);
    return c;
}

}  // namespace pack
