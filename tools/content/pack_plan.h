// Turns every file the game asks for (content::requiredContent) into a recipe:
// an SVG to rasterise, words to speak, notes to play, or a file to copy.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/content_manifest.h"
#include "tools/content/content_data.h"
#include "tools/content/svg_art.h"

namespace pack {

// The ISO 15924 code of the first letter of `text` that belongs to a script
// ("Deva" for "लाल", "Latn" when none does), and a script's writing direction
// ("ltr", "rtl"), as HarfBuzz knows them.
std::string scriptOfText(const std::string& text);
std::string directionOfScript(const std::string& script);


using Argv = std::vector<std::string>;

// Loudness of the spoken parts of every voice file (the build levels each render to it).
inline constexpr double kVoiceLevelDb = -18;

struct Job {
    content::RequiredFile required;
    std::string relativePath;               // "img/animal/animal_1.png"
    std::map<std::string, std::string> inputs;  // files written into the job's work folder
    std::vector<Argv> steps;                // run in order inside the work folder
    std::string result;                     // the step output that becomes the file
    bool toJpeg = false;                    // result is a PNG to re-encode as JPEG
    std::string copyFrom;                   // or: a file copied as it is
    // Batched speech: the text is rendered, with many others in one synthesiser
    // process, into "speech.wav" of the work folder before the steps run.
    std::string speak;                      // what the synthesiser is given
    std::string voiceSetup;                 // the synthesiser's set-up (voice, lexicon, rate)
    enum class Synthesiser { Festival, EspeakNg };
    Synthesiser synthesiser = Synthesiser::Festival;
    std::string espeakVoice;                // espeak-ng's set-up, also in voiceSetup
    int espeakSpeed = 0, espeakPitch = 0;
    // Manifest columns.
    std::string source, licence, how;
};

struct Sources {
    std::string dir;          // content-src
    std::string roundFont;    // TTF for letters, numbers and facts
    std::string markerFont;   // shipped as "Marker Felt.ttf"
};

Sources locateSources(const std::string& dir);

// Whether a file carries words or speech, so that every language has its own
// copy in its overlay: voices, and pictures with text on them.
bool carriesWords(const content::RequiredFile& file);


// The overlay's table of colour names for the colour labels.
inline constexpr const char* kDisplayNamesFile = "display_names.tsv";

// The TTF of a font family from the npm font packages ("Noto Sans Devanagari").
std::string fontFileOf(const Sources& sources, const std::string& family);

class Planner {
public:
    // Without a language, the English pack; with one, its overlay: the files
    // that carry words, under lang/CODE/, plus its display-name table.
    explicit Planner(const Sources& sources, const LanguageInfo* language = nullptr);
    ~Planner();
    // One job per file; throws std::runtime_error naming the first file it cannot plan.
    std::vector<Job> plan() const;
    Job planOne(const content::RequiredFile& file) const;
    const LanguageInfo* language() const { return language_ ? &*language_ : nullptr; }
    // The font files its pictures are drawn with (hashed into the build cache).
    std::vector<std::string> fontFiles() const;

private:
    bool rightToLeft() const;  // the language is written right to left (its name tells)
    // The catalogue's day (1 Sunday ... 7 Saturday) counted from the language's first weekday.
    int dayOfWeek(int item) const;
    Job image(const content::RequiredFile& f, const Svg& svg, const std::string& source,
              const std::string& licence, const std::string& how) const;
    Job speech(const content::RequiredFile& f, const std::string& words, int speed, int pitch,
               const std::string& how) const;
    Job music(const content::RequiredFile& f, const std::string& kind) const;

    Job itemPicture(const content::RequiredFile& f) const;
    Job itemSound(const content::RequiredFile& f) const;
    Job prompt(const content::RequiredFile& f) const;
    Job homeIcon(const content::RequiredFile& f) const;
    Job uiImage(const content::RequiredFile& f) const;
    Job uiSound(const content::RequiredFile& f) const;

    Svg letterCard(int item, bool big) const;
    Svg numberCard(int item, bool big) const;
    Svg calendarCard(int theme, int item, bool big) const;
    Svg pictureCard(const ItemData& data, int item, double w, double h, bool caption) const;
    Svg infoPicture(const std::string& themeKey, const std::string& name, const ItemData& data,
                    int item) const;
    double fit(const std::string& s, double size, double maxWidth) const;
    std::vector<std::string> wrap(const std::string& s, double size, double maxWidth) const;

    const ItemData& itemData(const content::RequiredFile& f, std::string* name) const;
    std::string phrase(const std::string& key, const std::string& english) const {
        return data_.phrase(key, english);
    }
    Job displayNames() const;
    Job textSettings() const;
    std::string artSource(const Art& art) const;

    Sources sources_;
    std::optional<LanguageInfo> language_;
    std::string languageFont_;  // the TTF of the language's font family, "" = the round font
    ContentData data_;
    ArtLibrary art_;
    std::unique_ptr<TextMeasure> measure_;          // the round font
    std::unique_ptr<TextMeasure> languageMeasure_;  // the language's font, when it has one
    const TextMeasure& measureFor(const std::string& s) const;
    std::string lexicon_;  // festival lexicon entries (content-src/festival-lexicon.scm)
    std::map<std::string, double> voiceRates_;  // content-src/voice-rates.tsv
};

}  // namespace pack
