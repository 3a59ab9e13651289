// The language the content speaks: a language is an overlay folder of the
// content pack ("lang/es/"), searched before the pack's own folders, plus a
// table of display names for the one text a scene draws itself (the colour
// label). English is the pack itself: no overlay, the catalogue's names.
//
// Any frontend picks the language with choose() (an explicit code, else the
// locale) and applies it with use() after the content root is set.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace language {

// Reads one environment variable; null when unset.
using EnvironmentReader = std::function<const char*(const char*)>;

// "es_MX.UTF-8" -> {"es-MX", "es"}; "pt_BR" -> {"pt-BR", "pt"}; "fr" -> {"fr"}.
// Empty for "C", "POSIX", "" and anything that is not a language tag (so no
// value can name a folder outside the pack's lang/ folder).
std::vector<std::string> candidates(const std::string& localeOrCode);

// The locale's wish: the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is
// set and not empty ("" when none is). LANGUAGE may be a colon-separated list;
// one naming no language at all is passed over.
std::string fromEnvironment(const EnvironmentReader& read);

// "C", "POSIX" (with any charset or modifier): the plain locale, which is English.
bool isPlainLocale(const std::string& localeOrCode);

// The overlay folder for a code, relative to the content root ("lang/es").
std::string overlayFolder(const std::string& code);

// The code to use for a wish (an option value, or the locale's when the option
// is empty), given the content root: the first candidate the pack holds, or ""
// for English. English itself, "C" and an empty wish are English without a
// word; a wish the pack lacks is English with one log line.
std::string choose(const std::string& option, const std::string& contentRoot,
                   const EnvironmentReader& read);

// Makes `code` the running language ("" = English): sets the resource
// overlay and loads the overlay's display names. Returns false (and uses
// English) when the pack has no such overlay.
bool use(const std::string& code);
const std::string& current();  // "" for English

// The text a scene shows for a catalogue name, in the running language. `shown`
// is what the scene would show in English: the same case change it makes to
// the name ("RED" for "red", "Red") is made to the display name.
std::string displayed(const std::string& catalogueName, const std::string& shown);

// Case changes on UTF-8 text: Latin letters with the accents of the Latin-1
// and Latin Extended-A blocks; anything else (Devanagari has no case) stays.
std::string upperCase(const std::string& text);
std::string capitalised(const std::string& text);

// The week's first day in the running language: 0 Sunday (English, and any
// overlay whose settings name none that is readable), 1 Monday .. 6 Saturday.
int firstWeekday();

// Back to English, no table (tests, new runs).
void reset();

// The table's file inside an overlay folder: "name<TAB>display" lines, # comments.
extern const char* const kDisplayNamesFile;
// The overlay's settings, "key<TAB>value" lines: `script` (ISO 15924, as
// the labels are shaped: "Deva", "Arab"), `direction` ("ltr", "rtl") and
// `firstday` (the week's first day, "sun" .. "sat"). Without the file, or a
// key, labels are shaped as Latin, left to right, and the week starts on Sunday.
extern const char* const kTextSettingsFile;

}  // namespace language
