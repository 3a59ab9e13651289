// A small JSON writer (for the trace and the dump) and a strict reader (for
// tests and tools that read them back). Numbers are always finite.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tt {

class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(const std::string& name);
    void value(const std::string& text);
    void value(const char* text);
    void value(double number);  // a non-finite number is written as 0 (and is a fault upstream)
    void value(int number);
    void value(bool flag);
    void null();
    const std::string& str() const { return out_; }

private:
    void separator();
    std::string out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;
    const JsonValue* get(const std::string& key) const;  // null when absent
};

// Strict RFC 8259 reader with a depth limit; false and a message on bad input.
bool parseJson(const std::string& text, JsonValue& out, std::string& error);

// Appends a code point in standard UTF-8 (1 to 4 bytes; surrogates as 3 bytes, as they come).
void appendUtf8(std::string& out, char32_t codePoint);
// Reads the well-formed UTF-8 sequence at text[pos] into `codePoint` and moves
// `pos` past it. An ill-formed one (a stray continuation byte, a truncated or
// overlong sequence, an encoded surrogate, a value past U+10FFFF) gives false,
// with `pos` past its longest well-formed start (at least one byte), which is
// where the usual replacement practice resumes.
bool decodeUtf8(const std::string& text, size_t& pos, char32_t& codePoint);

// The running scene's node tree as one JSON object.
std::string dumpRunningScene();

}  // namespace tt
