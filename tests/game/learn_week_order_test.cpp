// The days theme presents the week from the running language's first day: the
// strip, previous and next, and the slide show, read through the scene dump
// and the audio trace. Item numbers and files stay the catalogue's.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "autoplay/game_autoplay1.h"
#include "learn/learning_scenes.h"
#include "scene_fixture_content.h"
#include "services/language.h"
#include "tt/json.h"

namespace {

constexpr int kDaysTheme = 10;

struct WeekCase {
    const char* name;
    const char* code;   // "" = English, no overlay
    const char* week;   // the overlay's settings file; null = none written
    std::vector<std::string> order;  // the days as presented
    bool warns = false;              // the first day is refused with a warning
};

void PrintTo(const WeekCase& c, std::ostream* os) { *os << c.name; }

// A menu item of the dump (its pictures are nodes of their own, not counted).
struct DumpedButton {
    std::string image;
    double x = 0, y = 0;
    bool enabled = false;
};

void collect(const tt::JsonValue& node, std::vector<DumpedButton>& out) {
    const tt::JsonValue* image = node.get("image");
    const tt::JsonValue* box = node.get("bbox");
    const tt::JsonValue* enabled = node.get("enabled");
    if (image && image->type == tt::JsonValue::Type::String && box && enabled) {
        DumpedButton b;
        b.image = image->text;
        b.x = box->get("x")->number;
        b.y = box->get("y")->number;
        b.enabled = enabled->boolean;
        out.push_back(b);
    }
    if (const tt::JsonValue* children = node.get("children"))
        for (const auto& child : children->items) collect(child, out);
}

class WeekOrder : public scene_test::SceneFixture, public ::testing::WithParamInterface<WeekCase> {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        writeUiContent();
        writeThemeContent(kDaysTheme);
        const WeekCase& c = GetParam();
        if (*c.code) {
            const std::string folder = language::overlayFolder(c.code);
            touchContent(folder + "/sound/days/sun.mp3");  // an overlay is a folder of the pack
            if (c.week) writeContent(folder + "/" + language::kTextSettingsFile, c.week);
        }
        tt::resetWarnings();
        tt::setWarningListener([this](const std::string&, const std::string& message) { warnings.push_back(message); });
        ASSERT_TRUE(language::use(c.code));
    }
    void TearDown() override {
        tt::setWarningListener(nullptr);
        language::reset();
        SceneFixture::TearDown();
    }

    std::vector<DumpedButton> dumped() const {
        tt::JsonValue root;
        std::string error;
        EXPECT_TRUE(tt::parseJson(tt::dumpRunningScene(), root, error)) << error;
        std::vector<DumpedButton> out;
        collect(root, out);
        return out;
    }
    // The strip's thumbnails ("mon.png"), in reading order: rows from the top, each from the left.
    std::vector<std::string> strip() const {
        std::vector<DumpedButton> thumbs;
        for (const auto& b : dumped())
            if (b.image.size() > 4 && b.image.compare(b.image.size() - 4, 4, ".png") == 0 &&
                std::count(days().begin(), days().end(), b.image.substr(0, b.image.size() - 4)))
                thumbs.push_back(b);
        std::sort(thumbs.begin(), thumbs.end(), [](const DumpedButton& a, const DumpedButton& b) {
            return a.y != b.y ? a.y > b.y : a.x < b.x;
        });
        std::vector<std::string> names;
        for (const auto& t : thumbs) names.push_back(t.image.substr(0, t.image.size() - 4));
        return names;
    }
    // The day the big picture shows ("day_2.png" -> "mon").
    std::string picture() const {
        for (const auto& b : dumped())
            if (b.image.rfind("day_", 0) == 0) return days().at(std::stoi(b.image.substr(4)) - 1);
        return "(no day picture)";
    }
    bool enabled(const char* image) const {
        for (const auto& b : dumped())
            if (b.image == image) return b.enabled;
        ADD_FAILURE() << "no button " << image;
        return false;
    }
    // The day the last sound spoke ("sound/days/mon.mp3" -> "mon").
    std::string spoken() const {
        const auto plays = trace->events("audio");
        for (auto it = plays.rbegin(); it != plays.rend(); ++it) {
            if (it->get("op")->text != "play") continue;
            const std::string path = tt_test::scalarText(*it->get("path"));
            const size_t slash = path.rfind('/');
            return path.substr(slash + 1, path.size() - slash - 5);
        }
        return "(nothing spoken)";
    }
    std::vector<std::string> warnings;
    static const std::vector<std::string>& days() { return catalogue::theme(kDaysTheme).names; }
};

TEST_P(WeekOrder, TheStripAndNextAndPreviousFollowTheFirstWeekday) {
    const auto& order = GetParam().order;
    runScene(learn::createLearningScene(kDaysTheme));
    frames(1);
    auto* scene = runningLayer<learn::LearningScene>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(strip(), order);
    EXPECT_EQ(picture(), order.front());
    EXPECT_EQ(spoken(), order.front());
    EXPECT_FALSE(enabled(ui::kPrevious));

    for (size_t k = 1; k < order.size(); ++k) {
        press(scene->nextButton.get());
        EXPECT_EQ(picture(), order[k]) << "next, " << k;
        EXPECT_EQ(spoken(), order[k]) << "next, " << k;
        EXPECT_TRUE(enabled(ui::kPrevious)) << k;
    }
    EXPECT_FALSE(enabled(ui::kNext)) << "the week's last day ends it";
    press(scene->previousButton.get());
    EXPECT_EQ(picture(), order[order.size() - 2]);
    EXPECT_TRUE(enabled(ui::kNext));

    // A jump to the strip's last thumbnail, then back to its first.
    press(scene->thumbnailButtons.back().get());
    EXPECT_EQ(picture(), order.back());
    EXPECT_FALSE(enabled(ui::kNext));
    press(scene->thumbnailButtons.front().get());
    EXPECT_EQ(picture(), order.front());
    EXPECT_FALSE(enabled(ui::kPrevious));
    EXPECT_TRUE(enabled(ui::kNext));
    // The item keeps its number: the tag of the button is the catalogue's day.
    const auto at = std::find(days().begin(), days().end(), order.front());
    EXPECT_EQ(scene->currentIndex, static_cast<int>(at - days().begin()) + 1);
}

TEST_P(WeekOrder, TheSlideShowStartsFromTheFirstWeekday) {
    const auto& order = GetParam().order;
    runScene(GameAutoplay1::createScene(kDaysTheme));
    ASSERT_NE(runningLayer<GameAutoplay1>(), nullptr);
    std::vector<std::string> shown = {spoken()};
    for (size_t k = 1; k < order.size(); ++k) {
        advance(3.0);
        shown.push_back(spoken());
    }
    EXPECT_EQ(shown, order);
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const std::string& line) {
        return line.find("language.tsv: firstday monday is not sun .. sat") != std::string::npos;
    });
    EXPECT_EQ(warned, GetParam().warns);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WeekOrder,
    ::testing::Values(
        WeekCase{"EnglishStartsOnSunday", "", nullptr, {"sun", "mon", "tue", "wed", "thu", "fri", "sat"}},
        WeekCase{"GermanStartsOnMonday", "de", "firstday\tmon\n", {"mon", "tue", "wed", "thu", "fri", "sat", "sun"}},
        WeekCase{"ArabicStartsOnSaturday", "ar", "# the week\nfirstday\tsat\n",
                 {"sat", "sun", "mon", "tue", "wed", "thu", "fri"}},
        WeekCase{"NoSettingsFileIsSunday", "hi", nullptr, {"sun", "mon", "tue", "wed", "thu", "fri", "sat"}},
        WeekCase{"MisspeltDayIsSunday", "fr", "firstday\tmonday\n", {"sun", "mon", "tue", "wed", "thu", "fri", "sat"},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
