#include "services/language.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tt/json.h"
#include "tt/limits.h"
#include "tt/node.h"
#include "tt/services.h"
#include "tt/tsv.h"

namespace language {

const char* const kDisplayNamesFile = "display_names.tsv";
const char* const kTextSettingsFile = "language.tsv";

namespace {

struct State {
    std::string code;
    std::map<std::string, std::string> names;
    int firstWeekday = 0;
};

State& state() {
    static State s;
    return s;
}

// An overlay that is there but cannot be used (a link loop, a dangling link, a
// file in its place) is said once; the game then plays in English.
bool usableOverlay(const std::string& root, const std::string& code) {
    const std::string folder = root + overlayFolder(code);
    if (tt::isFolder(folder)) return true;
    struct stat entry;
    if (::lstat(folder.c_str(), &entry) != 0) return false;  // simply not in the pack
    struct stat target;
    const bool reached = ::stat(folder.c_str(), &target) == 0;
    const std::string why = reached ? std::string("not a folder") : std::strerror(errno);
    tt::warnOnce("language:overlay:" + code, "language overlay " + tt::quoteForMessage(overlayFolder(code)) +
                                                 " cannot be used (" + why + "); the game speaks English");
    return false;
}

// The bytes are read as unsigned because the ctype tests are undefined for most negative values.
// An empty string fails.
bool allOf(const std::string& s, int (*test)(int)) {
    for (unsigned char c : s)
        if (!test(c)) return false;
    return !s.empty();
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upperAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

long upperOf(long c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Small letters here lie 32 above their capitals, as é 0xE9 and É 0xC9; 0xF7 is the division
    // sign and has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A pairs capital/small by even/odd code, with a shift at
    // U+0139..U+0148 and U+0179..U+017E; the dotless i and the long s stay.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
}

std::string mapFirst(const std::string& text, bool all) {
    std::string out;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const size_t start = at;
        char32_t code = 0;
        if (tt::decodeUtf8(text, at, code)) {
            const long mapped = all || first ? upperOf(static_cast<long>(code)) : static_cast<long>(code);
            tt::appendUtf8(out, static_cast<char32_t>(mapped));
        } else {
            out.append(text, start, at - start);  // ill-formed bytes pass through unchanged
        }
        first = false;
    }
    return out;
}

// A table of some dozens of short names; anything larger is not one.
constexpr size_t kLargestDisplayNames = tt::limits::kDisplayNamesFileBytes;

std::map<std::string, std::string> readTable(const std::string& path) {
    std::map<std::string, std::string> table;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return table;  // no table: the catalogue's names
    // Read as the settings file is: a FIFO or a link to a device must not hang
    // or fill the start-up.
    std::string bytes, error;
    if (!tt::readSmallRegularFile(path, kLargestDisplayNames, bytes, error)) {
        tt::warnOnce("language:names:" + path, "language table " + path + " not read: " + error);
        return table;
    }
    for (const auto& row : tt::tsvRows(bytes)) {
        if (row.size() < 2 || row[0].empty()) continue;
        std::string display = row[1];  // the rest of the line, tabs and all
        for (size_t k = 2; k < row.size(); ++k) display += "\t" + row[k];
        if (!display.empty()) table[row[0]] = display;
    }
    return table;
}

// "sun" .. "sat" as 0 .. 6; an unknown value counts as Sunday, with one warning.
int weekdayOf(const std::map<std::string, std::string>& settings, const std::string& path) {
    auto hit = settings.find("firstday");
    if (hit == settings.end()) return 0;
    static const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    for (int d = 0; d < 7; ++d)
        if (hit->second == kDays[d]) return d;
    tt::warnOnce("language:week:" + path, path + ": firstday " + hit->second + " is not sun .. sat; the week starts on Sunday");
    return 0;
}

bool isEnglish(const std::string& code) { return code == "en" || code.rfind("en-", 0) == 0; }

}  // namespace

std::vector<std::string> candidates(const std::string& localeOrCode) {
    // language[_-]REGION[.charset][@modifier]
    std::string tag = localeOrCode.substr(0, localeOrCode.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX") return {};
    size_t sep = tag.find_first_of("_-");
    std::string lang = lower(tag.substr(0, sep));
    std::string region = sep == std::string::npos ? "" : tag.substr(sep + 1);
    if (lang.size() < 2 || lang.size() > 3 || !allOf(lang, std::isalpha)) return {};
    // Chinese overlays are named by their script: a bare "zh" is written in simplified characters.
    if (sep == std::string::npos) return lang == "zh" ? std::vector<std::string>{"zh", "zh-Hans"} : std::vector{lang};
    // "zh-Hans-CN" (a browser's tag): the script subtag names the overlay.
    const size_t second = region.find_first_of("_-");
    if (second != std::string::npos) {
        if (second != 4) return {};
        region = region.substr(0, 4);
    }
    if (region.size() < 2 || region.size() > 8 || !allOf(region, std::isalnum)) return {};
    // Regions are capitals (BR, MX); scripts and variants keep a leading capital only.
    region = region.size() == 2 ? upperAscii(region) : lower(region);
    if (region.size() == 4) region[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(region[0])));
    if (lang == "zh" && region.size() == 2) {
        // Mainland China, Singapore and Malaysia write simplified characters; Taiwan, Hong
        // Kong and Macau traditional ones.
        const bool simplified = region == "CN" || region == "SG" || region == "MY";
        const bool traditional = region == "TW" || region == "HK" || region == "MO";
        if (simplified || traditional) return {lang + "-" + region, simplified ? "zh-Hans" : "zh-Hant", lang};
    }
    return {lang + "-" + region, lang};
}

namespace {

bool namesALanguage(const std::string& list) {
    std::istringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ':'))
        if (!candidates(entry).empty()) return true;
    return false;
}

}  // namespace

std::string fromEnvironment(const EnvironmentReader& read) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = read ? read(name) : nullptr;
        if (!value || !*value) continue;
        // A list with no language in it ("C", ":", junk) says nothing; the locale does.
        if (std::strcmp(name, "LANGUAGE") == 0 && !namesALanguage(value)) continue;
        return value;
    }
    return {};
}

bool isPlainLocale(const std::string& localeOrCode) {
    const std::string tag = localeOrCode.substr(0, localeOrCode.find_first_of(".@"));
    return tag == "C" || tag == "POSIX";
}

std::string overlayFolder(const std::string& code) { return "lang/" + code; }

std::string choose(const std::string& option, const std::string& contentRoot, const EnvironmentReader& read) {
    const std::string wish = option.empty() ? fromEnvironment(read) : option;
    if (wish.empty()) return {};
    std::string root = contentRoot.empty() ? "." : contentRoot;
    if (root.back() != '/') root += '/';
    std::istringstream entries(wish);  // LANGUAGE lists several, best first
    std::string entry, first;
    while (std::getline(entries, entry, ':')) {
        const auto codes = candidates(entry);
        if (codes.empty()) continue;
        if (first.empty()) first = codes.front();
        if (isEnglish(codes.back())) return {};
        for (const auto& code : codes)
            if (usableOverlay(root, code)) return code;
    }
    if (!first.empty())
        tt::log("language %s is not in the content pack; the game speaks English", first.c_str());
    return {};
}

bool use(const std::string& code) {
    State& s = state();
    s.code.clear();
    s.names.clear();
    s.firstWeekday = 0;
    tt::Label::setTextScript("", tt::TextDirection::LeftToRight);
    auto& files = tt::FileUtils::instance();
    files.setOverlay("");
    if (code.empty()) return true;
    if (candidates(code).empty()) return false;
    std::string root = files.root();
    if (root.back() != '/') root += '/';
    const std::string folder = overlayFolder(code);
    if (!tt::isFolder(root + folder)) return false;
    s.code = code;
    s.names = readTable(root + folder + "/" + kDisplayNamesFile);
    const auto settings = readTable(root + folder + "/" + kTextSettingsFile);
    auto setting = [&](const char* key) {
        auto hit = settings.find(key);
        return hit == settings.end() ? std::string() : hit->second;
    };
    // Anything but a four-letter code is no script: Latin shaping, as without the file.
    std::string script = setting("script");
    if (script.size() != 4 || !allOf(script, std::isalpha)) script.clear();
    tt::Label::setTextScript(script, setting("direction") == "rtl" ? tt::TextDirection::RightToLeft
                                                                   : tt::TextDirection::LeftToRight);
    s.firstWeekday = weekdayOf(settings, root + folder + "/" + kTextSettingsFile);
    files.setOverlay(folder);
    return true;
}

const std::string& current() { return state().code; }

int firstWeekday() { return state().firstWeekday; }

// The case of shown is found by redoing each case change on the catalogue name. With red mapped to
// rojo, "RED" gives "ROJO" and "Red" gives "Rojo"; another form gets the table's own spelling, and
// a name without an entry gives shown back.
std::string displayed(const std::string& catalogueName, const std::string& shown) {
    const auto& names = state().names;
    auto hit = names.find(catalogueName);
    if (hit == names.end()) return shown;
    const std::string& name = hit->second;
    if (shown == catalogueName) return name;
    if (shown == upperAscii(catalogueName)) return upperCase(name);
    if (shown == capitalised(catalogueName)) return capitalised(name);
    return name;
}

std::string upperCase(const std::string& text) { return mapFirst(text, true); }
std::string capitalised(const std::string& text) { return mapFirst(text, false); }

void reset() {
    state() = State();
    tt::Label::setTextScript("", tt::TextDirection::LeftToRight);
    tt::FileUtils::instance().setOverlay("");
}

}  // namespace language
