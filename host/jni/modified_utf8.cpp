/*
 * Converts text between standard UTF-8 and the JVM's modified form. Going out, each code point is
 * decoded and written again, split into two surrogates when it lies above U+FFFF. Coming back, the
 * bytes are read as UTF-16 units and surrogate pairs are joined. Malformed input becomes U+FFFD in
 * both directions and never stops the conversion.
 */
#include "modified_utf8.h"

#include <cstdint>

#include "tt/json.h"

namespace tt {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points up to U+FFFF in the modified form: the standard bytes, but NUL as C0 80.
void appendBmp(std::string& out, char32_t cp) {
    if (cp == 0) {
        out += '\xC0';
        out += '\x80';
    } else {
        appendUtf8(out, cp);
    }
}

}  // namespace

std::string toModifiedUtf8(const std::string& utf8) {
    std::string out;
    // Half as much again covers four-byte characters, which grow to six bytes. Other growth, such
    // as a bad byte turning into a three-byte U+FFFD, just makes the string reallocate.
    out.reserve(utf8.size() + utf8.size() / 2);
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        if (!decodeUtf8(utf8, pos, cp)) cp = kReplacement;
        if (cp < 0x10000) {
            appendBmp(out, cp);
        } else {
            // U+1F388 gives offset 0xF388: the top ten bits are 0x3C and the low ten 0x388, so the
            // pair is D83C DF88. Each half is then written as three bytes.
            const char32_t offset = cp - 0x10000;
            appendUtf8(out, 0xD800 + (offset >> 10));
            appendUtf8(out, 0xDC00 + (offset & 0x3FF));
        }
    }
    return out;
}

std::string fromModifiedUtf8(const std::string& modified) {
    // Decodes the JVM's form into UTF-16 units, then joins pairs.
    std::string out;
    out.reserve(modified.size());
    size_t pos = 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(modified[i]); };
    // The bounds test comes first, so a sequence cut off at the end of the text is refused without
    // reading past it.
    const auto isContinuation = [&](size_t i) {
        return i < modified.size() && (byte(i) & 0xC0) == 0x80;
    };
    // Needs p inside the text. C0 80 passes the two-byte case and yields 0, which is how NUL comes
    // back. A four-byte lead such as F0 fits no case and is refused.
    const auto nextUnit = [&](size_t& p, char32_t& unit) -> bool {
        const uint8_t lead = byte(p);
        if (lead < 0x80) {
            unit = lead;
            p += 1;
        } else if ((lead & 0xE0) == 0xC0 && isContinuation(p + 1)) {
            unit = ((lead & 0x1F) << 6) | (byte(p + 1) & 0x3F);
            p += 2;
        } else if ((lead & 0xF0) == 0xE0 && isContinuation(p + 1) && isContinuation(p + 2)) {
            unit = ((lead & 0x0F) << 12) | ((byte(p + 1) & 0x3F) << 6) | (byte(p + 2) & 0x3F);
            p += 3;
        } else {
            // Skips just the lead byte, so a valid character right after a broken one is still
            // read.
            p += 1;
            return false;
        }
        return true;
    };
    while (pos < modified.size()) {
        char32_t unit = 0;
        if (!nextUnit(pos, unit)) {
            appendUtf8(out, kReplacement);
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Reads ahead on a copy of the position. If the next unit is no low surrogate, pos has
            // not moved and that unit is decoded normally: a lone D83C followed by "A" gives
            // U+FFFD and then "A".
            size_t after = pos;
            char32_t low = 0;
            if (after < modified.size() && nextUnit(after, low) && low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                pos = after;
                continue;
            }
            appendUtf8(out, kReplacement);
            continue;
        }
        // A low surrogate that gets here had no high one before it, because joined pairs have
        // already been consumed.
        if (unit >= 0xDC00 && unit <= 0xDFFF) unit = kReplacement;
        appendUtf8(out, unit);
    }
    return out;
}

}  // namespace tt
