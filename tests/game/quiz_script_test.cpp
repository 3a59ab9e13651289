// The quizzes played by the player from tests/scripts/quiz_*.txt, headless,
// against fixture content written here: the trace must show the prompt, the
// wrong tap's try-again and replay, the right tap's praise and the next
// question on their frames; the dumps must show which choice holds which item;
// the screenshots must show the dealt pictures or swatches on their slots.
//
// With TUMBLETOT_QUIZ_SCREENS set to a folder, the screenshots are copied there.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "player/script.h"
#include "player/script_player.h"
#include "catalogue/item_colour.h"
#include "scene_fixture_content.h"
#include "support/picture_file.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr long long kCallbackFrames = 18;  // a button calls back 0.3 s after its release
// Frame counts here are at 60 frames a second, so one second of game time is 60 frames; the other
// offsets below follow the same rate, such as 30 for 0.5 s.
constexpr long long kSecond = 60;

// The command goes through a shell; inside single quotes, spaces and dollar signs in a path stay
// literal.
std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The colour a fixture picture of item n is filled with (distinct for n = 1..26).
tt::Color4B pictureColour(int itemNumber) {
    // Each channel stays within 40..239, so the casts to a byte lose nothing. Item 1 gives (93,
    // 137, 71) and item 4 gives (52, 228, 164). The screenshot check relies on the colours being
    // distinct to tell which item sits on a slot.
    return tt::Color4B(static_cast<uint8_t>(40 + (itemNumber * 53) % 200),
                       static_cast<uint8_t>(40 + (itemNumber * 97) % 200),
                       static_cast<uint8_t>(40 + (itemNumber * 31) % 200), 255);
}

// One script with the outcome its seed leads to. Positions count from 1, like the button tags, so
// they need 1 subtracted before they index a list.
struct ScriptCase {
    const char* script;
    int quiz;
    long seed;
    const char* prompt;   // the first question's prompt
    const char* replay;   // what a wrong tap replays
    int rightPosition;
    int wrongPosition;
    const char* screenshot;  // "" when the script takes none
};

// The seed is passed to the player, and the prompt and right position must match what it deals, so
// changing a seed means changing those too. The number quiz is the one case whose replay differs
// from its prompt.
const ScriptCase kCases[] = {
    {"quiz_animal.txt", 4, 62, "select_lion.mp3", "select_lion.mp3", 3, 1, "quiz_grid.png"},
    {"quiz_letter.txt", 1, 8, "select_b.mp3", "select_b.mp3", 4, 1, "quiz_dieface.png"},
    {"quiz_number.txt", 2, 12, "select_7.mp3", "7.mp3", 4, 1, ""},
    {"quiz_colour.txt", 3, 4, "select_teal.mp3", "select_teal.mp3", 4, 1, "quiz_swatches.png"},
    {"quiz_fruit.txt", 7, 5, "select_pomo.mp3", "select_pomo.mp3", 1, 2, ""},
};

// GoogleTest calls this to name the parameter in its output; without it the struct would be shown
// as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.script << " --seed " << c.seed; }

// Frames at which each tap of a script is released, in script order.
std::vector<long long> tapReleaseFrames(const std::string& text) {
    // Replays only the timing of the script: waits and drags advance the frame count, a tap takes
    // one frame, and other commands take none. This must agree with how the player runs a script,
    // because the expected frames are computed from it.
    std::vector<player::Command> commands;
    std::string error;
    EXPECT_TRUE(player::parseScript(text, commands, error)) << error;
    std::vector<long long> out;
    long long frame = 0;
    for (const auto& c : commands) {
        using K = player::Command::Kind;
        if (c.kind == K::Wait) frame += player::framesFor(c.numbers[0], 1.0 / 60.0);
        // The count is advanced before it is stored, so the frame recorded is the one after the
        // press: with 60 frames already passed, the tap is released at frame 61.
        if (c.kind == K::Tap) out.push_back(++frame);
        // A drag takes at least one frame, even if its duration rounds to zero.
        if (c.kind == K::Drag) frame += std::max<long long>(1, player::framesFor(c.numbers[4], 1.0 / 60.0));
    }
    return out;
}

using TraceEvent = tt_test::FrameEvent;

// Scenes, sounds, log lines and host calls.
std::vector<TraceEvent> readTrace(const fs::path& path) {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : tt_test::readFrameEvents(path))
        if (e.ev != "store" && e.ev != "app" && !e.what.empty()) out.push_back(e);
    return out;
}

// Events of one frame, in order.
std::vector<std::string> at(const std::vector<TraceEvent>& events, long long frame) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.frame == frame) out.push_back(e.what);
    return out;
}
// Frames of the events equal to `what` within [from, to].
std::vector<long long> framesOf(const std::vector<TraceEvent>& events, const std::string& what,
                                long long from, long long to) {
    // Both ends count, and a repeated event appears once per occurrence, so comparing the result
    // with a one-element list also proves that the event happened just once.
    std::vector<long long> out;
    for (const auto& e : events)
        if (e.what == what && e.frame >= from && e.frame <= to) out.push_back(e.frame);
    return out;
}
// Sounds played within [from, to].
std::vector<std::string> playsBetween(const std::vector<TraceEvent>& events, long long from, long long to) {
    std::vector<std::string> out;
    // The prefix test accepts "play x.mp3" but not "log play sound call", which has the word
    // further in. Dropping five characters leaves the file name.
    for (const auto& e : events)
        if (e.frame >= from && e.frame <= to && e.what.rfind("play ", 0) == 0) out.push_back(e.what.substr(5));
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& what) {
    return std::find(list.begin(), list.end(), what) != list.end();
}

// The quiz layer's node in a dump, and its choice buttons by tag.
struct DumpedQuiz {
    // The pointers lead into the parsed dump, so the JsonValue given to findQuiz must outlive this
    // struct.
    const tt::JsonValue* layer = nullptr;
    std::vector<const tt::JsonValue*> choices;  // index = tag - 1
};

// Walks the tree parent first, so the layer is known before its own buttons are reached; buttons
// met before the layer are ignored.
void findQuiz(const tt::JsonValue& node, const std::string& className, DumpedQuiz& out) {
    const tt::JsonValue* cls = node.get("class");
    if (cls && cls->text == className) out.layer = &node;
    if (out.layer && cls && cls->text == "CustomMenuItemImage") {
        const int tag = static_cast<int>(node.get("tag")->number);
        // Tags outside 1..6 are not taken as choices, which keeps other menu buttons out of the
        // list.
        if (tag >= 1 && tag <= 6) {
            // The list grows to the highest tag seen, with null in the gaps: meeting tag 3 first
            // gives two nulls and the button. Callers must therefore check entries for null as
            // well as the size.
            if (out.choices.size() < static_cast<size_t>(tag)) out.choices.resize(tag, nullptr);
            out.choices[tag - 1] = &node;
        }
    }
    if (const tt::JsonValue* children = node.get("children"))
        for (const auto& child : children->items) findQuiz(child, className, out);
}

// The array must not be null; a missing field has to be ruled out by the caller.
std::vector<int> numbersOf(const tt::JsonValue* array) {
    std::vector<int> out;
    for (const auto& item : array->items) out.push_back(static_cast<int>(item.number));
    return out;
}

// The pixel at a design point (origin lower left) of a 768x1024 screenshot.
tt::Color3B pixelAt(const test_support::RgbaPicture& picture, float x, float designY) {
    return picture.rgbAt(static_cast<int>(x), static_cast<int>(1024 - designY));
}

class QuizScriptTest : public scene_test::SceneFixture,
                       public ::testing::WithParamInterface<ScriptCase> {
protected:
    void writeQuizContent(const catalogue::Quiz& data) {
        const catalogue::Theme& theme = catalogue::theme(data.theme);
        // A theme with an empty image folder takes its pictures from img/number.
        const std::string folder = theme.imageFolder[0] ? theme.imageFolder : "img/number";
        writeImage("img/themes/" + std::string(ui::kQuizBackground1), 640, 700, tt::Color4B(250, 240, 200, 255));
        writeImage("img/themes/" + std::string(ui::kQuizBackground2), 640, 700, tt::Color4B(220, 245, 220, 255));
        // The colour quiz needs only the placeholder picture, because its choices are checked by
        // their swatch colours from the colour table.
        if (data.kind == catalogue::QuizKind::Colour) {
            writeImage(folder + "/" + data.placeholderPicture, 100, 80, tt::Color4B(160, 160, 160, 255));
            return;
        }
        // Each picture is one flat colour, so a single pixel is enough to recognise its item in
        // the screenshot.
        for (int n = 1; n <= data.itemCount(); ++n)
            writeImage(folder + "/" + data.pictureOf(n), 120, 100, pictureColour(n));
    }
};

// "quiz_animal.txt" -> "animal"
std::string stem(const ScriptCase& c) {
    const std::string name = c.script;
    // Nine characters go: five for "quiz_" and four for ".txt". The 15 characters of
    // "quiz_animal.txt" leave 6. Script names must keep this form, as the stem also builds the
    // dump file names.
    return name.substr(5, name.size() - 9);
}
std::string caseName(const ::testing::TestParamInfo<ScriptCase>& info) { return stem(info.param); }

// An ASSERT leaves only the function it stands in, so callers wrap this in ASSERT_NO_FATAL_FAILURE
// to stop on a failed read.
void readDump(const fs::path& path, tt::JsonValue& value) {
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    ASSERT_TRUE(tt::parseJson(text.str(), value, error)) << error;
}

TEST_P(QuizScriptTest, PlaysAQuestionThroughThePlayer) {
    const ScriptCase c = GetParam();
    const catalogue::Quiz& data = catalogue::quiz(c.quiz);
    const std::string quizClass = "GameQuiz" + std::to_string(c.quiz);
    const fs::path player = test_paths::kPlayer;
    ASSERT_TRUE(fs::exists(player)) << "build the player first: " << player;
    std::ifstream scriptFile(test_paths::script(c.script));
    ASSERT_TRUE(scriptFile.good()) << test_paths::script(c.script);
    std::stringstream scriptText;
    scriptText << scriptFile.rdbuf();

    writeUiContent(true);
    writeQuizContent(data);
    const fs::path work = useDataFolder();
    const fs::path trace = work / "trace.jsonl";
    const std::string command = "cd " + shellQuoted(work) + " && " + shellQuoted(player) + " --headless --content " +
                                shellQuoted(contentDir()) + " --data " + shellQuoted(work) + " --seed " +
                                std::to_string(c.seed) + " --script " + shellQuoted(test_paths::script(c.script)) +
                                " --trace " + shellQuoted(trace) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::vector<TraceEvent> events = readTrace(trace);
    const std::vector<long long> taps = tapReleaseFrames(scriptText.str());
    ASSERT_EQ(taps.size(), 4u) << "icon, wrong choice, right choice, back";
    const long long opened = taps[0], wrong = taps[1] + kCallbackFrames,
                    right = taps[2] + kCallbackFrames, back = taps[3] + kCallbackFrames;

    // The icon opens the quiz at its release, and the prompt comes 1.0 s later.
    EXPECT_TRUE(contains(at(events, opened), "scene " + quizClass));
    EXPECT_TRUE(contains(at(events, opened), "log itemAnimation()"));
    EXPECT_EQ(at(events, opened + kSecond), (std::vector<std::string>{
                                                "log play sound call",
                                                std::string("log play sound Name ") + c.prompt, "stopAll",
                                                std::string("play ") + c.prompt}));

    // The first dump: the answer's position holds the prompted item.
    tt::JsonValue dump1;
    ASSERT_NO_FATAL_FAILURE(readDump(work / ("quiz_" + stem(c) + "_question1.json"), dump1));
    DumpedQuiz q1;
    findQuiz(dump1, quizClass, q1);
    ASSERT_NE(q1.layer, nullptr);
    ASSERT_EQ(q1.choices.size(), static_cast<size_t>(data.choiceCount));
    EXPECT_EQ(q1.layer->get("targetTag")->number, c.rightPosition);
    const std::vector<int> shown1 = numbersOf(q1.layer->get("shownItems"));
    const int answer = shown1.at(c.rightPosition - 1);
    EXPECT_EQ(data.promptOf(answer), c.prompt);
    EXPECT_EQ(q1.layer->get("shownNames")->items.at(c.rightPosition - 1).text, data.names.at(answer - 1));
    for (int p = 1; p <= data.choiceCount; ++p) {
        const tt::JsonValue* button = q1.choices[p - 1];
        ASSERT_NE(button, nullptr);
        const int item = shown1[p - 1];
        if (data.kind == catalogue::QuizKind::Colour) {
            const tt::JsonValue* swatch = &button->get("children")->items.back();
            ASSERT_EQ(swatch->get("name")->text, "colorLayer");
            const catalogue::Rgb rgb = catalogue::colourTable()[item - 1];
            EXPECT_EQ(numbersOf(swatch->get("color")), (std::vector<int>{rgb.red, rgb.green, rgb.blue}));
        } else {
            EXPECT_EQ(button->get("image")->text, data.pictureOf(item)) << "position " << p;
        }
    }

    // The wrong tap: "bad_1.mp3" 0.5 s after its activation, the replay 1.0 s after that,
    // and nothing else in between.
    EXPECT_EQ(framesOf(events, "play bad_1.mp3", wrong, right), std::vector<long long>{wrong + 30});
    EXPECT_EQ(framesOf(events, std::string("play ") + c.replay, wrong + 1, right),
              std::vector<long long>{wrong + 90});
    EXPECT_EQ(playsBetween(events, wrong, right - 1), (std::vector<std::string>{"bad_1.mp3", c.replay}));

    // The right tap: praise at its activation, the next question 3.5 s later, its prompt 1.0 s after.
    EXPECT_EQ(playsBetween(events, right, right), std::vector<std::string>{"good_1.mp3"});
    EXPECT_EQ(framesOf(events, "log itemAnimation()", right, back),
              std::vector<long long>{right + 210});
    tt::JsonValue dump2;
    ASSERT_NO_FATAL_FAILURE(readDump(work / ("quiz_" + stem(c) + "_question2.json"), dump2));
    DumpedQuiz q2;
    findQuiz(dump2, quizClass, q2);
    ASSERT_NE(q2.layer, nullptr);
    const std::vector<int> shown2 = numbersOf(q2.layer->get("shownItems"));
    const int target2 = static_cast<int>(q2.layer->get("targetTag")->number);
    ASSERT_GE(target2, 1);
    const std::string prompt2 = data.promptOf(shown2.at(target2 - 1));
    EXPECT_EQ(playsBetween(events, right + 1, back - 1), std::vector<std::string>{prompt2});
    EXPECT_EQ(framesOf(events, "play " + prompt2, right + 1, back), std::vector<long long>{right + 270});

    // Back: a new home menu and an interstitial request with 1, on the same frame.
    EXPECT_TRUE(contains(at(events, back), "scene HomeLayer"));
    EXPECT_TRUE(contains(at(events, back), "host showInterstitialAd 1"));

    // The screenshot shows the second question's choices on their slots.
    if (!c.screenshot[0]) return;
    const fs::path shot = work / c.screenshot;
    ASSERT_TRUE(fs::exists(shot)) << shot;
    if (const char* keep = std::getenv("TUMBLETOT_QUIZ_SCREENS"))
        fs::copy_file(shot, fs::path(keep) / c.screenshot, fs::copy_options::overwrite_existing);
    test_support::RgbaPicture picture;
    std::string error;
    ASSERT_TRUE(test_support::readRgbaPicture(shot.string(), picture, &error)) << error;
    ASSERT_EQ(picture.width, 768);
    ASSERT_EQ(picture.height, 1024);
    for (int p = 1; p <= data.choiceCount; ++p) {
        const catalogue::Slot& slot = data.slots[p - 1];
        const int item = shown2[p - 1];
        const tt::Color3B expected = data.kind == catalogue::QuizKind::Colour
                                         ? catalogue::colourOf(item)
                                         : test_support::rgbOf(pictureColour(item));
        const tt::Color3B seen =
            pixelAt(picture, static_cast<float>(slot.x * 768), static_cast<float>(slot.y * 1024));
        EXPECT_TRUE(test_support::expectColourNear(seen, expected, 0)) << "position " << p << " item " << item;
    }
}

// The stem ends each test's name, as in PlaysAQuestionThroughThePlayer/animal, so stems must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, QuizScriptTest, ::testing::ValuesIn(kCases), caseName);

}  // namespace
