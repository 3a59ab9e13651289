/*
 * Loads the English content tables and lays a translation over them. The ContentData constructor
 * fills items, facts and theme looks from TSV files; findLanguages lists and checks the available
 * language folders, and applyLanguage replaces the English words with those of one language,
 * insisting on full coverage of all three tables. The lookups and allText then read whatever the
 * maps hold at that point. Malformed data throws a runtime_error, most often naming the file and
 * row, so mistakes stop the build early.
 */
#include "tools/content/content_data.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tt/tsv.h"

namespace pack {

// Reads in binary mode, so line ends arrive as they are stored. Throws when the file cannot be
// opened.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Column counts are not checked here; the callers below test them before they index a row.
std::vector<std::vector<std::string>> readTsv(const std::string& path) {
    return tt::tsvRows(readFile(path));
}

namespace {

// Runs of spaces, tabs or line ends count as one separator, so no empty word comes out.
std::vector<std::string> splitWords(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Keeps empty pieces, unlike splitWords: "a,,b" gives three and an empty string gives one. The
// count therefore shows exactly how many separators there were.
std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// Gives an empty string for a column the row does not have. Error messages can then quote a row
// that is too short, and optional columns need no test of their own.
std::string field(const std::vector<std::string>& row, size_t i) {
    return i < row.size() ? row[i] : std::string();
}

}  // namespace

// A recipe is a row of key:value words, such as "shape:star mark:0.5,0.25,0.1". An empty recipe,
// or one that begins with "none", gives a default Art. If several words name a picture, the last
// one wins, while mark and recolour add to it.
Art parseArt(const std::string& recipe) {
    Art art;
    auto words = splitWords(recipe);
    if (words.empty() || words[0] == "none") return art;
    for (const auto& word : words) {
        auto colon = word.find(':');
        if (colon == std::string::npos) throw std::runtime_error("bad art recipe: " + recipe);
        // Splits at the first colon only, so the value may contain further ones. It cannot contain
        // spaces, because the recipe was already cut there.
        std::string key = word.substr(0, colon), value = word.substr(colon + 1);
        if (key == "emoji") {
            art.kind = Art::Kind::Emoji;
            art.name = value;
        } else if (key == "drawn") {
            art.kind = Art::Kind::Drawn;
            art.name = value;
        } else if (key == "shape") {
            art.kind = Art::Kind::Shape;
            art.name = value;
        } else if (key == "text") {
            art.kind = Art::Kind::Text;
            art.name = value;
        } else if (key == "mark") {
            auto n = splitOn(value, ',');
            if (n.size() != 3) throw std::runtime_error("bad mark in art recipe: " + recipe);
            art.marked = true;
            // stod throws an exception of its own when a piece does not begin with a number.
            art.markX = std::stod(n[0]);
            art.markY = std::stod(n[1]);
            art.markR = std::stod(n[2]);
        } else if (key == "recolour") {
            for (const auto& pair : splitOn(value, ',')) {
                auto eq = pair.find('=');
                if (eq == std::string::npos)
                    throw std::runtime_error("bad recolour in art recipe: " + recipe);
                // Recipes write colours without the hash sign, which is added here:
                // "ff0000=00ff00" becomes the pair #ff0000 and #00ff00. Pairs are kept in the
                // order written.
                art.recolour.emplace_back("#" + pair.substr(0, eq), "#" + pair.substr(eq + 1));
            }
        } else {
            throw std::runtime_error("unknown art key '" + key + "' in art recipe: " + recipe);
        }
    }
    return art;
}

// Builds a readable credit: "drawn:ear mark:0.5,0.5,0.1" gives "drawn for this pack
// (content-src/drawn/ear.svg), ring marks the part". With no picture it returns at once, so marks
// and recolouring are not mentioned.
std::string Art::describe() const {
    std::string out;
    switch (kind) {
        case Kind::None: return "none";
        case Kind::Emoji: out = "Twemoji " + name; break;
        case Kind::Drawn: out = "drawn for this pack (content-src/drawn/" + name + ".svg)"; break;
        case Kind::Shape: out = "exact geometry (" + name + ")"; break;
        case Kind::Text: out = "text \"" + name + "\""; break;
    }
    if (marked) out += ", ring marks the part";
    if (!recolour.empty()) out += ", recoloured";
    return out;
}

// The first two columns together identify an item or a fact, the first alone a theme. A later row
// with the same key replaces the earlier one.
ContentData::ContentData(const std::string& dir) {
    for (const auto& row : readTsv(dir + "/items.tsv")) {
        if (row.size() < 4) throw std::runtime_error("items.tsv: short row for " + field(row, 1));
        // Columns five and six are optional and read as empty when absent.
        ItemData d{row[2], parseArt(row[3]), field(row, 4), field(row, 5)};
        items_[{row[0], row[1]}] = std::move(d);
    }
    for (const auto& row : readTsv(dir + "/facts.tsv")) {
        // Facts need exactly six columns: the two key columns, a title and three lines.
        if (row.size() != 6) throw std::runtime_error("facts.tsv: need 6 fields for " + field(row, 1));
        facts_[{row[0], row[1]}] = Facts{row[2], {row[3], row[4], row[5]}};
    }
    for (const auto& row : readTsv(dir + "/themes.tsv")) {
        if (row.size() < 5) throw std::runtime_error("themes.tsv: short row for " + field(row, 0));
        looks_[row[0]] = ThemeLook{row[1], row[2], parseArt(row[3]), row[4]};
    }
}

// Counts from Sunday as 0, so "mon" gives 1 and "sat" 6. Anything else, capitals included, gives
// -1, which findLanguages reports as an error.
int weekdayIndex(const std::string& name) {
    static const char* const days[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    for (int i = 0; i < 7; ++i)
        if (name == days[i]) return i;
    return -1;
}

// Returns one entry for each folder under lang that holds a language.tsv, sorted by code. One
// faulty language throws and so stops the whole listing.
std::vector<LanguageInfo> findLanguages(const std::string& sourcesDir) {
    namespace fs = std::filesystem;
    std::vector<LanguageInfo> out;
    const fs::path root = fs::path(sourcesDir) / "lang";
    std::error_code ec;
    // A missing lang folder is no error: the list is simply empty. The error code argument keeps
    // the test from throwing.
    if (!fs::is_directory(root, ec)) return out;
    for (const auto& entry : fs::directory_iterator(root)) {
        // A folder without language.tsv is passed over silently.
        if (!entry.is_directory() || !fs::exists(entry.path() / "language.tsv")) continue;
        LanguageInfo info;
        info.code = entry.path().filename().string();
        info.dir = entry.path().string();
        const std::string where = "lang/" + info.code + "/language.tsv";
        for (const auto& row : readTsv(info.dir + "/language.tsv")) {
            if (row.size() != 2) throw std::runtime_error(where + ": need key<TAB>value, got " + field(row, 0));
            const std::string& key = row[0];
            const std::string& value = row[1];
            if (key == "name") info.name = value;
            else if (key == "voice") info.voice = value;
            else if (key == "engine") info.engine = value;
            else if (key == "font") info.font = value;
            else if (key == "script") {
                // Four letters, as the text path passes them to the shaper.
                const bool tag = value.size() == 4 && std::isupper(static_cast<unsigned char>(value[0])) &&
                                 std::all_of(value.begin() + 1, value.end(),
                                             [](unsigned char c) { return std::islower(c); });
                // The length is tested before the first letter is read, so an empty value is
                // refused as well. Case matters: "Deva" passes, "deva" and "DEVA" do not.
                if (!tag) throw std::runtime_error(where + ": script must be an ISO 15924 code such as Deva, not " + value);
                info.script = value;
            } else if (key == "direction") {
                if (value != "ltr" && value != "rtl")
                    throw std::runtime_error(where + ": direction must be ltr or rtl, not " + value);
                info.direction = value;
            } else if (key == "sameasenglish") {
                continue;  // for check_lang.sh only
            } else if (key == "firstday") {
                info.firstDay = weekdayIndex(value);
                if (info.firstDay < 0) throw std::runtime_error(where + ": firstday must be sun ... sat, not " + value);
            }
            else if (key == "rate") {
                try {
                    info.rate = std::stoi(value);
                } catch (const std::exception&) {
                    // A value that is no number, or too large for one, becomes 0 and so fails the
                    // range test below, which reports both kinds of mistake with one message.
                    info.rate = 0;
                }
                if (info.rate < 60 || info.rate > 300)
                    throw std::runtime_error(where + ": rate must be 60 to 300 words a minute, not " + value);
            } else {
                // Refusing unknown keys makes a misspelt one show up instead of being ignored.
                throw std::runtime_error(where + ": unknown key " + key);
            }
        }
        // The code becomes a folder of the pack and a voice an argument: only plain names.
        const bool plainCode = std::all_of(info.code.begin(), info.code.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '-';
        });
        // all_of is true for an empty string, hence the separate test for an empty code.
        if (!plainCode || info.code.empty()) throw std::runtime_error("lang/" + info.code + ": not a language code");
        // Required values are tested after the last row because the rows may come in any order.
        if (info.name.empty() || info.voice.empty()) throw std::runtime_error(where + ": needs name and voice");
        // A leading dash would make the voice look like an option on a command line.
        if (info.voice[0] == '-') throw std::runtime_error(where + ": bad voice " + info.voice);
        if (info.engine != "espeak-ng")
            throw std::runtime_error(where + ": the speech engine " + info.engine + " is not supported (espeak-ng)");
        out.push_back(std::move(info));
    }
    // Directory order is unspecified; sorting gives the same list on every run and machine.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return out;
}

// Overwrites the English words in place, so they are gone afterwards. Each row is applied as it is
// read: an exception partway leaves the earlier rows changed and language_ not yet set by this
// call.
void ContentData::applyLanguage(const LanguageInfo& language) {
    const std::string where = "lang/" + language.code + "/";
    // Collects the keys the translation covers, so that the loop after each table can name an
    // entry that was left out.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& row : readTsv(language.dir + "/items.tsv")) {
        if (row.size() != 6) throw std::runtime_error(where + "items.tsv: need 6 fields for " + field(row, 1));
        const std::pair<std::string, std::string> key{row[0], row[1]};
        auto it = items_.find(key);
        if (it == items_.end()) {
            // A key unknown in English is an error, which catches misspelt names; only "numbers"
            // may add entries.
            if (row[0] != "numbers")
                throw std::runtime_error(where + "items.tsv: no English row for " + row[0] + " / " + row[1]);
            it = items_.emplace(key, ItemData{}).first;  // English numbers say their digits
        }
        ItemData& d = it->second;
        d.spoken = row[2];
        d.caption = row[3];
        d.prompt = row[4];
        // An empty art column keeps the English picture, while "none" replaces it with a default
        // Art.
        if (!row[5].empty()) d.art = parseArt(row[5]);
        seen.insert(key);
    }
    for (const auto& [key, data] : items_)
        if (!seen.count(key))
            throw std::runtime_error(where + "items.tsv: no row for " + key.first + " / " + key.second);
    // The same set now serves the facts, so the item keys must go first; a fact sharing its key
    // with an item would otherwise pass as translated.
    seen.clear();
    for (const auto& row : readTsv(language.dir + "/facts.tsv")) {
        if (row.size() != 6) throw std::runtime_error(where + "facts.tsv: need 6 fields for " + field(row, 1));
        const std::pair<std::string, std::string> key{row[0], row[1]};
        if (!facts_.count(key))
            throw std::runtime_error(where + "facts.tsv: no English row for " + row[0] + " / " + row[1]);
        // The whole record is replaced, title and three lines together.
        facts_[key] = Facts{row[2], {row[3], row[4], row[5]}};
        seen.insert(key);
    }
    for (const auto& [key, facts] : facts_)
        if (!seen.count(key))
            throw std::runtime_error(where + "facts.tsv: no row for " + key.first + " / " + key.second);
    std::set<std::string> themes;
    for (const auto& row : readTsv(language.dir + "/themes.tsv")) {
        if (row.size() != 3) throw std::runtime_error(where + "themes.tsv: need 3 fields for " + field(row, 0));
        auto it = looks_.find(row[0]);
        if (it == looks_.end()) throw std::runtime_error(where + "themes.tsv: no English row for " + row[0]);
        // Only the two labels are translated; the rest of the look stays as the English table set
        // it.
        it->second.label = row[1];
        it->second.quizLabel = row[2];
        themes.insert(row[0]);
    }
    for (const auto& [key, look] : looks_)
        if (!themes.count(key)) throw std::runtime_error(where + "themes.tsv: no row for " + key);
    for (const auto& row : readTsv(language.dir + "/phrases.tsv")) {
        if (row.size() != 2) throw std::runtime_error(where + "phrases.tsv: need key<TAB>text, got " + field(row, 0));
        // Phrases have no English table to be compared with here, so a missing one is noticed only
        // when phrase asks for it.
        phrases_[row[0]] = row[1];
    }
    // Set last, once all four tables have been read; from here on phrase answers from the
    // translation.
    language_ = true;
    languageDir_ = where;
}

// The caller supplies the English text, which is used as long as no language has been applied.
// After that a missing key throws rather than letting English slip into a translated pack.
std::string ContentData::phrase(const std::string& key, const std::string& english) const {
    if (!language_) return english;
    auto it = phrases_.find(key);
    if (it == phrases_.end()) throw std::runtime_error(languageDir_ + "phrases.tsv: no phrase " + key);
    return it->second;
}

// Joins the words of all entries, one per line and without their keys. The English texts callers
// pass to phrase are not stored, so they are absent here; only translated phrases appear.
std::string ContentData::allText() const {
    std::string out;
    for (const auto& [key, d] : items_) out += d.spoken + "\n" + d.caption + "\n" + d.prompt + "\n";
    for (const auto& [key, f] : facts_) {
        out += f.title + "\n";
        for (const auto& line : f.lines) out += line + "\n";
    }
    for (const auto& [key, look] : looks_) out += look.label + "\n" + look.quizLabel + "\n";
    for (const auto& [key, text] : phrases_) out += text + "\n";
    return out;
}

// Returns null when there is no such entry. The pointer leads into this object's own map, so it
// must not outlive the object, and a later applyLanguage changes the words it points to.
const ItemData* ContentData::item(const std::string& key, const std::string& name) const {
    auto it = items_.find({key, name});
    return it == items_.end() ? nullptr : &it->second;
}

const Facts* ContentData::facts(const std::string& key, const std::string& name) const {
    auto it = facts_.find({key, name});
    return it == facts_.end() ? nullptr : &it->second;
}

// Looked up by theme key alone; null when the theme is unknown, as in the two lookups above.
const ThemeLook* ContentData::look(const std::string& key) const {
    auto it = looks_.find(key);
    return it == looks_.end() ? nullptr : &it->second;
}

}  // namespace pack
