/*
 * Checks the conversion between standard UTF-8 and the modified form that JNI uses, with a table
 * for one direction and plain tests for the way back. The modified form writes zero as C0 80 and a
 * character above U+FFFF as two surrogates of three bytes each. Input that is invalid in either
 * direction must turn into U+FFFD.
 */
#include <gtest/gtest.h>

#include "modified_utf8.h"

namespace {

struct ConversionCase {
    const char* name;
    std::string utf8;
    std::string modified;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class ModifiedUtf8Test : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ModifiedUtf8Test, ConvertsToTheJvmForm) {
    const ConversionCase& c = GetParam();
    const std::string converted = tt::toModifiedUtf8(c.utf8);
    EXPECT_EQ(converted, c.modified);
    // NewStringUTF stops at the first zero byte.
    EXPECT_EQ(converted.find('\0'), std::string::npos);
}

// U+FFFD in UTF-8; the same bytes are valid in both forms.
const std::string kReplacement = "\xEF\xBF\xBD";

// The balloon: 1F388 - 10000 = F388, whose upper bits 3C give D83C and lower ten bits 388 give
// DF88. A truncated E2 82 counts as one error, but C0 AF as two, because C0 can never start a
// sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifiedUtf8Test,
    ::testing::Values(
        ConversionCase{"ascii", "Setting Screen", "Setting Screen"},
        ConversionCase{"nul", std::string("a\0b", 3), "a\xC0\x80" "b"},
        ConversionCase{"two_byte", "\xC3\x89", "\xC3\x89"},
        ConversionCase{"three_byte", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        // U+1F388 = D83C DF88
        ConversionCase{"balloon", "\xF0\x9F\x8E\x88", "\xED\xA0\xBC\xED\xBE\x88"},
        ConversionCase{"first_supplementary", "\xF0\x90\x80\x80", "\xED\xA0\x80\xED\xB0\x80"},
        ConversionCase{"last_code_point", "\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
        ConversionCase{"stray_continuation", "\x80", kReplacement},
        ConversionCase{"truncated_three_byte", "\xE2\x82", kReplacement},
        ConversionCase{"truncated_then_ascii", "\xF0\x9F\x8E" "a", kReplacement + "a"},
        ConversionCase{"overlong_slash", "\xC0\xAF", kReplacement + kReplacement},
        ConversionCase{"overlong_three_byte", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
        ConversionCase{"encoded_surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        ConversionCase{"past_last_code_point", "\xF4\x90\x80\x80",
                       kReplacement + kReplacement + kReplacement + kReplacement},
        ConversionCase{"invalid_lead", "\xF5\xFF", kReplacement + kReplacement}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// The string of length 3 starts with two zeros, which must come back as single bytes.
TEST(ModifiedUtf8, ValidTextSurvivesTheRoundTrip) {
    const std::string texts[] = {"", "Écran 🎈 ünïcödé", std::string("\0\0x", 3),
                                 "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80", "new home screen "};
    for (const std::string& text : texts)
        EXPECT_EQ(tt::fromModifiedUtf8(tt::toModifiedUtf8(text)), text);
}

TEST(ModifiedUtf8, LoneSurrogatesFromTheJvmBecomeReplacements) {
    EXPECT_EQ(tt::fromModifiedUtf8("\xED\xA0\xBC" "a"), kReplacement + "a");  // high alone
    EXPECT_EQ(tt::fromModifiedUtf8("\xED\xBE\x88"), kReplacement);            // low alone
    // The first high surrogate has no partner and is replaced; the second pairs with the low one
    // and becomes the balloon.
    EXPECT_EQ(tt::fromModifiedUtf8("\xED\xA0\xBC\xED\xA0\xBC\xED\xBE\x88"),
              kReplacement + "\xF0\x9F\x8E\x88");
}

}  // namespace
