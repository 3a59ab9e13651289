// The pack's own data files in content-src/: per-item art and speech, the
// facts of the info pictures and the home icons' art. All are keyed by the
// catalogue's theme key and item name, never by file name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// How an item's picture is made.
struct Art {
    enum class Kind { None, Emoji, Drawn, Shape, Text };
    Kind kind = Kind::None;
    std::string name;  // emoji code point, drawn picture, shape name or text
    bool marked = false;  // a ring that points at a part of the picture (x, y, r in 36 units)
    double markX = 0, markY = 0, markR = 0;
    std::vector<std::pair<std::string, std::string>> recolour;  // "#A0041E" -> "#D9D2C5"

    std::string describe() const;  // for the manifest
};

// An art recipe ("emoji:1f981 mark:10,12,4 ..."); throws std::runtime_error on a bad one.
Art parseArt(const std::string& recipe);

struct ItemData {
    std::string spoken;   // the word the voice says
    Art art;
    std::string caption;  // letters: the example word
    std::string prompt;   // quiz question override
};

struct Facts {
    std::string title;
    std::vector<std::string> lines;  // three facts
};

struct ThemeLook {
    std::string label;      // "Animals"
    std::string quizLabel;  // "Animal quiz"
    Art art;
    std::string colour;     // card colour of the home icon
};

// A language folder's settings (content-src/lang/CODE/language.tsv).
struct LanguageInfo {
    std::string code;     // "es", "pt-BR"; the folder's name
    std::string dir;      // the folder
    std::string name;     // its own name ("Español")
    std::string voice;    // espeak-ng voice ("es+f3")
    std::string engine = "espeak-ng";
    int rate = 0;         // words per minute; 0 = the English pace
    std::string font;     // font family for its pictures, "" = the pack's round font
    std::string script;     // ISO 15924 of its labels ("Deva"); "" = found from its words
    std::string direction;  // "ltr" or "rtl"; "" = the script's own
    int firstDay = 0;     // the week's first day: 0 Sunday (as English), 1 Monday, 6 Saturday
};

// "sun" ... "sat" to 0 ... 6; -1 for anything else.
int weekdayIndex(const std::string& name);

// Every folder of content-src/lang with a language.tsv, by code.
std::vector<LanguageInfo> findLanguages(const std::string& sourcesDir);

class ContentData {
public:
    // Reads items.tsv, facts.tsv and themes.tsv from the sources folder.
    explicit ContentData(const std::string& sourcesDir);

    // Replaces the words with a language's (items, facts, home captions,
    // phrases). Every English row needs its row in the language: a missing one
    // throws, so that no word silently stays English.
    void applyLanguage(const LanguageInfo& language);
    // A phrase of the pack (praise, "Loading...", ...): the language's, or the
    // English text given when no language is applied.
    std::string phrase(const std::string& key, const std::string& english) const;
    bool hasLanguage() const { return language_; }
    // A phrase a language may leave out: "" when it does.
    std::string optionalPhrase(const std::string& key) const {
        auto it = phrases_.find(key);
        return it == phrases_.end() ? std::string() : it->second;
    }

    // Every word the pack draws or says (items, facts, home captions, phrases), one
    // text a line: what a font subset for the language must hold.
    std::string allText() const;

    const ItemData* item(const std::string& themeKey, const std::string& name) const;
    const Facts* facts(const std::string& themeKey, const std::string& name) const;
    const ThemeLook* look(const std::string& themeKey) const;

private:
    std::map<std::pair<std::string, std::string>, ItemData> items_;
    std::map<std::pair<std::string, std::string>, Facts> facts_;
    std::map<std::string, ThemeLook> looks_;
    std::map<std::string, std::string> phrases_;
    bool language_ = false;
    std::string languageDir_;
};

// Rows of a tab-separated file, comments (#) and blank lines skipped.
std::vector<std::vector<std::string>> readTsv(const std::string& path);
std::string readFile(const std::string& path);  // throws when unreadable

}  // namespace pack
