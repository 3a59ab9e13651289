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

// Reads one well-formed standard UTF-8 sequence at `pos`. On an ill-formed one
// it returns U+FFFD and skips its maximal well-formed prefix (at least one
// byte), the usual replacement practice.
char32_t decodeStandard(const std::string& in, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(in[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    uint8_t secondLow = 0x80, secondHigh = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;   // overlong
        if (lead == 0xED) secondHigh = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;   // overlong
        if (lead == 0xF4) secondHigh = 0x8F;  // past U+10FFFF
    } else {
        ++pos;
        return kReplacement;
    }
    size_t i = pos + 1;
    for (int k = 1; k < length; ++k, ++i) {
        const uint8_t low = k == 1 ? secondLow : 0x80;
        const uint8_t high = k == 1 ? secondHigh : 0xBF;
        if (i >= in.size() || byte(i) < low || byte(i) > high) {
            pos = i;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    pos = i;
    return cp;
}

}  // namespace

std::string toModifiedUtf8(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = decodeStandard(utf8, pos);
        if (cp < 0x10000) {
            appendBmp(out, cp);
        } else {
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
    const auto isContinuation = [&](size_t i) {
        return i < modified.size() && (byte(i) & 0xC0) == 0x80;
    };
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
        if (unit >= 0xDC00 && unit <= 0xDFFF) unit = kReplacement;
        appendUtf8(out, unit);
    }
    return out;
}

}  // namespace tt
