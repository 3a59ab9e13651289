#include "tools/content/pack_plan.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "catalogue/theme_catalogue.h"
#include "services/language.h"
#include "services/ui_assets.h"
#include "tt/presentation.h"

namespace fs = std::filesystem;

namespace pack {

std::string scriptOfText(const std::string& text) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.c_str(), static_cast<int>(text.size()), 0, -1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    hb_script_t found = HB_SCRIPT_LATIN;
    for (unsigned i = 0; i < count; ++i) {
        const hb_script_t s = hb_unicode_script(unicode, info[i].codepoint);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) {
            found = s;
            break;
        }
    }
    hb_buffer_destroy(buffer);
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(found), tag);
    return tag;
}

std::string directionOfScript(const std::string& script) {
    const hb_script_t s = hb_script_from_string(script.c_str(), -1);
    return hb_script_get_horizontal_direction(s) == HB_DIRECTION_RTL ? "rtl" : "ltr";
}

namespace {

// Picture sizes, chosen against the scenes' layouts (design units of tt::kDesignSize).
struct Size {
    int w, h;
};
constexpr Size kBigPicture{360, 380};    // in the 550 x 600 panel, clear of previous/next at 0.2/0.8 W
constexpr Size kQuizPicture{150, 150};   // shown at scale 1.5 in the six-slot grid
constexpr Size kInfoPicture{tt::kDesignWidth, 420};   // taller than the 0.2 H band, so it scrolls
constexpr Size kHomeIcon{180, 130};      // shown at 1.5 in two columns 0.4 W apart, rows 0.23 H apart
// Strip thumbnails: the strip's rows are placed from the first thumbnail's size, so the
// size decides where the rows fall; these centre the rows in the full-width 0.2 H strip.
Size thumbnailSize(int theme) {
    // The widths follow from the rows: nine letters of 62 take 558 units, which centred in 768
    // gives 105..663. A change of width here moves a whole row, and a change of height moves the
    // rows up or down.
    switch (theme) {
        case 1: return {62, 60};   // rows of 9, 9, 8: 105..663, 124..620; rows at 2.7, 1.7, 0.7 h
        case 2: return {70, 60};   // rows of 7, 7, 6: 140..630, 175..595
        case 9: return {85, 79};   // rows of 6: 128..638; rows at 1.8, 0.8 h
        case 10: return {85, 79};  // steps of 1.2 w, rows of 4 and 3: 196..587, 230..519
        default: return {70, 60};
    }
}

// These credit strings are stored in each job's licence field. Pictures choose between them by the
// kind of art they use, so a new source of art needs its own string.
const char* kTwemojiLicence = "CC-BY-4.0 (Twemoji graphics)";
const char* kOwnLicence = "made for this pack (see README)";

std::string capitalised(const std::string& s) { return language::capitalised(s); }

// Works byte by byte, so it suits plain ASCII letters; in the default C locale the bytes of a
// multi-byte letter pass through unchanged.
std::string upper(std::string s) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold for UTF-8 bytes.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "%d" replaced by the number: the pattern is data, never a printf format.
std::string withNumber(std::string pattern, int n) {
    // Only the first "%d" is replaced, and a pattern without one comes back as it was. "month %d
    // of 12" with 3 gives "month 3 of 12".
    const size_t at = pattern.find("%d");
    if (at != std::string::npos) pattern.replace(at, 2, std::to_string(n));
    return pattern;
}

const catalogue::Theme& themeOf(const content::RequiredFile& f) { return catalogue::theme(f.theme); }

// Speech: festival's US English HTS voice, a little slower than its own pace
// (at its own pace a few short letters reach full scale inside the synthesiser).
const char* kVoice = "voice_cmu_us_slt_arctic_hts";
const char* kVoiceParams = "cmu_us_slt_arctic_hts::hts_engine_params";
const char* kVoiceLicence = "BSD-style (festival, CSTR; slt voice, CMU and NITech): see LICENSES";
// A factor on the caller's speed: speech() multiplies it by speed / 125, so the usual speed of 125
// gives a rate of 0.9.
constexpr double kRate = 0.9;
constexpr double kLeadIn = 0.1;  // seconds of silence before the first sound

// Festival reads a bare capital "A" as the article; letter names are spelled as said.
std::string festivalText(const std::string& written) {
    // Splits the text into words and separators and copies both, changing only a word that is
    // exactly "A". "A is for apple" becomes "ay is for apple", while "Apple" and a lower-case "a"
    // stay as written.
    std::string out, token;
    auto flush = [&] {
        out += token == "A" ? "ay" : token;
        token.clear();
    };
    for (char c : written) {
        // Apostrophes and hyphens count as part of a word, so a capital A joined to something by
        // either of them is not taken for the letter's name.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-') {
            token += c;
        } else {
            flush();
            out += c;
        }
    }
    // A word that ends the text has no separator after it, so without this last flush it would be
    // lost.
    flush();
    return out;
}

// Gives the pitch in hertz, as text for sox, of a note written as a capital letter A to G, an
// optional # or b, and an octave. The octave is required: std::stoi throws without it.
std::string noteFrequency(const std::string& name) {
    // The position of a letter in this string is its distance in semitones above C, with spaces
    // where the sharps lie: C is 0, E is 4, F is 5, A is 9. The spacing must not be altered.
    static const std::string letters = "C D EF G A B";
    if (name == "R") return "0";
    int semitone = static_cast<int>(letters.find(name[0]));
    size_t at = 1;
    if (at < name.size() && name[at] == '#') ++semitone, ++at;
    if (at < name.size() && name[at] == 'b') --semitone, ++at;
    int octave = std::stoi(name.substr(at));
    // MIDI numbering puts A4 at 69: 12 * (4 + 1) + 9. That makes the exponent below zero for A4
    // and gives 440.00, while C5 is 72 and gives 523.25.
    int midi = 12 * (octave + 1) + semitone;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", 440.0 * std::pow(2.0, (midi - 69) / 12.0));
    return buffer;
}

// "C5:1 E5:2 R:1" -> (note, beats)
std::vector<std::pair<std::string, double>> parseTune(const std::string& tune) {
    // Words are split on white space, and a lone "|" may be used as a bar line without adding a
    // note. A word without a colon lasts one beat, so "C5 E5:2" gives C5 for 1 and E5 for 2.
    std::istringstream in(tune);
    std::vector<std::pair<std::string, double>> out;
    std::string word;
    while (in >> word) {
        if (word == "|") continue;
        auto colon = word.find(':');
        out.emplace_back(word.substr(0, colon), colon == std::string::npos ? 1.0 : std::stod(word.substr(colon + 1)));
    }
    return out;
}

}  // namespace

// Finds the fonts and checks that the installed content is there before any planning starts. The
// directory is made absolute first, so the stored paths stay valid if the working directory
// changes later.
Sources locateSources(const std::string& dir) {
    Sources s;
    s.dir = fs::absolute(dir).lexically_normal().string();
    s.roundFont = s.dir + "/node_modules/@expo-google-fonts/fredoka/600SemiBold/Fredoka_600SemiBold.ttf";
    s.markerFont =
        s.dir + "/node_modules/@expo-google-fonts/permanent-marker/400Regular/PermanentMarker_400Regular.ttf";
    // One emoji file stands for the whole emoji package, so this catches a package that was not
    // installed but not a single missing picture. The first path that does not exist is the one
    // reported.
    for (const auto& f : {s.dir + "/items.tsv", s.roundFont, s.markerFont,
                          s.dir + "/node_modules/@twemoji/svg/1f981.svg"})
        if (!fs::exists(f))
            throw std::runtime_error("content sources incomplete, missing " + f +
                                     " (run npm ci in content-src)");
    return s;
}

bool carriesWords(const content::RequiredFile& f) {
    switch (f.kind) {
        case content::Kind::Font: return false;
        case content::Kind::Sound: return f.role != "ui" || f.file == ui::kPraise || f.file == ui::kTryAgain;
        case content::Kind::Image: break;
    }
    if (f.role == "ui")
        return f.file == ui::kWelcomeBackground || f.file == ui::kMakerLogo || f.file == ui::kLoadingText ||
               f.file == ui::kPopupBackground || f.file == ui::kPlaceholder || f.file == ui::kEffectsOn || f.file == ui::kEffectsOff ||
               f.file == ui::kMusicOn || f.file == ui::kMusicOff;
    if (f.role.rfind("home icon", 0) == 0 || f.role == "info picture") return true;
    if (f.role == "quiz picture") return false;
    const int theme = catalogue::theme(f.theme).number;
    if (f.role == "thumbnail") return theme == 9 || theme == 10;  // letters and numbers are only signs
    return theme != 2;  // a number card is its digits and dots
}

// Finds the file of a font family by the package folder's naming: lower case, with hyphens for
// spaces, so "Noto Sans" is looked for under "noto-sans".
std::string fontFileOf(const Sources& sources, const std::string& family) {
    std::string folder;
    for (char c : family) folder += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const fs::path dir = fs::path(sources.dir) / "node_modules/@expo-google-fonts" / folder;
    // Weights are tried from the heaviest down, and the first folder that holds a .ttf wins. A
    // family without a semi-bold therefore still works, with thinner lettering.
    for (const char* weight : {"600SemiBold", "500Medium", "400Regular"}) {
        // With an error code, a folder that cannot be examined counts as absent and the next
        // weight is tried, instead of an exception ending the search.
        std::error_code ec;
        if (!fs::is_directory(dir / weight, ec)) continue;
        for (const auto& entry : fs::directory_iterator(dir / weight))
            if (entry.path().extension() == ".ttf") return entry.path().string();
    }
    throw std::runtime_error("no TTF of the font family \"" + family + "\" in " + dir.string() +
                             " (add its @expo-google-fonts package to content-src/package.json)");
}

int Planner::dayOfWeek(int item) const {
    const int first = language_ ? language_->firstDay : 0;
    return (item - 1 - first + 7) % 7 + 1;
}

bool Planner::rightToLeft() const {
    if (!language_) return false;
    const std::string& name = language_->name;  // written in the language's own script
    for (size_t i = 0, n = 0; i < name.size(); i += n) {
        n = utf8Length(name, i);
        const long c = codePoint(name, i, n);
        if ((c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return true;
    }
    return false;
}

// A null language plans the base pack, and a given one plans its overlay. The base data is loaded
// in the initialiser list, so it is already there when applyLanguage() puts the language on top of
// it.
Planner::Planner(const Sources& sources, const LanguageInfo* language)
    : sources_(sources), data_(sources.dir), art_(sources.dir) {
    if (language) {
        language_ = *language;
        data_.applyLanguage(*language);
        // languageFont_ stays empty for a language that names no font of its own. The rest of the
        // class tests for that instead of looking at the language again.
        if (!language->font.empty()) languageFont_ = fontFileOf(sources, language->font);
    }
    measure_ = std::make_unique<TextMeasure>(sources.roundFont);
    if (!languageFont_.empty()) languageMeasure_ = std::make_unique<TextMeasure>(languageFont_);
    // The lexicon is optional. Without the file lexicon_ is empty and adds nothing to the voice
    // setup.
    const std::string lexicon = sources.dir + "/festival-lexicon.scm";
    if (fs::exists(lexicon)) lexicon_ = readFile(lexicon);
    // Also optional: the first column is the exact text to be spoken and the second the rate to
    // use for it. Rows with fewer than two columns are skipped, and a second column that is not a
    // number throws.
    const std::string rates = sources.dir + "/voice-rates.tsv";
    if (fs::exists(rates))
        for (const auto& row : readTsv(rates))
            if (row.size() >= 2) voiceRates_[row[0]] = std::stod(row[1]);
}

Planner::~Planner() = default;

// Lists the font files the pictures may be drawn with. The language's font comes last and only
// when there is one.
std::vector<std::string> Planner::fontFiles() const {
    std::vector<std::string> files = {sources_.roundFont, sources_.markerFont};
    if (!languageFont_.empty()) files.push_back(languageFont_);
    return files;
}

std::vector<Job> Planner::plan() const {
    std::vector<Job> jobs;
    for (const auto& f : content::requiredContent()) {
        if (!language_) {
            jobs.push_back(planOne(f));
            continue;
        }
        // The label font too, when the language's script needs its own.
        const bool ownFont = f.kind == content::Kind::Font && !languageFont_.empty();
        if (!carriesWords(f) && !ownFont) continue;
        Job job = planOne(f);
        job.relativePath = language::overlayFolder(language_->code) + "/" + job.relativePath;
        jobs.push_back(std::move(job));
    }
    if (language_) {
        jobs.push_back(displayNames());
        jobs.push_back(textSettings());
    }
    return jobs;
}

// Makes the table that gives each colour's name in the language, one line per colour: the
// catalogue's name, a tab, then the caption. A colour without a caption stops the planning, so the
// table is never written with gaps.
Job Planner::displayNames() const {
    const auto& colours = catalogue::theme(3);
    std::string table = "# colour\tits name in " + language_->name + "\n";
    for (const auto& name : colours.names) {
        const ItemData* d = data_.item(colours.key, name);
        if (!d || d->caption.empty())
            throw std::runtime_error("lang/" + language_->code + "/items.tsv: no caption for colours / " + name);
        table += name + "\t" + d->caption + "\n";
    }
    Job job;
    // This file is not in the required list, so its entry is put together by hand. plan() asks for
    // it only when there is a language, which is why language_ can be used here without a test.
    job.required = content::RequiredFile{kDisplayNamesFile, content::Kind::Font, language::overlayFolder(language_->code),
                                         "display names", 3, 0, "", "the colour labels' names"};
    job.relativePath = language::overlayFolder(language_->code) + "/" + kDisplayNamesFile;
    // The input and the result share one name, so the job needs no steps: the text given as input
    // is already the finished file.
    job.inputs[kDisplayNamesFile] = table;
    job.result = kDisplayNamesFile;
    job.source = "content-src/lang/" + language_->code + "/items.tsv";
    job.licence = kOwnLicence;
    job.how = "the colours' captions, keyed by the catalogue's names";
    return job;
}

// The script and direction the game shapes the language's labels in: as the
// language says, else those of the first letters of its colour names (HarfBuzz's
// script of each character), so a new script needs no setting to come out right.
// With them the week's first day, which orders the days theme at run time.
Job Planner::textSettings() const {
    std::string script = language_->script, direction = language_->direction;
    if (script.empty()) {
        std::string names;
        for (const auto& name : catalogue::theme(3).names)
            if (const ItemData* d = data_.item(catalogue::theme(3).key, name)) names += d->caption;
        script = scriptOfText(names);
    }
    if (direction.empty()) direction = directionOfScript(script);
    Job job;
    job.required = content::RequiredFile{language::kTextSettingsFile, content::Kind::Font,
                                         language::overlayFolder(language_->code), "text settings", 0, 0, "",
                                         "the script and direction of the language's labels, its first weekday"};
    job.relativePath = language::overlayFolder(language_->code) + "/" + language::kTextSettingsFile;
    static const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    job.inputs[language::kTextSettingsFile] = "# how the game shapes the labels of " + language_->name +
                                              "\nscript\t" + script + "\ndirection\t" + direction +
                                              "\n# the week's first day: the days theme starts there\nfirstday\t" +
                                              kDays[language_->firstDay % 7] + "\n";
    job.result = language::kTextSettingsFile;
    job.source = "content-src/lang/" + language_->code + "/language.tsv";
    job.licence = kOwnLicence;
    job.how = language_->script.empty() ? "the script of the colour names, found by HarfBuzz"
                                        : "as language.tsv says";
    return job;
}

// Text in a script the round font lacks is measured in the language's font, as it is drawn.
const TextMeasure& Planner::measureFor(const std::string& s) const {
    // The choice is made for the whole string, not letter by letter, so a label is measured with
    // one font throughout. languageMeasure_ is null without a language font and has to be tested
    // first.
    return languageMeasure_ && !measure_->holds(s) ? *languageMeasure_ : *measure_;
}

// Returns the largest whole font size that keeps the text within maxWidth, or the given size if it
// fits already; it never enlarges. At size 44, a word 400 wide with 320 allowed gives 44 * 320 /
// 400 = 35.2, so 35. Rounding down keeps the result inside the limit.
double Planner::fit(const std::string& s, double size, double maxWidth) const {
    double w = measureFor(s).width(s, size);
    return w > maxWidth ? std::floor(size * maxWidth / w) : size;
}

namespace {

// Han, kana and the full-width forms: scripts written without spaces, where a line
// may break between any two characters.
bool breaksAnywhere(long c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Closing punctuation never starts a line (，。！？、：；」）).
bool closesLine(long c) {
    return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF01 || c == 0xFF1F || c == 0xFF1A || c == 0xFF1B ||
           c == 0x300D || c == 0xFF09 || c == 0x201D;
}

// The text's breakable pieces and whether a space joins each to the one before.
std::vector<std::pair<std::string, bool>> wrapPieces(const std::string& s) {
    std::vector<std::pair<std::string, bool>> pieces;
    bool spaced = false;
    for (size_t i = 0, n = 0; i < s.size(); i += n) {
        n = utf8Length(s, i);
        if (s[i] == ' ') {
            spaced = true;
            continue;
        }
        const long c = codePoint(s, i, n);
        const std::string ch = s.substr(i, n);
        const bool alone = breaksAnywhere(c) && !closesLine(c);
        const bool glued = !pieces.empty() && !spaced &&
                           (closesLine(c) || (!alone && !breaksAnywhere(codePoint(pieces.back().first, 0,
                                                                          utf8Length(pieces.back().first, 0)))));
        if (glued) pieces.back().first += ch;
        else pieces.push_back({ch, spaced && !pieces.empty()});
        spaced = false;
    }
    return pieces;
}

}  // namespace

std::vector<std::string> Planner::wrap(const std::string& s, double size, double maxWidth) const {
    std::vector<std::string> lines;
    std::string line;
    for (const auto& [word, spaced] : wrapPieces(s)) {
        std::string candidate = line.empty() ? word : line + (spaced ? " " : "") + word;
        if (!line.empty() && measureFor(candidate).width(candidate, size) > maxWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Finds the data row for a required file and, if nameOut is given, the catalogue name it was found
// under. Callers get a reference, not a copy, and a missing row throws.
const ItemData& Planner::itemData(const content::RequiredFile& f, std::string* nameOut) const {
    const auto& theme = themeOf(f);
    // Quiz and autoplay copies may spell an item their own way ("pomo", "strawberry"):
    // the item number then says which catalogue item it is.
    std::string name = theme.nameOf(f.item);
    // The file's own word wins over its item number when it is spelled exactly as in the
    // catalogue.
    for (const auto& n : theme.names)
        if (n == f.word) name = n;
    if (nameOut) *nameOut = name;
    if (const ItemData* d = data_.item(theme.key, name)) return *d;
    if (theme.number == 2) {  // numbers say themselves
        // The returned reference must outlive this call, hence the static storage, one per thread.
        // The next number looked up on the same thread overwrites it, so a caller must be done
        // with one number before asking for another.
        static thread_local ItemData number;
        number = ItemData{name, Art{}, "", ""};
        return number;
    }
    throw std::runtime_error("content-src/items.tsv has no row for " + std::string(theme.key) + " / " +
                             name + " (needed by " + f.file + ")");
}

// Words the credit for a piece of art. Anything that is neither an emoji nor a drawn file is
// credited to the tool itself, which includes shapes made in code.
std::string Planner::artSource(const Art& art) const {
    switch (art.kind) {
        case Art::Kind::Emoji: return "Twemoji " + art.name + ".svg (@twemoji/svg)";
        case Art::Kind::Drawn: return "content-src/drawn/" + art.name + ".svg";
        default: return "drawn by tumbletot-content";
    }
}

Job Planner::image(const content::RequiredFile& f, const Svg& svg, const std::string& source,
                   const std::string& licence, const std::string& how) const {
    Job job;
    job.required = f;
    job.relativePath = f.folder + "/" + f.file;
    std::string picture = svg.str();
    std::map<std::string, std::string> families = {{kRoundFont, sources_.roundFont},
                                                   {kMarkerFont, sources_.markerFont}};
    if (!languageFont_.empty() && carriesWords(f)) {
        // A text the round font can draw whole ("quorvex", "ABC", "123") keeps it, as
        // every other language shows it (and as fit() measured it); any other text takes
        // the language's script first and the round font for anything it lacks.
        const std::string from = std::string("font-family=\"") + kRoundFont + "\"";
        const std::string to = "font-family=\"" + language_->font + ", " + kRoundFont + "\"";
        for (size_t at = picture.find("<text"); at != std::string::npos; at = picture.find("<text", at + 1)) {
            const size_t open = picture.find('>', at), close = picture.find("</text>", at);
            if (open == std::string::npos || close == std::string::npos) break;
            std::string inner;  // the words, without the tspans around some letters
            for (size_t i = open + 1, tag = 0; i < close; ++i) {
                if (picture[i] == '<') tag = 1;
                else if (picture[i] == '>') tag = 0;
                else if (!tag) inner += picture[i];
            }
            const size_t family = picture.find(from, at);
            if (family == std::string::npos || family > open || measure_->holds(inner)) continue;
            picture.replace(family, from.size(), to);
        }
        families[language_->font] = languageFont_;
    }
    // A right-to-left text keeps its end punctuation at its end: the picture's base
    // direction is left to right, so a mark (RLM) at each end of the text makes the
    // neutral characters there (". ! ?") take the direction of the words beside them.
    for (size_t at = picture.find("<text"); at != std::string::npos; at = picture.find("<text", at + 1)) {
        const size_t open = picture.find('>', at), close = picture.find("</text>", at);
        if (open == std::string::npos || close == std::string::npos) break;
        bool rtl = false;
        for (size_t i = open + 1, n = 0; i < close && !rtl; i += n) {
            n = utf8Length(picture, i);
            const long c = codePoint(picture, i, n);
            rtl = (c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
        }
        if (!rtl) continue;
        static const std::string kRlm = "\u200F";
        picture.insert(close, kRlm);
        picture.insert(open + 1, kRlm);
    }
    const std::string lacking = missingGlyphs(picture, families);
    if (!lacking.empty()) throw std::runtime_error(f.file + ": the fonts have no glyph for " + lacking);
    job.inputs["picture.svg"] = picture;
    job.steps.push_back({"rsvg-convert", "-w", std::to_string(static_cast<int>(svg.width())), "-h",
                         std::to_string(static_cast<int>(svg.height())), "-f", "png", "-o",
                         "picture.png", "picture.svg"});
    job.result = "picture.png";
    job.toJpeg = fs::path(f.file).extension() == ".jpg";
    job.source = source;
    job.licence = licence;
    job.how = how + ", SVG rasterised with rsvg-convert at " + std::to_string(static_cast<int>(svg.width())) +
              "x" + std::to_string(static_cast<int>(svg.height())) + (job.toJpeg ? ", saved as JPEG" : "");
    return job;
}

Job Planner::speech(const content::RequiredFile& f, const std::string& words, int speed, int pitch,
                    const std::string& how) const {
    (void)pitch;  // the HTS voice keeps its own pitch
    Job job;
    job.required = f;
    job.relativePath = f.folder + "/" + f.file;
    if (language_) {
        // A language speaks in its espeak-ng voice, rendered in a batch like the
        // English voice and levelled and finished the same way.
        if (language_->rate > 0) speed = language_->rate;
        job.speak = words;
        job.synthesiser = Job::Synthesiser::EspeakNg;
        job.espeakVoice = language_->voice;
        job.espeakSpeed = speed;
        job.espeakPitch = pitch;
        job.voiceSetup = "espeak-ng -v " + language_->voice + " -s " + std::to_string(speed) + " -p " +
                         std::to_string(pitch) + "\n";
        job.steps.push_back({"sox", "-R", "speech.wav", "-r", "22050", "-c", "1", "-b", "16", "voice.wav", "pad",
                             num(kLeadIn), "0.15"});
        job.steps.push_back({"lame", "--quiet", "-m", "m", "-b", "64", "voice.wav", "voice.mp3"});
        job.result = "voice.mp3";
        job.source = "espeak-ng voice " + language_->voice;
        job.licence = kOwnLicence;
        job.how = how + ": espeak-ng -s " + std::to_string(speed) + " -p " + std::to_string(pitch) +
                  ", speech levelled to " + num(kVoiceLevelDb) + " dBFS RMS, lead-in " + num(kLeadIn) +
                  " s with sox, MP3 with lame (mono 64 kbit/s)";
        return job;
    }
    // Slower than the voice's own pace for small listeners; speed 125 is the plain rate.
    double rate = std::round(kRate * std::max(60, speed) / 125.0 * 100) / 100;
    if (auto it = voiceRates_.find(words); it != voiceRates_.end()) rate = it->second;
    job.speak = festivalText(words);
    job.voiceSetup = "(" + std::string(kVoice) + ")\n" + lexicon_ + "(set! hts_engine_params (append " + kVoiceParams +
                     " (list '(\"-r\" " + num(rate) + "))))\n";
    // The build levels every voice to one loudness; here only the format and a lead-in
    // so the mixer never cuts the first sound.
    job.steps.push_back({"sox", "-R", "speech.wav", "-r", "22050", "-c", "1", "-b", "16", "voice.wav", "pad",
                         num(kLeadIn), "0.15"});
    job.steps.push_back({"lame", "--quiet", "-m", "m", "-b", "64", "voice.wav", "voice.mp3"});
    job.result = "voice.mp3";
    job.source = std::string("festival voice ") + kVoice + " (festvox-us-slt-hts)";
    job.licence = kVoiceLicence;
    job.how = how + ": festival " + kVoice + ", rate " + num(rate) + ", speech levelled to " +
              num(kVoiceLevelDb) + " dBFS RMS, lead-in " + num(kLeadIn) + " s with sox, MP3 with lame (mono 64 kbit/s)";
    return job;
}

// Plans a tune by writing out its notes, rendering each as its own WAV, joining them into a melody
// and a bass line, and mixing the two. Any kind other than "welcome" or "win" gets the falling
// tune.
Job Planner::music(const content::RequiredFile& f, const std::string& kind) const {
    struct Tune {
        std::string melody, bass;
        // Seconds in one beat. Note lengths in the strings are in beats, so changing this alters
        // the tempo of both lines together.
        double beat;
        const char* melodyVoice;
        // The peak of the finished mix in dBFS, applied after the melody and bass have been
        // joined.
        double gainDb;
    };
    Tune tune;
    if (kind == "welcome") {
        // Four gentle phrases in C major; the last resolves to C, so the loop joins smoothly.
        const std::string a = "C5 E5 G5 E5 F5 A5 G5:2 E5 G5 C6 G5 F5 E5 D5:2";
        const std::string b = "C5 E5 G5 E5 F5 A5 G5:2 A5 G5 F5 E5 D5 E5 C5:2";
        const std::string c = "A4 C5 F5 C5 G4 B4 D5:2 A4 C5 E5 C5 D5 E5 G4:2";
        // Each phrase is 16 beats, so the melody comes to 64. The bass has 32 notes of 2 beats,
        // also 64, and at 0.4 s a beat both end at 25.6 s. Keep the two sums equal when editing,
        // or one line will play on alone before the loop.
        tune.melody = a + " " + b + " " + c + " " + b;
        tune.bass = "C3:2 C3:2 F3:2 C3:2 C3:2 C3:2 F3:2 G2:2 C3:2 C3:2 F3:2 C3:2 F3:2 C3:2 G2:2 C3:2 "
                    "F2:2 F2:2 G2:2 G2:2 A2:2 A2:2 G2:2 G2:2 C3:2 C3:2 F3:2 C3:2 F3:2 C3:2 G2:2 C3:2";
        tune.beat = 0.4;
        tune.melodyVoice = "pluck";
        tune.gainDb = -9;
    } else if (kind == "win") {
        tune.melody = "C5 E5 G5 C6:2 R D5 F5 A5 D6:2 R E5 G5 C6 E6:3 R:2";
        tune.bass = "C3:4 D3:4 C3:4 C3:4";
        tune.beat = 0.22;
        tune.melodyVoice = "pluck";
        tune.gainDb = -9;
    } else {  // lose: gentle, falling, not sad
        tune.melody = "G4 F4 E4 D4 E4:2 C4:3 R";
        tune.bass = "C3:4 G2:2 C3:4";
        tune.beat = 0.35;
        tune.melodyVoice = "sine";
        tune.gainDb = -14;  // sine tones are dense: a lower peak keeps them as loud as the voices
    }
    Job job;
    job.required = f;
    job.relativePath = f.folder + "/" + f.file;
    // Adds one step for each note and then one that joins them. The prefix names the files, such
    // as melody000.wav and melody001.wav, so the two lines do not overwrite each other.
    auto renderLine = [&](const std::string& line, const std::string& voice, const std::string& prefix,
                          double level) {
        Argv concat = {"sox", "-R"};
        int i = 0;
        for (const auto& [note, beats] : parseTune(line)) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%03d.wav", prefix.c_str(), i++);
            const std::string duration = num(beats * tune.beat);
            Argv step = {"sox", "-R", "-n", "-r", "22050", "-c", "1", "-b", "16", name};
            // A rest becomes a stretch of silence of its own length. Leaving it out would pull
            // every later note forward and off the bass.
            if (note == "R") {
                step.insert(step.end(), {"trim", "0", duration});
            } else {
                // The 0.01 s fade-in avoids a click at the start of the note. The fade-out takes
                // 60% of the note but at most 0.3 s: at 0.4 s a beat, one beat fades for 0.24 s
                // and two beats for 0.3 s instead of 0.48 s.
                step.insert(step.end(), {"synth", duration, voice, noteFrequency(note), "fade", "q", "0.01",
                                         duration, num(std::min(0.3, beats * tune.beat * 0.6)), "gain",
                                         num(level)});
            }
            job.steps.push_back(step);
            concat.push_back(name);
        }
        // Sox takes its last file name as the output, so this may be added only after all the
        // notes.
        concat.push_back(prefix + ".wav");
        job.steps.push_back(concat);
    };
    // The levels put the bass 9 dB under the melody. They set only the balance, because the mix is
    // normalised to the tune's own peak afterwards.
    renderLine(tune.melody, tune.melodyVoice, "melody", -3);
    renderLine(tune.bass, "sine", "bass", -12);
    // A gentle low-pass takes the edge off the plucked strings.
    job.steps.push_back({"sox", "-R", "-m", "melody.wav", "bass.wav", "mix.wav", "lowpass", "3500", "gain", "-n",
                         num(tune.gainDb)});
    job.steps.push_back({"lame", "--quiet", "-m", "m", "-b", "64", "mix.wav", "music.mp3"});
    job.result = "music.mp3";
    job.source = "composed for this pack";
    job.licence = kOwnLicence;
    job.how = "melody and bass synthesised note by note with sox (" + std::string(tune.melodyVoice) +
              " and sine), mixed, low-passed at 3.5 kHz, peak " + num(tune.gainDb) + " dBFS, MP3 with lame";
    return job;
}

// ---- pictures of items ----

Svg Planner::letterCard(int item, bool big) const {
    // Items count from 1, while the palette index used below starts at 0, hence item - 1 for the
    // colours.
    const auto& theme = catalogue::theme(1);
    const std::string letter = theme.nameOf(item);
    const std::string colour = paletteColour(item - 1);
    // The tile is finished before the data row is looked up, so it needs no example word or art.
    if (!big) {
        const Size s = thumbnailSize(1);
        Svg svg(s.w, s.h);
        svg.add(roundedCard(2.5, 2.5, s.w - 5, s.h - 5, 12, "#FFFFFF", colour, 3));
        // Wide pairs ("Mm", "Ww") shrink to stay clear of the border.
        svg.add(text(s.w / 2.0, s.h * 0.72, fit(upper(letter) + letter, 36, s.w - 20),
                     upper(letter) + "<tspan fill=\"" + darker(colour, 0.75) + "\">" + letter + "</tspan>", colour,
                     "middle", kRoundFont, 700));
        return svg;
    }
    const ItemData* data = data_.item(theme.key, letter);
    if (!data) throw std::runtime_error("items.tsv has no row for alphabet / " + letter);
    Svg svg(kBigPicture.w, kBigPicture.h);
    svg.add(roundedCard(4, 4, kBigPicture.w - 8, kBigPicture.h - 8, 36, pastelColour(item - 1), colour, 6));
    // The letters' descenders (g, j, p, q, y) end above the picture.
    svg.add(text(kBigPicture.w / 2.0, 126, 128,
                 upper(letter) + " <tspan fill=\"" + darker(colour, 0.7) + "\">" + letter + "</tspan>", colour,
                 "middle", kRoundFont, 700, "stroke=\"#FFFFFF\" stroke-width=\"6\" paint-order=\"stroke\""));
    // Centred at x = 110 and reaching from y = 172 to 312, which leaves room for the word on its
    // baseline at 356.
    svg.add(art_.place(data->art, (kBigPicture.w - 140) / 2.0, 172, 140));
    // The example word, its letter picked out.
    std::string word = data->caption, spans;
    // Finds the first place where the letter stands in either case, which need not be the start:
    // for x in "box" it is 2. If the word lacks the letter, the position matches nothing in the
    // loop and the word stays in one colour.
    size_t at = word.find_first_of(letter + upper(letter));
    // Moves by whole UTF-8 characters, so a tag is never put inside a multi-byte letter. Each
    // piece is escaped by itself, because escaping the whole word first would shift the position
    // found above.
    for (size_t i = 0, n = 0; i < word.size(); i += n) {
        n = utf8Length(word, i);
        spans += i == at ? "<tspan fill=\"" + colour + "\">" + escapeXml(word.substr(i, n)) + "</tspan>"
                         : escapeXml(word.substr(i, n));
    }
    // The plain word is measured, not the marked-up text, since the tags take up no room in the
    // picture.
    svg.add(text(kBigPicture.w / 2.0, 356, fit(word, 44, kBigPicture.w - 40), spans, "#4A4A4A"));
    return svg;
}

// Draws a number as a small tile, or as a big card with as many dots as the number says. The
// digits come from n itself, so no data row is needed.
Svg Planner::numberCard(int n, bool big) const {
    const std::string colour = paletteColour(n + 3);
    const std::string digits = std::to_string(n);
    if (!big) {
        const Size s = thumbnailSize(2);
        Svg svg(s.w, s.h);
        svg.add(roundedCard(2.5, 2.5, s.w - 5, s.h - 5, 14, "#FFFFFF", colour, 3));
        svg.add(text(s.w / 2.0, s.h * 0.74, fit(digits, 40, s.w - 20), digits, colour, "middle", kRoundFont, 700));
        return svg;
    }
    Svg svg(kBigPicture.w, kBigPicture.h);
    svg.add(roundedCard(4, 4, kBigPicture.w - 8, kBigPicture.h - 8, 36, pastelColour(n + 1), colour, 6));
    svg.add(text(kBigPicture.w / 2.0, 170, 170, digits, colour, "middle", kRoundFont, 700,
                 "stroke=\"#FFFFFF\" stroke-width=\"7\" paint-order=\"stroke\""));
    // n dots in rows of five, so that the child can count them.
    const int rows = (n + 4) / 5;
    // Three rows or more use smaller dots set closer together, to stay inside the card.
    const double r = rows <= 2 ? 19 : 15;
    const double gap = rows <= 2 ? 52 : 40;
    // Centres the rows in the 160 units below y = 200. For 13 there are 3 rows 40 apart, so top is
    // 200 + (160 - 80) / 2 = 240 and the rows lie at 240, 280 and 320.
    const double top = 200 + (160 - (rows - 1) * gap) / 2;
    for (int i = 0; i < n; ++i) {
        int row = i / 5, col = i % 5;
        // The last row may be short and is centred by its own count. For 7 it holds 2 dots, at x =
        // 150 and 210, under a full row that runs from 60 to 300.
        int inRow = std::min(5, n - row * 5);
        double x = kBigPicture.w / 2.0 + (col - (inRow - 1) / 2.0) * (rows <= 2 ? 60 : 50);
        double y = top + row * gap;
        // The colour depends on the row alone, so each group of five stands out when counting.
        svg.add("<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(r) + "\" fill=\"" +
                paletteColour(row * 2 + 1) + "\" stroke=\"#FFFFFF\" stroke-width=\"3\"/>");
    }
    return svg;
}

Svg Planner::calendarCard(int themeNumber, int item, bool big) const {
    const auto& theme = catalogue::theme(themeNumber);
    const std::string name = theme.nameOf(item);
    const ItemData* data = data_.item(theme.key, name);
    if (!data) throw std::runtime_error("items.tsv has no row for " + std::string(theme.key) + " / " + name);
    const std::string colour = paletteColour(item * 5);
    if (!big) {
        const Size s = thumbnailSize(themeNumber);
        Svg svg(s.w, s.h);
        svg.add(roundedCard(2.5, 2.5, s.w - 5, s.h - 5, 14, "#FFFFFF", colour, 3));
        svg.add(roundedCard(2.5, 2.5, s.w - 5, 18, 9, colour, colour, 0));
        const auto shortName = [&](const std::string& n) {
            return phrase(std::string(theme.key) + "." + n + ".short", capitalised(n));
        };
        const std::string label = shortName(name);
        // No larger than the strip's median fit, so that a short word does not
        // stand out among longer ones; a long one keeps its own fit (the
        // longest's fit for all would make a whole Arabic strip too small to read).
        std::vector<double> fits;
        for (int i = 1; i <= theme.itemCount(); ++i) fits.push_back(fit(shortName(theme.nameOf(i)), 32, s.w - 20));
        std::sort(fits.begin(), fits.end());
        const double size = std::min(fit(label, 32, s.w - 20), fits[fits.size() / 2]);
        svg.add(text(s.w / 2.0, s.h * 0.78, size, escapeXml(label), darker(colour, 0.8), "middle", kRoundFont, 700));
        return svg;
    }
    Svg svg(kBigPicture.w, kBigPicture.h);
    svg.add(roundedCard(4, 4, kBigPicture.w - 8, kBigPicture.h - 8, 36, pastelColour(item), colour, 6));
    const std::string title = data->caption.empty() ? data->spoken : data->caption;
    svg.add(text(kBigPicture.w / 2.0, 110, fit(title, 64, kBigPicture.w - 40), escapeXml(title), colour,
                 "middle", kRoundFont, 700, "stroke=\"#FFFFFF\" stroke-width=\"5\" paint-order=\"stroke\""));
    if (themeNumber == 9) {
        // Where the month lies in the year: twelve boxes, this one lit.
        svg.add(text(kBigPicture.w / 2.0, 158, 30,
                     escapeXml(withNumber(phrase("month.of.year", "month %d of 12"), item)), "#5A5A5A"));
        for (int m = 1; m <= 12; ++m) {
            int col = (m - 1) % 4, row = (m - 1) / 4;
            if (rightToLeft()) col = 3 - col;  // a right-to-left calendar reads from the right
            double x = 40 + col * 72, y = 190 + row * 60;
            bool lit = m == item;
            svg.add(roundedCard(x, y, 64, 50, 10, lit ? colour : "#FFFFFF", lit ? darker(colour, 0.7) : "#C8C8C8",
                                lit ? 4 : 2));
            svg.add(text(x + 32, y + 35, 26, std::to_string(m), lit ? "#FFFFFF" : "#9A9A9A", "middle",
                         kRoundFont, 700));
        }
    } else {
        // Where the day lies in the week: seven circles from the language's first
        // weekday (Sunday in English, Monday in most of Europe), this one lit.
        const int first = language_ ? language_->firstDay : 0;
        const std::string place = withNumber(phrase("day.of.week", "day %d of the week"), dayOfWeek(item));
        svg.add(text(kBigPicture.w / 2.0, 170, fit(place, 30, kBigPicture.w - 30), escapeXml(place), "#5A5A5A"));
        for (int slot = 1; slot <= 7; ++slot) {
            const int d = (first + slot - 1) % 7 + 1;  // the catalogue's day (1 = Sunday) in this slot
            bool lit = d == item;
            const int column = rightToLeft() ? 8 - slot : slot;  // the week reads as the language's text does
            double x = kBigPicture.w / 2.0 + (column - 4) * 46, y = 248;  // clear of the card's border
            svg.add("<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(lit ? 23 : 20) +
                    "\" fill=\"" + (lit ? colour : "#FFFFFF") + "\" stroke=\"" +
                    (lit ? darker(colour, 0.7) : "#C8C8C8") + "\" stroke-width=\"3\"/>");
            std::string initial =
                phrase(std::string(theme.key) + "." + theme.nameOf(d) + ".initial", upper(theme.nameOf(d).substr(0, 1)));
            svg.add(text(x, y + 9, lit ? 26 : 22, escapeXml(initial), lit ? "#FFFFFF" : "#9A9A9A", "middle", kRoundFont, 700));
        }
        svg.add(roundedCard(kBigPicture.w / 2.0 - 70, 296, 140, 58, 18, "#FFFFFF", colour, 4));
        const std::string shortName = phrase(std::string(theme.key) + "." + name + ".short", data->spoken.substr(0, 3));
        svg.add(text(kBigPicture.w / 2.0, 338, fit(shortName, 38, 126), escapeXml(shortName), darker(colour, 0.8),
                     "middle", kRoundFont, 700));
    }
    return svg;
}

// Draws the picture on a pastel card, with its name below when caption is set and filling the card
// otherwise. The width also picks the style: above 200 the border is thicker and the corners
// rounder.
Svg Planner::pictureCard(const ItemData& data, int item, double w, double h, bool caption) const {
    Svg svg(w, h);
    const std::string colour = paletteColour(item);
    const double border = w > 200 ? 6 : 4;
    svg.add(roundedCard(2, 2, w - 4, h - 4, w > 200 ? 36 : 22, pastelColour(item), colour, border));
    if (caption) {
        // The 110 units held back are for the name and the margins. On a 360 x 380 card the art is
        // 250 square, from y = 20 to 270, and the name's baseline is at 354.
        const double size = std::min(w, h) - 110;
        svg.add("<ellipse cx=\"" + num(w / 2) + "\" cy=\"" + num(20 + size / 2) + "\" rx=\"" + num(size / 2 + 8) +
                "\" ry=\"" + num(size / 2 + 8) + "\" fill=\"#FFFFFF\" fill-opacity=\"0.7\"/>");
        svg.add(art_.place(data.art, (w - size) / 2, 20, size));
        // A row without a caption shows its spoken text instead, so the card is not left without a
        // name for want of one.
        const std::string label = capitalised(data.caption.empty() ? data.spoken : data.caption);
        svg.add(text(w / 2, h - 26, fit(label, 46, w - 30), escapeXml(label), darker(colour, 0.8), "middle",
                     kRoundFont, 700));
    } else {
        // Without a name the art is centred both ways: on the 150 x 150 quiz card it is 124 square
        // with 13 units around it.
        const double size = std::min(w, h) - 26;
        svg.add(art_.place(data.art, (w - size) / 2, (h - size) / 2, size));
    }
    return svg;
}

// Draws the tall card with a title and three numbered facts. It is laid out in two parts, since
// only the top shows until the child scrolls. Facts are found by theme key and catalogue name, and
// an item without them throws.
Svg Planner::infoPicture(const std::string& themeKey, const std::string& name, const ItemData& data,
                         int item) const {
    const Facts* facts = data_.facts(themeKey, name);
    if (!facts) throw std::runtime_error("content-src/facts.tsv has no facts for " + themeKey + " / " + name);
    const double W = kInfoPicture.w, H = kInfoPicture.h;
    const std::string colour = paletteColour(item + 2);
    Svg svg(W, H);
    svg.add(roundedCard(6, 4, W - 12, H - 8, 30, "#FFFDF4", colour, 6));
    // The top 0.2 H (about 200 units) is what the band shows first: picture, name, first fact.
    svg.add("<circle cx=\"110\" cy=\"102\" r=\"82\" fill=\"" + pastelColour(item) + "\" stroke=\"" + colour +
            "\" stroke-width=\"4\"/>");
    svg.add(art_.place(data.art, 110 - 62, 102 - 62, 124));
    svg.add(text(214, 72, fit(facts->title, 54, W - 250), escapeXml(facts->title), colour, "start", kRoundFont,
                 700));
    const double factSize = 27, lineGap = 33;
    // Draws one numbered fact, with y as the baseline of its first line. The text starts 50 units
    // in, after the number's circle, so the width allowed for wrapping is 52 less than the
    // block's. The index runs from 0, and the number shown is one higher.
    auto factBlock = [&](int index, double x, double y, double width) {
        auto lines = wrap(facts->lines[index], factSize, width - 52);
        svg.add("<circle cx=\"" + num(x + 18) + "\" cy=\"" + num(y - 9) + "\" r=\"17\" fill=\"" +
                paletteColour(item + index * 4) + "\"/>");
        svg.add(text(x + 18, y, 22, std::to_string(index + 1), "#FFFFFF", "middle", kRoundFont, 700));
        for (size_t i = 0; i < lines.size(); ++i)
            svg.add(text(x + 50, y + i * lineGap, factSize, escapeXml(lines[i]), "#3C3C3C", "start", kRoundFont, 500));
        return lines.size();
    };
    // The text starts at x = 260 and wraps within 416 units, so it ends by 676, clear of the
    // arrow's circle, which begins at 688.
    factBlock(0, 210, 124, W - 300);
    // The band shows the top 0.2 H (204 units) first: a fading edge and an arrow there
    // tell that the picture scrolls to two more facts.
    svg.add("<defs><linearGradient id=\"more\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" "
            "stop-color=\"" + colour + "\" stop-opacity=\"0\"/><stop offset=\"1\" stop-color=\"" + colour +
            "\" stop-opacity=\"0.35\"/></linearGradient></defs>");
    // Later SVG elements paint over earlier ones, so the fade has to come after the first fact and
    // before the arrow, which stays bright on top of it. It runs from y = 170 to 204, the lower
    // edge of the band.
    svg.add("<rect x=\"12\" y=\"170\" width=\"" + num(W - 24) + "\" height=\"34\" fill=\"url(#more)\"/>");
    svg.add("<circle cx=\"" + num(W - 56) + "\" cy=\"168\" r=\"24\" fill=\"" + colour +
            "\" stroke=\"#FFFFFF\" stroke-width=\"4\"/>");
    svg.add("<path d=\"M" + num(W - 67) + " 163 L" + num(W - 56) + " 175 L" + num(W - 45) +
            " 163\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"5\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"/>");
    // A language without its word for the cue shows the arrow alone, never the English word.
    const std::string more = data_.hasLanguage() ? data_.optionalPhrase("more") : "more";
    if (!more.empty()) svg.add(text(W - 90, 176, 22, escapeXml(more), darker(colour, 0.8), "end", kRoundFont, 700));
    svg.add("<path d=\"M40 214 H" + num(W - 40) + "\" stroke=\"" + colour +
            "\" stroke-width=\"3\" stroke-dasharray=\"10 10\" stroke-linecap=\"round\"/>");
    // The positions are fixed and do not move with the length of the text. Two lines of the last
    // fact have baselines at 350 and 383; a third would fall at 416, on the card's lower edge, so
    // facts should stay short enough for two lines.
    factBlock(1, 40, 262, W - 70);
    factBlock(2, 40, 350, W - 70);
    return svg;
}

Job Planner::itemPicture(const content::RequiredFile& f) const {
    const auto& theme = themeOf(f);
    const bool big = f.role == "big picture";
    const bool quiz = f.role == "quiz picture";
    if (theme.number == 1) {
        if (big) return image(f, letterCard(f.item, true), artSource(data_.item("alphabet", theme.nameOf(f.item))->art),
                              kTwemojiLicence, "letter in Fredoka with a picture of its word");
        return image(f, letterCard(f.item, false), "Fredoka font", "OFL-1.1 (font)", "letter tile in Fredoka");
    }
    if (theme.number == 2)
        return image(f, numberCard(f.item, big), "Fredoka font", "OFL-1.1 (font)",
                     big ? "number in Fredoka with as many dots" : "number tile in Fredoka");
    if (theme.number == 9 || theme.number == 10)
        return image(f, calendarCard(theme.number, f.item, big), "Fredoka font", "OFL-1.1 (font)",
                     !big ? "short name tile in Fredoka"
                     : theme.number == 9 ? "name in Fredoka with its place in the year"
                                         : "name in Fredoka with its place in the week, day " +
                                               std::to_string(dayOfWeek(f.item)) + " of 7");
    std::string name;
    const ItemData& data = itemData(f, &name);
    if (data.art.kind == Art::Kind::None)
        throw std::runtime_error("no art for " + name + " (needed by " + f.file + ")");
    const std::string licence =
        data.art.kind == Art::Kind::Emoji ? std::string(kTwemojiLicence) : std::string(kOwnLicence);
    if (f.role == "info picture")
        return image(f, infoPicture(theme.key, name, data, f.item), artSource(data.art) + "; facts from content-src/facts.tsv",
                     licence, "info card: " + data.art.describe() + ", three facts in Fredoka");
    if (quiz)
        return image(f, pictureCard(data, f.item, kQuizPicture.w, kQuizPicture.h, false), artSource(data.art),
                     licence, "quiz card: " + data.art.describe());
    return image(f, pictureCard(data, f.item, kBigPicture.w, kBigPicture.h, true), artSource(data.art), licence,
                 "picture card: " + data.art.describe() + ", name in Fredoka");
}

// Plans the sound that names an item. Other themes say the spoken text alone; only letters in the
// base pack are joined to their example word.
Job Planner::itemSound(const content::RequiredFile& f) const {
    std::string name;
    const ItemData& data = itemData(f, &name);
    const bool letter = themeOf(f).number == 1;
    // A letter is said with the card's example word: "A is for apple".
    // A language's letter names say their example words themselves ("B de ballena").
    const std::string said =
        letter && !data.caption.empty() && !language_ ? data.spoken + " is for " + data.caption : data.spoken;
    return speech(f, said, 125, 55, "says \"" + said + "\"");
}

// Plans the question asked for an item. A prompt in the item's data is used as it stands, and a
// question is built from the spoken name only when that is empty.
Job Planner::prompt(const content::RequiredFile& f) const {
    std::string name;
    const ItemData& data = itemData(f, &name);
    std::string question = data.prompt;
    if (question.empty()) {
        // The wording depends on the theme because a colour takes no article: "Where is red?", but
        // "Where is the number 7?" and, for ordinary things, "Where is the" before the name.
        switch (themeOf(f).number) {
            case 1: question = "Where is the letter " + data.spoken + "?"; break;
            case 2: question = "Where is the number " + data.spoken + "?"; break;
            case 3: question = "Where is " + data.spoken + "?"; break;
            default: question = "Where is the " + data.spoken + "?";
        }
    }
    return speech(f, question, 125, 58, "asks \"" + question + "\"");
}

Job Planner::homeIcon(const content::RequiredFile& f) const {
    const auto& theme = themeOf(f);
    const ThemeLook* look = data_.look(theme.key);
    if (!look) throw std::runtime_error("content-src/themes.tsv has no row for " + std::string(theme.key));
    const bool quiz = f.role == "home icon (quiz)";
    const double w = kHomeIcon.w, h = kHomeIcon.h;
    Svg svg(w, h);
    svg.add(roundedCard(3, 5, w - 6, h - 8, 24, darker(look->colour, 0.75), "#000", 0));
    svg.add(roundedCard(3, 2, w - 6, h - 8, 24, look->colour, "#FFFFFF", 4));
    Art art = look->art;
    // The days' icon shows a day's short name: the language's own, never English.
    if (art.kind == Art::Kind::Text && std::string(theme.key) == "days" && data_.hasLanguage())
        art.name = data_.phrase("days.mon.short", art.name);
    svg.add(art_.place(art, (w - 76) / 2, 10, 76));
    const std::string label = quiz ? look->quizLabel : look->label;
    svg.add(text(w / 2, h - 18, fit(label, 24, w - 24), escapeXml(label), "#3A3A3A", "middle", kRoundFont, 700,
                 "stroke=\"#FFFFFF\" stroke-width=\"4\" paint-order=\"stroke\""));
    if (quiz) {
        svg.add("<circle cx=\"" + num(w - 28) + "\" cy=\"28\" r=\"21\" fill=\"#FF7043\" stroke=\"#FFFFFF\" "
                "stroke-width=\"3\"/>");
        svg.add(text(w - 28, 38, 30, "?", "#FFFFFF", "middle", kRoundFont, 700));
    }
    const std::string source = look->art.kind == Art::Kind::Emoji ? artSource(look->art) : "drawn by tumbletot-content";
    return image(f, svg, source, look->art.kind == Art::Kind::Emoji ? kTwemojiLicence : kOwnLicence,
                 std::string(quiz ? "quiz" : "learning") + " icon for " + theme.key);
}

Job Planner::planOne(const content::RequiredFile& f) const {
    switch (f.kind) {
        case content::Kind::Font: {
            Job job;
            job.required = f;
            job.relativePath = f.folder + "/" + f.file;
            // The colour labels' dark rim is drawn by the game's text path, for every script.
            job.copyFrom = sources_.markerFont;
            job.source = "Permanent Marker (@expo-google-fonts/permanent-marker)";
            job.licence = "Apache-2.0 (font)";
            job.how = "copied as it is, under the name the scenes ask for";
            if (!languageFont_.empty()) {
                // The colour label in a script the marker font lacks, cut down to the glyphs of the language's own texts and of printable
                // ASCII, with every layout feature (conjuncts, joining forms) kept: a
                // Han font is ten megabytes whole.
                std::string text = data_.allText();
                for (char c = ' '; c <= '~'; ++c) text += c;
                job.copyFrom.clear();
                job.inputs["source.ttf"] = readFile(languageFont_);
                job.inputs["text.txt"] = text + "\n";
                job.steps = {{"/usr/bin/python3", "-m", "fontTools.subset", "source.ttf", "--text-file=text.txt",
                              "--layout-features=*", "--name-IDs=*", "--notdef-outline", "--output-file=subset.ttf"}};
                job.result = "subset.ttf";
                job.source = language_->font + " (" + fs::path(languageFont_).filename().string() +
                             ", @expo-google-fonts)";
                job.licence = "OFL-1.1 (font)";
                job.how = "the language's font cut down to the glyphs of its texts and ASCII (fontTools.subset), "
                          "under the name the scenes ask for";
            }
            return job;
        }
        case content::Kind::Sound:
            if (f.role == "ui") return uiSound(f);
            if (f.role == "prompt") return prompt(f);
            return itemSound(f);
        case content::Kind::Image:
            if (f.role == "ui") return uiImage(f);
            if (f.role.rfind("home icon", 0) == 0) return homeIcon(f);
            return itemPicture(f);
    }
    throw std::runtime_error("cannot plan " + f.file);
}

}  // namespace pack
