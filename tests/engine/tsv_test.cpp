// The one splitter of tab-separated text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tt/file_io.h"
#include "tt/tsv.h"

namespace {

using Fields = std::vector<std::string>;

// A limit of n allows at most n - 1 splits: with 2, "a\tb\tc" is cut at its first tab and gives
// "a" and "b\tc". A limit above the number of fields adds no empty ones, and an empty line still
// gives one empty field.
TEST(Tsv, SplitsAtEveryTabOrKeepsTheRestInTheLastField) {
    struct Case {
        const char* line;
        size_t maxFields;
        Fields expected;
    };
    const Case cases[] = {
        {"", std::string::npos, {""}},
        {"a", std::string::npos, {"a"}},
        {"a\tb", std::string::npos, {"a", "b"}},
        {"a\t", std::string::npos, {"a", ""}},          // a trailing empty field is a field
        {"\t\t", std::string::npos, {"", "", ""}},
        {"a\tb\tc", 2, {"a", "b\tc"}},                  // the rest of the line, tabs and all
        {"a\tb\tc\td\te f\tg", 5, {"a", "b", "c", "d", "e f\tg"}},
        {"a\tb", 5, {"a", "b"}},
        {"a\tb", 1, {"a\tb"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tt::splitTabs(c.line, c.maxFields), c.expected) << c.line;
}

TEST(Tsv, RowsLeaveOutCommentsBlankLinesAndCarriageReturns) {
    // The line of two spaces is not blank here and stays as one field, and a comment is dropped in
    // mid-text too. The last line has no line end, yet its closing tab still gives an empty second
    // field.
    const std::string text = "# name\tvalue\n\nred\trojo\r\n#late comment\nblue\tazul eléctrico\n  \nlast\t";
    const std::vector<Fields> expected = {
        {"red", "rojo"}, {"blue", "azul eléctrico"}, {"  "}, {"last", ""}};
    EXPECT_EQ(tt::tsvRows(text), expected);
    EXPECT_TRUE(tt::tsvRows("").empty());
    // The second line holds only a carriage return, so it counts as blank.
    EXPECT_TRUE(tt::tsvRows("\n\r\n# only a header\n").empty());
}

TEST(FileIo, IsFolderOnlyForFolders) {
    EXPECT_TRUE(tt::isFolder("/"));
    EXPECT_TRUE(tt::isFolder("/tmp/"));
    EXPECT_FALSE(tt::isFolder("/proc/self/status"));  // a file
    EXPECT_FALSE(tt::isFolder("/no/such/folder"));
    EXPECT_FALSE(tt::isFolder(""));
}

}  // namespace
