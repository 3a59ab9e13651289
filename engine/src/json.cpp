// JsonWriter (compact output, keys in the order written) and a strict reader.
#include "tt/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tt/limits.h"
#include "tt/services.h"

namespace tt {

// --- Writer ------------------------------------------------------------------------------

void JsonWriter::separator() {
    // A value straight after its key takes no comma, and the flag is used up here. In
    // {"a":1,"b":2} the key "a" clears the object's first mark, the value 1 passes through this
    // branch, and the key "b" then finds the mark cleared and writes the comma.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // An empty stack means a top-level value, which has no neighbours to separate.
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void JsonWriter::beginObject() {
    // Must run before the push: the comma belongs to the enclosing container, whose mark is still
    // on top of the stack.
    separator();
    out_ += '{';
    first_.push_back(true);
}

void JsonWriter::endObject() {
    out_ += '}';
    if (!first_.empty()) first_.pop_back();
}

void JsonWriter::beginArray() {
    separator();
    out_ += '[';
    first_.push_back(true);
}

void JsonWriter::endArray() {
    out_ += ']';
    if (!first_.empty()) first_.pop_back();
}

void JsonWriter::key(const std::string& name) {
    separator();
    out_ += jsonQuote(name);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::value(const std::string& text) {
    separator();
    out_ += jsonQuote(text);
}

// Without this overload a string literal would pick value(bool), since pointer to bool is a
// built-in conversion and std::string is not. A null pointer is written as an empty string.
void JsonWriter::value(const char* text) { value(std::string(text ? text : "")); }

void JsonWriter::value(double number) {
    separator();
    // JSON has no word for them; null says the value is not a number, 0 would hide it.
    out_ += std::isfinite(number) ? jsonNumber(number) : "null";
}

void JsonWriter::value(int number) {
    separator();
    out_ += std::to_string(number);
}

void JsonWriter::value(bool flag) {
    separator();
    out_ += flag ? "true" : "false";
}

void JsonWriter::null() {
    separator();
    out_ += "null";
}

// Linear search in the order read. With duplicate names the first one wins, and an absent key
// gives null. The pointer refers into members, so it is valid only while that vector stays
// unchanged.
const JsonValue* JsonValue::get(const std::string& key) const {
    for (const auto& member : members)
        if (member.first == key) return &member.second;
    return nullptr;
}

// --- Reader ------------------------------------------------------------------------------

namespace {

constexpr int kMaxDepth = limits::kJsonDepth;

// Recursive descent over the text, with pos_ as the one cursor shared by all parse methods. Each
// method starts on the first character of its construct and, on success, leaves pos_ just past it.
// A false result is passed straight up to document(). The text is held by reference and must
// outlive the reader.
class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool document(JsonValue& out, std::string& error) {
        skipSpace();
        if (!parseValue(out, 0)) {
            error = error_;
            return false;
        }
        skipSpace();
        // One value is the whole document, so "1 2" fails here, as does "truex", whose first four
        // letters pass as a literal.
        if (pos_ != s_.size()) {
            error = at("unexpected text after the value");
            return false;
        }
        return true;
    }

private:
    std::string at(const std::string& message) const {
        return message + " at offset " + std::to_string(pos_);
    }
    bool fail(const std::string& message) {
        // Keeps the first message, with the offset at the moment of failure.
        if (error_.empty()) error_ = at(message);
        return false;
    }
    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool literal(const char* word) {
        size_t n = std::strlen(word);
        // compare shortens the range at the end of the text, so a cut-off "tru" is simply a
        // mismatch.
        if (s_.compare(pos_, n, word) != 0) return fail("invalid literal");
        pos_ += n;
        return true;
    }

    bool parseValue(JsonValue& out, int depth) {
        // Each nesting level costs a level of C++ recursion, so the bound protects the stack. The
        // outermost value has depth 0, and a value at exactly kMaxDepth is still accepted.
        if (depth > kMaxDepth) return fail("nesting too deep");
        if (pos_ >= s_.size()) return fail("unexpected end of text");
        char c = s_[pos_];
        switch (c) {
            case '{': return parseObject(out, depth);
            case '[': return parseArray(out, depth);
            case '"':
                out.type = JsonValue::Type::String;
                return parseString(out.text);
            case 't':
                out.type = JsonValue::Type::Bool;
                out.boolean = true;
                return literal("true");
            case 'f':
                out.type = JsonValue::Type::Bool;
                out.boolean = false;
                return literal("false");
            case 'n':
                out.type = JsonValue::Type::Null;
                return literal("null");
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(out);
                return fail("unexpected character");
        }
    }

    bool parseObject(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Object;
        ++pos_;
        skipSpace();
        // The empty object is handled before the loop. Inside the loop a name is required, which
        // is how the trailing comma in {"a":1,} gets rejected.
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
            std::string name;
            if (!parseString(name)) return false;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected ':'");
            ++pos_;
            skipSpace();
            JsonValue member;
            if (!parseValue(member, depth + 1)) return false;
            // Duplicate names are all kept, in the order read; JsonValue::get returns the first.
            out.members.emplace_back(std::move(name), std::move(member));
            skipSpace();
            if (pos_ >= s_.size()) return fail("unterminated object");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool parseArray(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Array;
        ++pos_;
        skipSpace();
        // As with objects, "]" directly after "[" is accepted only here, so [1,] fails when the
        // loop looks for another value.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            JsonValue item;
            if (!parseValue(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            skipSpace();
            if (pos_ >= s_.size()) return fail("unterminated array");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool hex4(unsigned& value) {
        if (pos_ + 4 > s_.size()) return fail("short \\u escape");
        value = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[pos_++];
            // Each digit shifts the earlier ones up by four bits: 00e9 goes through 0, 0, 0xe and
            // ends as 0xe9.
            value <<= 4;
            if (c >= '0' && c <= '9') value |= c - '0';
            else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
            else return fail("bad hex digit in \\u escape");
        }
        return true;
    }

    bool parseString(std::string& out) {
        ++pos_;  // opening quote
        for (;;) {
            if (pos_ >= s_.size()) return fail("unterminated string");
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return fail("control character in string");
            if (c == '\\') {
                ++pos_;
                if (pos_ >= s_.size()) return fail("unterminated escape");
                char e = s_[pos_++];
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        unsigned cp;
                        if (!hex4(cp)) return false;
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            unsigned low;
                            if (s_.compare(pos_, 2, "\\u") != 0) return fail("lone high surrogate");
                            pos_ += 2;
                            if (!hex4(low)) return false;
                            if (low < 0xDC00 || low > 0xDFFF) return fail("bad low surrogate");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            return fail("lone low surrogate");
                        }
                        appendUtf8(out, cp);
                        break;
                    }
                    default: return fail("unknown escape");
                }
                continue;
            }
            // Decoding here only validates; the original bytes are copied unchanged. On failure
            // pos_ has not moved, so the error offset points at the start of the bad sequence.
            size_t next = pos_;
            char32_t cp;
            if (!decodeUtf8(s_, next, cp)) return fail("invalid UTF-8");
            out.append(s_, pos_, next - pos_);
            pos_ = next;
        }
    }

    bool parseNumber(JsonValue& out) {
        size_t start = pos_;
        auto digit = [&] { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; };
        if (s_[pos_] == '-') ++pos_;
        if (!digit()) return fail("expected a digit");
        // A zero must stand alone before the fraction or exponent: "0.5" passes and "01" does not.
        if (s_[pos_] == '0') {
            ++pos_;
            if (digit()) return fail("leading zero");
        } else {
            while (digit()) ++pos_;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digit()) return fail("expected a digit after '.'");
            while (digit()) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digit()) return fail("expected a digit in the exponent");
            while (digit()) ++pos_;
        }
        // The grammar is checked by hand first because strtod also accepts forms that JSON
        // forbids, such as hexadecimal, "inf" and leading spaces.
        std::string token = s_.substr(start, pos_ - start);
        double value = std::strtod(token.c_str(), nullptr);
        // Overflow such as 1e999 becomes infinity in strtod and is refused.
        if (!std::isfinite(value)) return fail("number out of range");
        out.type = JsonValue::Type::Number;
        out.number = value;
        return true;
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// --- Shared text helpers -----------------------------------------------------------------

std::string jsonQuote(const std::string& text) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // No step in the loop header: a multi-byte character advances by its whole length, other
    // branches by one byte.
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t next = i;
            char32_t cp;
            if (!decodeUtf8(text, next, cp)) {
                out += "\\ufffd";  // keep the output valid JSON whatever the bytes
                // Advances one byte and ignores how far the decoder got, so a truncated sequence
                // E2 82 yields two replacement marks.
                ++i;
            } else {
                out.append(text, i, next - i);
                i = next;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "0";
    if (value == 0) return "0";  // also folds -0
    char buffer[40];
    // Looks for the fewest digits that read back as the same double; 17 are enough for any finite
    // value. 0.1 stops at one digit. So does 100, which comes out as 1e+02, still a valid JSON
    // number.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

bool parseJson(const std::string& text, JsonValue& out, std::string& error) {
    out = JsonValue();
    error.clear();
    Reader reader(text);
    if (!reader.document(out, error)) {
        // Discards whatever was parsed before the error, so a caller sees a default value and not
        // half a document.
        out = JsonValue();
        return false;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp) {
    // The code point is not checked here; callers must pass at most 0x10FFFF and no surrogate, as
    // parseString does. The lead byte takes the top bits and each following byte six more: 0xE9
    // gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Strict decoder for one character. pos must be inside the text, as the first byte is read
// unchecked. On success pos is just past the character. On failure it has still moved at least one
// byte, so a caller that skips bad input makes progress, and codePoint is left alone.
bool decodeUtf8(const std::string& in, size_t& pos, char32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        codePoint = lead;
        return true;
    }
    int length = 0;
    // Only the second byte ever has a narrower range than 80 to BF; the special leads below
    // tighten one end of it.
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    char32_t cp = 0;
    // C0 and C1 are left out because they could only encode values that fit in one byte.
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
        // A stray continuation byte or a lead that cannot start a character counts as one bad
        // byte.
        ++pos;
        return false;
    }
    size_t i = pos + 1;
    for (int k = 1; k < length; ++k, ++i) {
        const unsigned char low = k == 1 ? secondLow : 0x80;
        const unsigned char high = k == 1 ? secondHigh : 0xBF;
        if (i >= in.size() || byte(i) < low || byte(i) > high) {
            // Stops on the offending byte without consuming it, since it may begin the next
            // character.
            pos = i;
            return false;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    pos = i;
    codePoint = cp;
    return true;
}

}  // namespace tt
