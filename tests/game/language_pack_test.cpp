// The languages of the built content pack: headless runs of the player in a
// language (by option and by locale) take every voice and every worded
// picture from that language's overlay, the overlays are alike, and no
// language's prompts fell back to the English words.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/language.h"
#include "services/ui_assets.h"
#include "tt/json.h"
#include "support/file_text.h"
#include "support/trace_capture.h"
#include "tt/tsv.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

// Both or neither.
const std::string kPack = test_paths::kPlayer.empty() ? "" : test_paths::kPack;
const std::string kPlayer = kPack.empty() ? "" : test_paths::kPlayer;
const std::string kTour = test_paths::script("language_tour.txt").string();

// compare() clips to the length of s, so a string shorter than the prefix is unequal rather than
// out of range: "lang" does not start with "lang/".
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::vector<std::vector<std::string>> tsvRows(const fs::path& p) {
    return tt::tsvRows(test_support::readFileBytes(p));
}

// Files of an overlay, relative to it ("sound/animal/lion.mp3").
std::set<std::string> overlayFiles(const fs::path& overlay) {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(overlay))
        if (entry.is_regular_file()) out.insert(fs::relative(entry.path(), overlay).string());
    return out;
}

// Names of the folders under lang/, sorted because directory_iterator gives no fixed order;
// codes.front() is then the same reference language on each run.
std::vector<std::string> overlayCodes() {
    std::vector<std::string> codes;
    std::error_code ec;
    // The error_code overload reports a missing folder as false without throwing, so a pack with
    // no languages yields an empty list.
    if (!fs::is_directory(fs::path(kPack) / "lang", ec)) return codes;
    for (const auto& entry : fs::directory_iterator(fs::path(kPack) / "lang"))
        if (entry.is_directory()) codes.push_back(entry.path().filename().string());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// GTEST_SKIP returns from this helper alone, so a calling test must check IsSkipped() and return,
// or its body would go on without a pack. The empty paths are tested first because overlayCodes()
// builds on kPack.
void skipWithoutPack() {
    if (kPack.empty() || kPlayer.empty() || kTour.empty()) GTEST_SKIP() << "built without the content pack";
    if (overlayCodes().empty()) GTEST_SKIP() << "the content pack holds no language";
}

// --- The overlays themselves -------------------------------------------------------------

TEST(LanguagePack, EveryOverlayHoldsTheSameWordedFiles) {
    skipWithoutPack();
    if (IsSkipped()) return;
    const auto codes = overlayCodes();
    const fs::path lang = fs::path(kPack) / "lang";
    const auto reference = overlayFiles(lang / codes.front());
    EXPECT_GT(reference.size(), 300u);  // voices and pictures, not a stub
    for (const auto& code : codes) {
        const auto files = overlayFiles(lang / code);
        // A script of its own may bring its label font; nothing else may differ.
        for (const auto& f : reference)
            if (f != "fonts/Marker Felt.ttf") {
                EXPECT_TRUE(files.count(f)) << code << " lacks " << f << " (" << codes.front() << " has it)";
            }
        for (const auto& f : files) {
            if (f == "fonts/Marker Felt.ttf") continue;
            EXPECT_TRUE(reference.count(f)) << code << " has " << f << " (" << codes.front() << " lacks it)";
        }
        // Every overlay file replaces a file of the English pack, in the same folder.
        for (const auto& f : files)
            if (f != language::kDisplayNamesFile && f != language::kTextSettingsFile) {
                EXPECT_TRUE(fs::is_regular_file(fs::path(kPack) / f)) << code << ": " << f << " has no English file";
            }
    }
}

// The check names an overlay whose text settings would leave its labels unshaped:
// one copy of the pack (hard links; each changed file is a new one) with a
// different fault in each of four overlays, checked once.
TEST(LanguagePack, TheCheckRefusesTextSettingsThatWouldLeaveLabelsUnshaped) {
    const std::string& tool = test_paths::kContentTool;
    skipWithoutPack();
    if (IsSkipped()) return;
    const auto codes = overlayCodes();
    if (tool.empty() || codes.size() < 4) GTEST_SKIP() << "needs the content tool and four overlays";
    const fs::path copy = fs::temp_directory_path() / ("tumbletot-text-settings-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::copy(kPack, copy, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    const struct Case {
        const char* settings;  // null: no file
        const char* named;
    } cases[] = {
        {nullptr, "missing: language.tsv (belongs in lang/"},
        {"script\tZzzz\ndirection\tltr\n", "language.tsv: script 'Zzzz' is not the colour names'"},
        {"script\tLatn\ndirection\tsideways\n", "language.tsv: direction must be ltr or rtl, not 'sideways'"},
        // Not a shaping fault, but the same file: the week's first day orders the days theme.
        {"script\tLatn\ndirection\tltr\nfirstday\tmonday\n", "language.tsv: firstday must be sun .. sat, not 'monday'"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const fs::path file = copy / "lang" / codes[i] / language::kTextSettingsFile;
        fs::remove(file);
        if (cases[i].settings) std::ofstream(file) << cases[i].settings;
    }
    const std::string out = (copy / "check.txt").string();
    const int status = std::system(("'" + tool + "' check '" + copy.string() + "' > '" + out + "' 2>&1").c_str());
    const std::string report = test_support::readFileBytes(out);
    fs::remove_all(copy);
    EXPECT_NE(status, 0);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NE(report.find(cases[i].named), std::string::npos) << report;
    EXPECT_NE(report.find("missing: language.tsv (belongs in lang/" + codes[0] + ")"), std::string::npos) << report;
}

// Splits the manifest into English rows and rows per language, then pairs each English prompt with
// the overlay row of the same folder and file.
TEST(LanguagePack, EveryLanguagesPromptsDifferFromTheEnglishOnes) {
    skipWithoutPack();
    if (IsSkipped()) return;
    // Manifest: file, folder, source, licence, how it was made ("asks \"...\"").
    std::map<std::string, std::string> english;  // folder/file -> how
    std::map<std::string, std::map<std::string, std::string>> overlays;  // code -> folder/file -> how
    for (const auto& row : tsvRows(fs::path(kPack) / "MANIFEST.tsv")) {
        ASSERT_EQ(row.size(), 5u) << row.front();
        const std::string path = row[1] + "/" + row[0];
        if (startsWith(path, "lang/")) {
            // Searching from 5 starts just after "lang/". For "lang/es/sound/color/red.mp3" the
            // slash is at 7, so the code is substr(5, 2), "es", and the key from 8 on is
            // "sound/color/red.mp3", the form the English rows use.
            const size_t slash = path.find('/', 5);
            overlays[path.substr(5, slash - 5)][path.substr(slash + 1)] = row[4];
        } else {
            english[path] = row[4];
        }
    }
    int prompts = 0;
    for (const auto& code : overlayCodes()) {
        // Checked before overlays[code] is used, since operator[] would quietly add an empty entry
        // for a missing code.
        ASSERT_TRUE(overlays.count(code)) << code << " is not in the manifest";
        for (const auto& [path, how] : english) {
            if (!startsWith(how, "asks \"")) continue;
            ++prompts;
            auto it = overlays[code].find(path);
            ASSERT_NE(it, overlays[code].end()) << code << " has no prompt " << path;
            EXPECT_TRUE(startsWith(it->second, "asks \"")) << code << ": " << it->second;
            // Both texts are cut at the closing quote and colon, so that just the words asked are
            // compared and a different remark after them cannot hide an untranslated prompt.
            // Without that mark find() gives npos and the whole text is compared.
            EXPECT_NE(it->second.substr(0, it->second.find("\":")), how.substr(0, how.find("\":")))
                << code << " asks in English: " << path;
        }
    }
    // The count runs over all languages together. It fails a manifest in which no row starts with
    // the expected wording, where the loop above would check nothing and pass.
    EXPECT_GT(prompts, 100);
}

// The day cards count the week from each language's first day: Monday in most of
// Europe and China, Sunday in Brazil, India and Bangladesh, Saturday in Arabic, Sunday
// in English. The manifest tells the place each card shows ("day 1 of 7").
TEST(LanguagePack, DayCardsCountTheWeekFromTheLanguagesFirstDay) {
    skipWithoutPack();
    if (IsSkipped()) return;
    std::map<std::string, std::string> how;  // folder/file -> how
    for (const auto& row : tsvRows(fs::path(kPack) / "MANIFEST.tsv"))
        if (row.size() == 5) how[row[1] + "/" + row[0]] = row[4];
    const auto placeOf = [&](const std::string& folder, int day) {
        const std::string text = how[folder + "/day_" + std::to_string(day) + ".png"];
        const size_t at = text.find("day ");
        return at == std::string::npos ? std::string("(no place in: " + text + ")")
                                       : text.substr(at, text.find(',', at) - at);
    };
    const struct {
        const char* code;  // "" = the English pack
        int firstDay;      // the catalogue's day (1 Sunday ... 7 Saturday) numbered 1
    } cases[] = {{"", 1}, {"de", 2}, {"es", 2}, {"fr", 2}, {"it", 2}, {"zh-Hans", 2},
                 {"pt-BR", 1}, {"hi", 1}, {"bn", 1}, {"ar", 7}};
    const auto codes = overlayCodes();
    for (const auto& c : cases) {
        const std::string code = c.code;
        if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
        const std::string folder = code.empty() ? "img/days" : "lang/" + code + "/img/days";
        // The game orders the days theme from the same day, read from the overlay.
        static const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
        if (!code.empty()) {
            std::vector<std::string> firstDays;
            for (const auto& row : tsvRows(fs::path(kPack) / "lang" / code / language::kTextSettingsFile))
                if (row.size() == 2 && row[0] == "firstday") firstDays.push_back(row[1]);
            EXPECT_EQ(firstDays, std::vector<std::string>{kDays[c.firstDay - 1]}) << code;
        }
        for (int day = 1; day <= 7; ++day) {
            const int place = (day - c.firstDay + 7) % 7 + 1;
            EXPECT_EQ(placeOf(folder, day), "day " + std::to_string(place) + " of 7") << folder << " day " << day;
        }
    }
}

// --- Headless runs -------------------------------------------------------------------------

struct RunCase {
    const char* name;
    const char* arguments;    // extra player options
    const char* environment;  // locale variables for the run
    const char* overlay;      // "" = English
    const char* firstColour;  // the colour label on entry, then after "next"
    const char* nextColour;
};

class LanguageRun : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override {
        skipWithoutPack();
        if (IsSkipped()) return;
        // The process id and case name keep parallel runs apart. A folder left over under the same
        // name is deleted, so that old dumps cannot be read as new ones.
        work_ = fs::temp_directory_path() /
                ("tumbletot-lang-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(work_);
        fs::create_directories(work_);
    }
    void TearDown() override {
        // GoogleTest calls TearDown() after a skipped SetUp() too; work_ is still empty then.
        if (!work_.empty()) fs::remove_all(work_);
    }
    // Clears four inherited locale variables before setting the case's own, so that the machine's
    // language cannot decide the result. The cd makes the relative trace.jsonl and out.txt land in
    // work_.
    int run() const {
        const std::string command = "cd '" + work_.string() + "' && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " +
                                    GetParam().environment + " '" + kPlayer + "' --headless --content '" + kPack +
                                    "' --data '" + work_.string() + "' --seed 3 --script '" + kTour +
                                    "' --trace trace.jsonl " + GetParam().arguments + " > out.txt 2>&1";
        const int status = std::system(command.c_str());
        // system() returns a wait status, not an exit code. A shell that did not exit normally
        // becomes -1, which the test's comparison with 0 rejects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    tt::JsonValue dump(const std::string& name) const {
        tt::JsonValue root;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(tt::parseJson(test_support::readFileBytes(work_ / name), root, error)) << name << ": " << error;
        return root;
    }
    fs::path work_;
};

void eachNode(const tt::JsonValue& node, const std::function<void(const tt::JsonValue&)>& visit) {
    visit(node);
    if (const tt::JsonValue* children = node.get("children"))
        for (const auto& child : children->items) eachNode(child, visit);
}

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

TEST_P(LanguageRun, VoicesAndWordedPicturesComeFromTheLanguage) {
    const RunCase& c = GetParam();
    ASSERT_EQ(run(), 0) << test_support::readFileBytes(work_ / "out.txt");
    const std::string prefix = std::string("lang/") + c.overlay + "/";
    const bool english = std::string(c.overlay).empty();

    // Voices: everything but the music and the clicks speaks, so comes from the overlay.
    const std::set<std::string> unspoken = {ui::kWelcomeMusic, ui::kWinMusic, ui::kLoseMusic, ui::kClick,
                                            ui::kLevelClick};
    std::set<std::string> spoken;
    for (const tt::JsonValue& event : tt_test::readTraceFile(work_ / "trace.jsonl")) {
        ASSERT_NE(event.get("ev"), nullptr);
        if (event.get("ev")->text != "audio" || event.get("op")->text != "play") continue;
        const std::string file = event.get("file")->text;
        const std::string& line = file;  // what the messages name
        ASSERT_TRUE(event.get("found")->boolean) << line;
        const std::string path = event.get("path")->text;
        if (english || unspoken.count(file))
            EXPECT_FALSE(startsWith(path, "lang/")) << line;
        else
            EXPECT_TRUE(startsWith(path, prefix)) << line;
        if (!unspoken.count(file)) spoken.insert(file);
    }
    // The walk hears item names, a prompt, praise and try-again.
    for (const char* file : {"a.mp3", "red.mp3", "yellow.mp3", "circle.mp3", ui::kPraise, ui::kTryAgain})
        EXPECT_TRUE(spoken.count(file)) << file;
    EXPECT_TRUE(std::any_of(spoken.begin(), spoken.end(),
                            [](const std::string& f) { return startsWith(f, "select_"); }));

    // Pictures: every one the language has its own copy of is drawn from that copy.
    std::set<std::string> worded;
    for (const auto& code : overlayCodes())
        for (const auto& f : overlayFiles(fs::path(kPack) / "lang" / code)) worded.insert(fileName(f));
    for (const char* screen : {"home.json", "strip.json", "autoplay.json", "colour.json", "info.json", "quiz.json"}) {
        int fromOverlay = 0, wordedShown = 0;
        eachNode(dump(screen), [&](const tt::JsonValue& node) {
            const tt::JsonValue* image = node.get("image");
            if (!image || image->type != tt::JsonValue::Type::String || !node.get("found")->boolean) return;
            const std::string path = node.get("path")->text;
            if (startsWith(path, "lang/")) ++fromOverlay;
            if (!worded.count(image->text)) {
                EXPECT_FALSE(startsWith(path, "lang/")) << screen << ": " << path;
                return;
            }
            ++wordedShown;
            if (english)
                EXPECT_FALSE(startsWith(path, "lang/")) << screen << ": " << path;
            else
                EXPECT_TRUE(startsWith(path, prefix)) << screen << ": " << image->text << " from " << path;
        });
        if (std::string(screen) != "quiz.json" && std::string(screen) != "colour.json") {
            EXPECT_GT(wordedShown, 0) << screen;  // the home icons, the letter and info cards
        }
        if (english) {
            EXPECT_EQ(fromOverlay, 0) << screen;
        }
    }

    // The colour label, on entry (in the scene's capitals) and on the next colour.
    for (const auto& [screen, expected] : {std::pair<const char*, const char*>{"colour.json", c.firstColour},
                                           {"colour_next.json", c.nextColour}}) {
        std::vector<std::string> labels;
        eachNode(dump(screen), [&](const tt::JsonValue& node) {
            if (node.get("class")->text == "Label") labels.push_back(node.get("text")->text);
        });
        EXPECT_EQ(labels, std::vector<std::string>{expected}) << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LanguageRun,
    ::testing::Values(RunCase{"SpanishByOption", "--language es", "LANG=en_US.UTF-8", "es", "ROJO", "amarillo"},
                      RunCase{"FrenchByLocale", "", "LANG=fr_FR.UTF-8", "fr", "ROUGE", "jaune"},
                      RunCase{"EnglishOptionBeatsLocale", "--language en", "LANG=es_ES.UTF-8", "", "RED", "yellow"},
                      // Scripts without case, joined letters, right to left, Han characters.
                      RunCase{"ArabicByOption", "--language ar", "LANG=en_US.UTF-8", "ar", "أحمر", "أصفر"},
                      RunCase{"BengaliByLocale", "", "LANG=bn_BD.UTF-8", "bn", "লাল", "হলুদ"},
                      RunCase{"ChineseByTheLocaleOfChina", "", "LANG=zh_CN.UTF-8", "zh-Hans", "红色", "黄色"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
