// The JSON writer used by the trace and the dump, and the strict reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tt/json.h"
#include "tt/services.h"

namespace {

// The comma rule has to be kept per level: none straight after a key or an opening bracket, and
// one after a closed container, even an empty one, as in {"tag":3},{},[].
TEST(JsonWriter, NestedContainersGetCommasOnlyBetweenItems) {
    tt::JsonWriter out;
    out.beginObject();
    out.key("class");
    out.value("Sprite");
    out.key("children");
    out.beginArray();
    out.beginObject();
    out.key("tag");
    out.value(3);
    out.endObject();
    out.beginObject();
    out.endObject();
    out.beginArray();
    out.endArray();
    out.endArray();
    out.key("visible");
    out.value(true);
    out.key("scale");
    out.value(0.5);
    out.key("none");
    out.null();
    out.endObject();
    EXPECT_EQ(out.str(),
              "{\"class\":\"Sprite\",\"children\":[{\"tag\":3},{},[]],\"visible\":true,"
              "\"scale\":0.5,\"none\":null}");
}

// A dump must show a position that is not a number as such, not as 0.
TEST(JsonWriter, NonFiniteNumbersBecomeNull) {
    // JSON has no way to write infinity or NaN, and null keeps the output readable by a strict
    // reader.
    tt::JsonWriter out;
    out.beginArray();
    out.value(std::numeric_limits<double>::infinity());
    out.value(std::nan(""));
    out.endArray();
    EXPECT_EQ(out.str(), "[null,null]");
}

// The numbers are compared exactly, so the writer must give enough digits: 0.1 + 0.2 has to come
// out as 0.30000000000000004, not 0.3.
TEST(JsonWriter, OutputReadsBackToTheSameValues) {
    tt::JsonWriter out;
    out.beginObject();
    out.key("text");
    // The space after \x01 matters: a hex escape runs on through every hex digit, so "\x01c" would
    // be a different character.
    out.value(std::string("line\nbreak \"quoted\" \x01 caf\xc3\xa9"));
    out.key("x");
    out.value(0.1 + 0.2);
    out.key("big");
    out.value(1e300);
    out.key("neg");
    // The smallest int, written as a difference because 2147483648 does not fit an int and
    // -2147483648 would have a wider type.
    out.value(-2147483647 - 1);
    out.endObject();
    tt::JsonValue value;
    std::string error;
    // An ASSERT, because the lines below follow the pointers from get(), which is null for a
    // missing key.
    ASSERT_TRUE(tt::parseJson(out.str(), value, error)) << error << ": " << out.str();
    EXPECT_EQ(value.get("text")->text, "line\nbreak \"quoted\" \x01 caf\xc3\xa9");
    EXPECT_EQ(value.get("x")->number, 0.1 + 0.2);
    EXPECT_EQ(value.get("big")->number, 1e300);
    EXPECT_EQ(value.get("neg")->number, -2147483648.0);
    EXPECT_EQ(value.get("missing"), nullptr);
}

struct NumberCase {
    double value;
    const char* text;
};

// The text must be as short as it can be and still read back to the same double. 0.4f widened to
// double is not 0.4, so it needs all of 0.4000000059604645. Negative zero loses its sign, which
// the second check allows because -0.0 == 0.
TEST(JsonNumber, ShortestTextThatReadsBack) {
    const NumberCase cases[] = {
        {0, "0"},        {-0.0, "0"},     {1, "1"},         {-3, "-3"},
        {0.5, "0.5"},    {0.1, "0.1"},    {1.0 / 3, "0.3333333333333333"},
        {3.016666666666667, "3.016666666666667"},           {1e21, "1e+21"},
        {static_cast<double>(0.4f), "0.4000000059604645"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::jsonNumber(c.value), c.text);
        EXPECT_EQ(std::strtod(tt::jsonNumber(c.value).c_str(), nullptr), c.value);
    }
}

TEST(JsonQuote, EscapesWhatJsonRequires) {
    EXPECT_EQ(tt::jsonQuote("plain"), "\"plain\"");
    EXPECT_EQ(tt::jsonQuote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(tt::jsonQuote("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
    // The length is given because the first byte is a zero, which would otherwise end the string
    // before it began.
    EXPECT_EQ(tt::jsonQuote(std::string("\x00\x1f", 2)), "\"\\u0000\\u001f\"");
    EXPECT_EQ(tt::jsonQuote("\xc3\xa9"), "\"\xc3\xa9\"");             // valid UTF-8 kept
    EXPECT_EQ(tt::jsonQuote("\xc3"), "\"\\ufffd\"");                  // cut sequence
    // Each of the three bytes gets its own replacement mark, since ED cannot be followed by A0 in
    // valid UTF-8.
    EXPECT_EQ(tt::jsonQuote("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");  // surrogate
}

struct ReadCase {
    const char* text;
    bool good;
};

// The bad cases are near misses that a lenient reader or strtod would let through: trailing
// commas, leading zeros, a bare point, NaN. 1e400 is well formed but too large for a double. The
// tab case holds a real tab character, as C++ has already turned \t into one, and the lone
// surrogates are halves of a pair.
TEST(JsonReader, AcceptsOnlyStrictJson) {
    const ReadCase cases[] = {
        {"{}", true},
        {" [1, -0.5e3, true, false, null, \"x\"] ", true},
        {"{\"a\":{\"b\":[{}]}}", true},
        {"\"\\u00e9\\ud83d\\ude00\"", true},
        {"0", true},
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"{'a':1}", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"1e", false},
        {"NaN", false},
        {"Infinity", false},
        {"1e400", false},
        {"\"tab\there\"", false},
        {"\"\\x\"", false},
        {"\"\\ud83d\"", false},
        {"\"\\ude00\"", false},
        {"\"\xff\"", false},
        {"[] []", false},
        {"tru", false},
        {"{\"a\" 1}", false},
    };
    for (const auto& c : cases) {
        tt::JsonValue value;
        std::string error;
        bool ok = tt::parseJson(c.text, value, error);
        EXPECT_EQ(ok, c.good) << "'" << c.text << "' " << error;
        if (!ok) {
            // A refusal must come with a message.
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST(JsonReader, DecodesEscapesToUtf8) {
    tt::JsonValue value;
    std::string error;
    ASSERT_TRUE(tt::parseJson("\"\\u00e9\\ud83d\\ude00\\/\"", value, error)) << error;
    EXPECT_EQ(value.text, "\xc3\xa9\xf0\x9f\x98\x80/");
}

// The keys are chosen so that order shows: a sorted container would put "ev" before "t".
TEST(JsonReader, KeepsMemberOrder) {
    tt::JsonValue value;
    std::string error;
    ASSERT_TRUE(tt::parseJson("{\"t\":1,\"ev\":\"log\",\"text\":\"x\"}", value, error));
    ASSERT_EQ(value.members.size(), 3u);
    EXPECT_EQ(value.members[0].first, "t");
    EXPECT_EQ(value.members[1].first, "ev");
    EXPECT_EQ(value.members[2].first, "text");
}

TEST(JsonReader, DeepNestingIsRefusedNotACrash) {
    // A reader that recursed once per bracket without a limit would run out of stack here. The
    // limit may lie anywhere between the 100 levels accepted below and these 100000.
    std::string deep(100000, '[');
    tt::JsonValue value;
    std::string error;
    EXPECT_FALSE(tt::parseJson(deep + std::string(100000, ']'), value, error));
    EXPECT_NE(error.find("deep"), std::string::npos);
    std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(tt::parseJson(fine, value, error)) << error;
}

// On a broken sequence pos moves past the bytes that could still have begun a valid one, and by at
// least one, so a loop over any text ends. E2 82 followed by "A" skips two bytes and leaves the
// "A" to be read; E0 80 skips one, because 80 cannot follow E0.
TEST(Utf8Decoding, ReadsWellFormedSequencesAndSkipsTheLongestBrokenStart) {
    struct Case {
        const char* name;
        std::string bytes;
        bool wellFormed;
        char32_t codePoint;  // when well-formed
        size_t next;         // where reading resumes
    };
    // Literals such as "\x80" "A" are split because A is a hex digit and would join the escape.
    const Case cases[] = {
        {"ascii", "A", true, U'A', 1},
        {"two bytes", "\xC3\xA9", true, 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", true, 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x8E\x88", true, 0x1F388, 4},
        {"last code point", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
        {"stray continuation", "\x80" "A", false, 0, 1},
        {"overlong two bytes", "\xC0\x80", false, 0, 1},
        {"overlong three bytes", "\xE0\x80\x80", false, 0, 1},
        {"overlong four bytes", "\xF0\x80\x80\x80", false, 0, 1},
        {"encoded surrogate", "\xED\xA0\x80", false, 0, 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0, 1},
        {"cut after two of three", "\xE2\x82", false, 0, 2},
        {"broken third byte", "\xE2\x82" "A", false, 0, 2},
        {"cut after three of four", "\xF0\x9F\x8E", false, 0, 3},
        {"lead byte past F4", "\xF5\x80\x80\x80", false, 0, 1},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        char32_t codePoint = 0;
        EXPECT_EQ(tt::decodeUtf8(c.bytes, pos, codePoint), c.wellFormed) << c.name;
        // After a failure this test makes no demand on codePoint; only pos is checked.
        if (c.wellFormed) {
            EXPECT_EQ(codePoint, c.codePoint) << c.name;
        }
        EXPECT_EQ(pos, c.next) << c.name;
    }
}

}  // namespace
