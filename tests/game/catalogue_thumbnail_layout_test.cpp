// Thumbnail centres of the strip and colour scenes, from the catalogue's layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/theme_catalogue.h"
#include "catalogue/thumbnail_layout.h"

namespace {

struct Row {
    int firstItem, lastItem;  // 1-based, inclusive
    float firstX, y;
};

struct LayoutCase {
    const char* name;
    int theme;
    tt::Size thumbnail;
    float step;
    std::vector<Row> rows;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }

class ThumbnailLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ThumbnailLayout, CentresFollowTheRowsOfTheTheme) {
    const LayoutCase& c = GetParam();
    const catalogue::Theme& theme = catalogue::theme(c.theme);
    const auto centres = catalogue::thumbnailCentres(theme.strip, c.thumbnail, theme.itemCount());
    ASSERT_EQ(static_cast<int>(centres.size()), theme.itemCount());

    int covered = 0;
    for (const Row& row : c.rows) {
        for (int item = row.firstItem; item <= row.lastItem; ++item) {
            const tt::Vec2 at = centres[item - 1];
            EXPECT_EQ(at.x, row.firstX + c.step * (item - row.firstItem)) << "item " << item;
            EXPECT_EQ(at.y, row.y) << "item " << item;
            ++covered;
        }
    }
    EXPECT_EQ(covered, theme.itemCount());
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ThumbnailLayout,
    ::testing::Values(
        // 60x50 letters: 132..612 at 135 and 85, then 150..570 at 35.
        LayoutCase{"alphabet_60x50", 1, {60, 50}, 60, {{1, 9, 132, 135}, {10, 18, 132, 85}, {19, 26, 150, 35}}},
        // Colour patches are 75x65 buttons: 202..577 at 175 and 110, 277..502 at 45.
        LayoutCase{"colours_75x65", 3, {75, 65}, 75, {{1, 6, 202, 175}, {7, 12, 202, 110}, {13, 16, 277, 45}}},
        // trunc(1.5*60)=90, rows of 7, 7, 6; third row starts at trunc(2*60)=120.
        LayoutCase{"numbers_60x50", 2, {60, 50}, 60, {{1, 7, 150, 135}, {8, 14, 150, 85}, {15, 20, 180, 35}}},
        // trunc(1.8*50)=90 and trunc(0.8f*50)=40.
        LayoutCase{"months_60x50", 9, {60, 50}, 60, {{1, 6, 120, 90}, {7, 12, 120, 40}}},
        // Days step 1.2 w = 72: 96+72=168, ...; second row from trunc(2*60)+72=192.
        LayoutCase{"days_60x50", 10, {60, 50}, 72, {{1, 4, 168, 90}, {5, 7, 192, 40}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// At 90 units 0.7 * 90 is 62.999999999999993 in double but 63 in single
// precision, so the two truncate apart: each factor keeps its own precision.
TEST(ThumbnailLayoutPrecision, EachFactorInItsOwnPrecision) {
    catalogue::StripLayout layout{{0.7, false}, {0.7, false}, 0.0, {{0, {0.7, true}, {0.7, true}}}};
    const auto centres = catalogue::thumbnailCentres(layout, tt::Size(90, 90), 2);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0].x, 62);
    EXPECT_EQ(centres[0].y, 62);
    EXPECT_EQ(centres[1].x, 63);
    EXPECT_EQ(centres[1].y, 63);

    // The alphabet's third row height is a single-precision 0.7.
    const auto letters = catalogue::thumbnailCentres(catalogue::theme(1).strip, tt::Size(60, 90), 26);
    EXPECT_EQ(letters[18].y, 63);
}

TEST(ThumbnailLayoutPrecision, EveryThumbnailUsesTheFirstOnesSize) {
    // A missing first thumbnail (size 0) stacks every thumbnail at the origin.
    const auto centres = catalogue::thumbnailCentres(catalogue::theme(1).strip, tt::Size(0, 0), 26);
    for (const tt::Vec2& at : centres) {
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, 0);
    }
}

}  // namespace
