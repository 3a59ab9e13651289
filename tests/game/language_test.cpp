// Choosing the language (option, locale, fallback), the overlay it installs and
// the display names of the colour label.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "autoplay/game_autoplay1.h"
#include "learn/learning_scene.h"
#include "learn/learning_scenes.h"
#include "scene_fixture_content.h"
#include "services/language.h"
#include "tt/renderer.h"
#include "tt/services.h"

namespace {

namespace fs = std::filesystem;

// --- Language tags --------------------------------------------------------------------

struct TagCase {
    // The name becomes the last part of the test's name through the lambda at the end of the list,
    // so it must be unique there and hold only letters, digits or underscores.
    const char* name;
    const char* input;
    // Codes in the order they are to be tried, the most exact first. Empty means that the input
    // names no language.
    std::vector<std::string> codes;
};

class LanguageTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(LanguageTag, LocaleOrCodeGivesTheCodesToTryInOrder) {
    // Whole lists are compared, so order and length count: "es_MX.UTF-8" loses its charset, its
    // underscore becomes a hyphen, and "es-MX" must come before the plain "es".
    EXPECT_EQ(language::candidates(GetParam().input), GetParam().codes);
}

// A script pushes the region out: "sr-Latn-RS" gives sr-Latn and sr. Chinese gains a script from
// its region, so zh_CN tries zh-Hans between zh-CN and zh, while zh_US has none to add. One bad
// subtag empties the list instead of shortening it: "es_../x" does not give "es". That matters
// because a code becomes a folder name under lang/.
INSTANTIATE_TEST_SUITE_P(
    Tags, LanguageTag,
    ::testing::Values(TagCase{"LocaleWithRegionAndCharset", "es_MX.UTF-8", {"es-MX", "es"}},
                      TagCase{"BrazilianLocale", "pt_BR", {"pt-BR", "pt"}},
                      TagCase{"CodeInAnyCase", "PT-br", {"pt-BR", "pt"}},
                      TagCase{"BareLanguage", "fr", {"fr"}},
                      TagCase{"ModifierDropped", "de_DE@euro", {"de-DE", "de"}},
                      TagCase{"ScriptSubtag", "sr_latn", {"sr-Latn", "sr"}},
                      TagCase{"ScriptAndRegion", "sr-Latn-RS", {"sr-Latn", "sr"}},
                      TagCase{"ChineseOfChina", "zh_CN.UTF-8", {"zh-CN", "zh-Hans", "zh"}},
                      TagCase{"ChineseOfTaiwan", "zh_TW", {"zh-TW", "zh-Hant", "zh"}},
                      TagCase{"ChineseTagWithScript", "zh-Hans-CN", {"zh-Hans", "zh"}},
                      TagCase{"BareChinese", "zh", {"zh", "zh-Hans"}},
                      TagCase{"ChineseOfElsewhere", "zh_US", {"zh-US", "zh"}},
                      TagCase{"SubtagTooLong", "sr-Latnx-RS", {}},
                      TagCase{"CLocale", "C.UTF-8", {}},
                      TagCase{"PosixLocale", "POSIX", {}},
                      TagCase{"Empty", "", {}},
                      TagCase{"PathClimbingOut", "../../etc", {}},
                      TagCase{"PathInRegion", "es_../x", {}},
                      TagCase{"SlashInLanguage", "e/s", {}},
                      TagCase{"OneLetter", "e", {}},
                      TagCase{"NotLatinLetters", "español", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Choosing ---------------------------------------------------------------------------

struct ChoiceCase {
    // Used as the suffix of the test's name, as in TagCase.
    const char* name;
    // The language asked for by option; "" leaves the choice to the environment.
    const char* option;
    // Only the variables listed here are set for the case. A variable set to "" differs from one
    // left out, and both must be passed over.
    std::map<std::string, std::string> environment;
    const char* chosen;     // "" = English
    // Whether the player is told that the wanted language is missing. English that was asked for,
    // or a locale naming no language, stays quiet.
    bool logsFallback;
};

// GameFixture is already a ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class LanguageChoice : public tt_test::GameFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, OptionThenLocaleThenEnglish) {
    const ChoiceCase& c = GetParam();
    // A language is held when its folder exists under lang/, so one file inside is enough to
    // create it. The cases can thus find es and pt-BR only.
    touchContent("lang/es/sound/animal/lion.mp3");
    touchContent("lang/pt-BR/sound/animal/lion.mp3");
    touchContent("lang/it");  // a file is not a language
    // Takes the place of getenv, so the locale of the machine running the tests cannot change the
    // result. Like getenv it gives null for an unset variable. The returned text belongs to the
    // test parameter, which outlives the call.
    auto read = [&](const char* name) -> const char* {
        auto hit = c.environment.find(name);
        return hit == c.environment.end() ? nullptr : hit->second.c_str();
    };
    EXPECT_EQ(language::choose(c.option, contentDir(), read), c.chosen);
    const auto lines = trace->logLines();
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("is not in the content pack") != std::string::npos;
    });
    EXPECT_EQ(logged, c.logsFallback);
    // One choice gives at most one message, however many codes were tried: pt_PT tries both pt-PT
    // and pt, yet may log only a single line.
    EXPECT_LE(lines.size(), 1u);
}

using Env = std::map<std::string, std::string>;
// The cases separate two kinds of failure. A variable that names no language ("C:../x", "::", "")
// hands over to the next variable, but a language the pack lacks ends in English with a message.
// Within LANGUAGE the list is walked in order: "fr:es" passes over fr and takes es, and LANG is
// not consulted. English counts as held, so "en_GB:es" stops at its first entry.
INSTANTIATE_TEST_SUITE_P(
    Choices, LanguageChoice,
    ::testing::Values(
        ChoiceCase{"OptionPicks", "es", {}, "es", false},
        ChoiceCase{"OptionBeatsLocale", "es", Env{{"LANG", "pt_BR.UTF-8"}}, "es", false},
        ChoiceCase{"OptionThePackLacksIsEnglishNotTheLocale", "de", Env{{"LANG", "es_ES"}}, "", true},
        ChoiceCase{"OptionEnglish", "en", Env{{"LANG", "es_ES"}}, "", false},
        ChoiceCase{"LangWithRegionFallsToLanguage", "", Env{{"LANG", "es_MX.UTF-8"}}, "es", false},
        ChoiceCase{"LangBrazil", "", Env{{"LANG", "pt_BR"}}, "pt-BR", false},
        ChoiceCase{"PortugalIsNotBrazil", "", Env{{"LANG", "pt_PT.UTF-8"}}, "", true},
        ChoiceCase{"LanguageVariableFirst", "", Env{{"LANGUAGE", "pt_BR"}, {"LC_ALL", "es_ES"}}, "pt-BR", false},
        ChoiceCase{"LanguageListTakesTheFirstHeld", "", Env{{"LANGUAGE", "fr:es"}, {"LANG", "pt_BR"}}, "es", false},
        ChoiceCase{"LanguageListEnglishFirst", "", Env{{"LANGUAGE", "en_GB:es"}}, "", false},
        ChoiceCase{"LanguageNamingNoLanguageFallsBackToLang", "",
                   Env{{"LANGUAGE", "C:../x"}, {"LANG", "es_ES.UTF-8"}}, "es", false},
        ChoiceCase{"LanguageOfColonsFallsBackToLcAll", "", Env{{"LANGUAGE", "::"}, {"LC_ALL", "pt_BR"}},
                   "pt-BR", false},
        ChoiceCase{"EmptyVariablesAreSkipped", "", Env{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "es_ES"}}, "es",
                   false},
        ChoiceCase{"LcAllBeatsLcMessages", "", Env{{"LC_ALL", "es_ES"}, {"LC_MESSAGES", "pt_BR"}}, "es", false},
        ChoiceCase{"LcMessagesBeatsLang", "", Env{{"LC_MESSAGES", "pt_BR"}, {"LANG", "es_ES"}}, "pt-BR", false},
        ChoiceCase{"LocaleThePackLacks", "", Env{{"LANG", "fr_FR.UTF-8"}}, "", true},
        ChoiceCase{"CLocaleIsEnglishQuietly", "", Env{{"LANG", "C.UTF-8"}}, "", false},
        ChoiceCase{"EnglishLocale", "", Env{{"LANG", "en_US.UTF-8"}}, "", false},
        ChoiceCase{"NoLocale", "", Env{}, "", false},
        ChoiceCase{"AFileIsNotALanguage", "", Env{{"LANG", "it_IT"}}, "", true},
        ChoiceCase{"JunkLocaleIsEnglishQuietly", "", Env{{"LANG", "../../etc"}}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Case and display names -----------------------------------------------------------------

TEST(LanguageCase, UpperCaseKnowsAccentsAndLeavesOtherScriptsAlone) {
    // Most accented pairs lie close together, but ÿ (bytes C3 BF) has its capital in another block
    // (C5 B8), so a fixed offset would miss it. The literals with stray bytes are split because a
    // hex escape takes in as many hex digits as follow: "\xffb" would read the b as part of the
    // number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rojo", "ROJO"},
        {"élan doré", "ÉLAN DORÉ"},
        {"grün", "GRÜN"},
        {"straße", "STRAßE"},          // no single capital
        {"ÿ", "Ÿ"},
        {"łódź", "ŁÓDŹ"},              // Latin Extended-A, both pairings
        {"ŀ ĸ ſ", "Ŀ ĸ ſ"},            // letters without a capital stay
        {"लाल", "लाल"},                // Devanagari has no case
        {"a\xff" "b", "A\xff" "B"},    // a stray byte passes through
        {"\xc3", "\xc3"},              // a cut sequence too
        {"\xc3" "b", "\xc3" "B"},      // and the letter after it is still read
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(language::upperCase(in), out) << in;
    // Only the first letter changes. Here it is two bytes long, so raising the first byte alone
    // would not do, and the rest of the phrase must keep its small letters.
    EXPECT_EQ(language::capitalised("éclair au citron"), "Éclair au citron");
    EXPECT_EQ(language::capitalised("lila"), "Lila");
}

// Scenes run with a small Spanish overlay that is incomplete on purpose: four colour names and a
// single voice. The gaps let the tests see the fall back to English entry by entry and file by
// file.
class LanguageScene : public scene_test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Columns are split by tabs, and the first is the catalogue's name for the colour. Fuchsia
        // is left out so that a test can meet a colour without a display name.
        writeContent("lang/es/display_names.tsv",
                     "# colour\tdisplay\nred\trojo\nyellow\tamarillo\nwhite\tblanco\nblue\tazul eléctrico\n");
        // Red is the only colour with a Spanish voice; the other colours must be heard from the
        // English folder.
        touchContent("lang/es/sound/color/red.mp3");
    }
    void TearDown() override {
        // The language is process-wide, so a test that left Spanish installed would pass it on to
        // the next one.
        language::reset();
        SceneFixture::TearDown();
    }
    // Searches the trace backwards for the newest "play", passing over other audio operations such
    // as stops that may follow it. Gives "" when nothing was played.
    std::string lastPath() const {
        const auto plays = trace->events("audio");
        for (auto it = plays.rbegin(); it != plays.rend(); ++it)
            if (it->get("op")->text == "play") return tt_test::scalarText(*it->get("path"));
        return "";
    }
};

// Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so a reader that did
// not look at the kind of file first would hang here instead of failing.
TEST_F(LanguageScene, ADisplayNameTableThatIsNoRegularFileIsRefusedAtOnce) {
    const fs::path table = fs::path(contentDir()) / "lang/es/display_names.tsv";
    const struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", table); }},
        {"too large", [&] { std::ofstream(table) << std::string(100 * 1024, '#') << "\nred\trojo\n"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the table of SetUp or of the round before. mkfifo and create_symlink fail on
        // an existing name, and the last case would otherwise write through the link into the
        // device.
        fs::remove(table);
        c.plant();
        ASSERT_TRUE(language::use("es"));  // the overlay itself is still used
        // The second argument is what comes back when the table has no entry for the first.
        EXPECT_EQ(language::displayed("red", "RED"), "RED");
        language::reset();
    }
}

TEST_F(LanguageScene, UseInstallsTheOverlayAndUnknownCodesLeaveEnglish) {
    EXPECT_FALSE(language::use("de"));
    EXPECT_EQ(language::current(), "");
    EXPECT_EQ(tt::FileUtils::instance().overlay(), "");
    // Joined to lang/, this path leads to the Spanish folder, which does exist. It must be refused
    // for its form, not because nothing is there.
    EXPECT_FALSE(language::use("../lang/es"));
    EXPECT_EQ(tt::FileUtils::instance().overlay(), "");
    ASSERT_TRUE(language::use("es"));
    EXPECT_EQ(language::current(), "es");
    EXPECT_EQ(tt::FileUtils::instance().overlay(), "lang/es");
    EXPECT_EQ(language::displayed("red", "red"), "rojo");
    // The empty code means English: it succeeds, and it must remove the overlay and the display
    // names installed just before.
    ASSERT_TRUE(language::use(""));
    EXPECT_EQ(tt::FileUtils::instance().overlay(), "");
    EXPECT_EQ(language::displayed("red", "red"), "red");
}

TEST_F(LanguageScene, TheColourLabelShowsTheDisplayNameInTheScenesCase) {
    writeUiContent();
    writeThemeContent(3);
    ASSERT_TRUE(language::use("es"));
    runScene(learn::createLearningScene(3));
    frames(1);
    auto* scene = runningLayer<learn::LearningScene>();
    ASSERT_NE(scene, nullptr);
    // The capitals belong to the scene's entry and not to the colour: the last step below returns
    // to red by its thumbnail and expects "rojo".
    EXPECT_EQ(scene->colorLabel->getString(), "ROJO");  // the entry's capitals
    EXPECT_EQ(lastPath(), "lang/es/sound/color/red.mp3");
    press(scene->nextButton.get());
    EXPECT_EQ(scene->colorLabel->getString(), "amarillo");
    EXPECT_EQ(lastPath(), "sound/color/yellow.mp3");  // the overlay lacks it: English
    press(scene->thumbnailButtons[5].get());
    // Thumbnails follow the catalogue's order, where 5 is blue and 6 is fuchsia. Blue also checks
    // that a name of two words with an accent arrives whole.
    EXPECT_EQ(scene->colorLabel->getString(), "azul eléctrico");
    press(scene->thumbnailButtons[6].get());
    EXPECT_EQ(scene->colorLabel->getString(), "fuchsia");  // not in the table: the catalogue's name
    press(scene->thumbnailButtons[0].get());
    EXPECT_EQ(scene->colorLabel->getString(), "rojo");
}

TEST_F(LanguageScene, TheSlideShowCapitalisesTheDisplayName) {
    writeUiContent();
    writeThemeContent(3);
    ASSERT_TRUE(language::use("es"));
    runScene(GameAutoplay1::createScene(3));
    auto* show = runningLayer<GameAutoplay1>();
    ASSERT_NE(show, nullptr);
    // The show opens with a capital on the first letter only, unlike the learning scene's full
    // capitals. After three seconds the second colour appears as the table writes it.
    EXPECT_EQ(show->colorLabel->getString(), "Rojo");
    advance(3.0);
    EXPECT_EQ(show->colorLabel->getString(), "amarillo");
}

// No language is used here, although the Spanish overlay lies in the content folder: its mere
// presence must change neither the label nor the voice.
TEST_F(LanguageScene, EnglishKeepsTheCataloguesNames) {
    writeUiContent();
    writeThemeContent(3);
    runScene(learn::createLearningScene(3));
    frames(1);
    auto* scene = runningLayer<learn::LearningScene>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->colorLabel->getString(), "RED");
    EXPECT_EQ(lastPath(), "sound/color/red.mp3");
}

// --- Damaged and odd overlays ---------------------------------------------------------------

// A voice device that cannot play what is not a sound (as SDL_mixer refuses junk).
class PickyAudio : public tt::AudioBackend {
public:
    bool play(int, const std::string& path, bool, float) override {
        std::ifstream in(path, std::ios::binary);
        std::string head(3, '\0');
        in.read(&head[0], 3);
        // A read of fewer than three bytes puts the stream into a failed state, so an empty or
        // missing file is refused as well as one with another beginning.
        const bool sound = in && head == "ID3";
        (sound ? played : refused).push_back(path);
        // False tells the engine that the device refused the file, which is what makes it turn to
        // the English voice.
        return sound;
    }
    void stop(int) override {}
    void stopAll() override {}
    void pauseAll() override {}
    void resumeAll() override {}
    std::vector<std::string> played, refused;
};

// The overlay's copy of a picture or a voice that does not decode gives way to
// the English one, as a missing copy does; the damage is reported once.
TEST_F(LanguageScene, ADamagedOverlayPictureOrVoiceGivesWayToTheEnglishOne) {
    // Only the English picture can be decoded, so a sprite of 200 by 150 proves which copy was
    // drawn.
    writeImage("img/themes/theme_icon_1.png", 200, 150);
    writeContent("sound/alphabet/a.mp3", "ID3 English voice");
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"junk", "<html>captive portal</html>"},
        {"an empty file", ""},
        {"a cut picture", std::string("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeContent("lang/es/img/themes/theme_icon_1.png", c.bytes);
        writeContent("lang/es/sound/alphabet/a.mp3", c.bytes);
        // Each round damages the same paths with other bytes. A cached texture would hide the new
        // bytes, and a warning remembered from the round before would not be given again, leaving
        // the count below at 0.
        tt::TextureCache::instance().clear();
        warnings.clear();
        tt::resetWarnings();
        ASSERT_TRUE(language::use("es"));
        auto icon = tt::Sprite::create("theme_icon_1.png");
        EXPECT_TRUE(icon->isFound());
        EXPECT_EQ(icon->getContentSize().width, 200);
        EXPECT_EQ(icon->getContentSize().height, 150);
        EXPECT_EQ(tt::FileUtils::instance().relativeToRoot(icon->getFoundPath()), "img/themes/theme_icon_1.png");
        auto again = tt::Sprite::create("theme_icon_1.png");  // known broken: straight to English
        EXPECT_EQ(again->getContentSize().width, 200);
        // Two sprites have asked for the picture by now, so a count of 1 shows that the second
        // request did not report it again. Warnings about other files are not counted.
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [](const std::string& w) { return w.find("lang/es/img/themes/theme_icon_1.png") !=
                                                                  std::string::npos; }),
                  1);

        PickyAudio picky;
        tt::Director::getInstance()->setAudioBackend(&picky);
        tt::AudioEngine::play2d("a.mp3");
        // The director was given a pointer to a local object, so the fixture's own device goes
        // back before the ASSERT, which may leave the test early.
        tt::Director::getInstance()->setAudioBackend(&audio);
        ASSERT_EQ(picky.played.size(), 1u);
        EXPECT_EQ(tt::FileUtils::instance().relativeToRoot(picky.played[0]), "sound/alphabet/a.mp3");
        language::reset();
    }
}

// An overlay folder that cannot be entered plays English and says why, once.
TEST_F(LanguageScene, AnOverlayThatCannotBeEnteredIsEnglishWithAMessage) {
    const fs::path lang = fs::path(contentDir()) / "lang";
    const struct Case {
        const char* what;
        std::function<void()> plant;
        const char* why;
    } cases[] = {
        {"a link to itself", [&] { fs::create_directory_symlink(lang / "pt-BR", lang / "pt-BR"); },
         "Too many levels of symbolic links"},
        {"two links in a ring", [&] {
             fs::create_directory_symlink(lang / "xx", lang / "pt-BR");
             fs::create_directory_symlink(lang / "pt-BR", lang / "xx");
         }, "Too many levels of symbolic links"},
        {"a dangling link", [&] { fs::create_directory_symlink(lang / "gone", lang / "pt-BR"); },
         "No such file or directory"},
        {"a file", [&] { std::ofstream(lang / "pt-BR") << "x"; }, "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link itself without following it, which is what allows loops and dangling
        // links to be cleared. A name that is not there is no error.
        fs::remove(lang / "pt-BR");
        fs::remove(lang / "xx");
        c.plant();
        warnings.clear();
        tt::resetWarnings();
        // The option alone names the language here, so no reader for locale variables is passed.
        EXPECT_EQ(language::choose("pt-BR", contentDir(), nullptr), "");
        ASSERT_EQ(warnings.size(), 1u);
        // The message must name the folder, give the cause and say that English plays instead, so
        // that a user can mend the pack from it.
        EXPECT_NE(warnings[0].find("'lang/pt-BR'"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.why), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("English"), std::string::npos) << warnings[0];
        EXPECT_EQ(language::choose("es", contentDir(), nullptr), "es") << "the other overlays still play";
    }
}

// The overlay's text settings decide the script and direction labels are shaped in.
TEST_F(LanguageScene, TheOverlaysTextSettingsShapeTheLabels) {
    writeUiContent();
    writeThemeContent(3);
    // The second case leaves the direction out and gets left to right. The third has two values
    // that are not accepted: each falls back on its own default, and the overlay is still used.
    const struct Case {
        const char* settings;
        const char* script;
        tt::TextDirection direction;
    } cases[] = {
        {"script\tArab\ndirection\trtl\n", "Arab", tt::TextDirection::RightToLeft},
        {"# comment\nscript\tDeva\n", "Deva", tt::TextDirection::LeftToRight},
        {"script\t../x\ndirection\tsideways\n", "", tt::TextDirection::LeftToRight},
        {nullptr, "", tt::TextDirection::LeftToRight},  // no file: Latin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no file");
        // Clears the settings of the round before; without this the last case would find the file
        // of the third instead of none.
        fs::remove(fs::path(contentDir()) / "lang/es" / language::kTextSettingsFile);
        if (c.settings) writeContent(std::string("lang/es/") + language::kTextSettingsFile, c.settings);
        // The settings are in place before the language is used, and reset() at the end of the
        // round makes the next use() start from English.
        ASSERT_TRUE(language::use("es"));
        runScene(learn::createLearningScene(3));
        frames(1);
        auto* scene = runningLayer<learn::LearningScene>();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->colorLabel->shapedScript(), c.script);
        EXPECT_EQ(scene->colorLabel->shapedDirection(), c.direction);
        EXPECT_GE(scene->colorLabel->outline(), 3) << "the colour label is ringed";
        language::reset();
    }
}

}  // namespace
