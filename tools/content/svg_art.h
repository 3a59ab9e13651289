// SVG composition for the pack's pictures: cards, emoji and drawn art, exact
// shapes, text in the pack's fonts and the round user-interface buttons.
#pragma once

#include <map>
#include <string>

#include "tools/content/content_data.h"

namespace pack {

inline constexpr const char* kRoundFont = "Fredoka";
inline constexpr const char* kMarkerFont = "Permanent Marker";

class TextMeasure {
public:
    // Opens the round font (a TTF file) to measure text widths for wrapping.
    explicit TextMeasure(const std::string& fontFile);
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;
    double width(const std::string& text, double size) const;
    bool holds(const std::string& text) const;  // every character has a glyph in the font

private:
    std::string fontFile_;
};

class Svg {
public:
    Svg(double width, double height) : width_(width), height_(height) {}
    Svg& add(const std::string& element) {
        body_ += element;
        body_ += '\n';
        return *this;
    }
    std::string str() const;
    double width() const { return width_; }
    double height() const { return height_; }

private:
    double width_, height_;
    std::string body_;
};

std::string escapeXml(const std::string& text);
// Bytes of the UTF-8 sequence at `at` (1 for a stray byte), and of the letter as
// written there: with its combining marks, or a whole Devanagari conjunct.
size_t utf8Length(const std::string& s, size_t at);
// The code point of the n-byte UTF-8 sequence at `at`.
long codePoint(const std::string& s, size_t at, size_t n);
size_t clusterLength(const std::string& s, size_t at);
// The characters of the SVG's texts that none of their listed font families
// holds ("U+0915 (क), ..."), or "": a picture without missing-glyph boxes.
// Families not in the table (family name -> TTF file) are not checked.
std::string missingGlyphs(const std::string& svg, const std::map<std::string, std::string>& familyFiles);
std::string num(double v);  // short, locale-free decimal

// Elements.
std::string roundedCard(double x, double y, double w, double h, double r, const std::string& fill,
                        const std::string& stroke, double strokeWidth);
std::string text(double x, double y, double size, const std::string& s, const std::string& fill,
                 const std::string& anchor = "middle", const std::string& family = kRoundFont,
                 int weight = 600, const std::string& extra = "");

class ArtLibrary {
public:
    explicit ArtLibrary(const std::string& sourcesDir);
    // The art scaled into the square (x, y, size); the 36-unit picture space of Twemoji.
    std::string place(const Art& art, double x, double y, double size) const;
    // The files the art is made from (hashed into the build cache).
    std::string sourceText(const Art& art) const;

private:
    std::string inner(const Art& art) const;
    std::string emojiDir_, drawnDir_;
};

std::string shapeInner(const std::string& name);  // exact geometry in 0..36

// Palette used across the pack.
const std::string& paletteColour(int index);      // bright
const std::string& pastelColour(int index);       // card backgrounds
std::string darker(const std::string& hex, double factor);

}  // namespace pack
