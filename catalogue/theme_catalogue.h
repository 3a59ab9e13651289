// Theme catalogue: the twelve learning themes and the ten quizzes as data.
//
// Every scene that shows, speaks or deals an item reads it from here, and so
// does the content tool, so a file name is written in exactly one place.
// Item numbers count from 1 everywhere.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace catalogue {

enum class Presentation { Strip, Colour, Info };

// How a file name is formed from an item: "%d" takes the item number, "%s" the
// item name. An empty pattern means the theme has no such file.
struct FileRule {
    enum class Key { None, Number, Name };
    const char* pattern = "";
    Key key = Key::None;

    bool exists() const { return pattern[0] != '\0'; }
    std::string fileFor(int itemNumber, const std::string& itemName) const;
};

struct Rgb {
    int red, green, blue;
};

// Layout values of the thumbnail strip. Factors are applied to the first
// thumbnail's size and truncated toward zero; `Precision` records whether the
// original arithmetic used a single-precision constant.
struct StripFactor {
    double value;
    bool singlePrecision;
};
struct StripRowBreak {
    int afterIndex;   // the 0-based index after which the row ends
    StripFactor x;    // factor of w for the new row's start
    StripFactor y;    // factor of h for the new row's height
};
struct StripLayout {
    StripFactor startX, startY;
    double step;      // factor of w added before each thumbnail
    std::vector<StripRowBreak> breaks;
};

struct Theme {
    int number;                    // 1..12
    const char* key;               // "alphabet", used for folders and tools
    const char* learnScreenName;   // sent by the learning scene
    const char* autoScreenName;    // sent by the autoplay scene
    Presentation presentation;
    std::vector<std::string> names;          // item names (letters, numbers as text, words)
    std::vector<std::string> autoplayNames;  // the autoplay's own copy ("strawberry")
    FileRule bigPicture;
    FileRule thumbnail;
    FileRule infoPicture;
    FileRule sound;
    const char* imageFolder;       // where the content pack puts this theme's pictures
    const char* soundFolder;       // and its sounds
    int backInterstitialArgument;  // the learning scene's back button
    // Strip themes only.
    std::array<int, 4> stripColour{};  // RGBA
    StripLayout strip;
    // Info themes only.
    int infoBandAlpha = 255;
    // The items are the week's days from Sunday (item 1); the scenes present
    // them from the language's first weekday instead.
    bool weekdays = false;

    int itemCount() const { return static_cast<int>(names.size()); }
    const std::string& nameOf(int itemNumber) const { return names.at(itemNumber - 1); }
    std::string bigPictureOf(int itemNumber) const;
    std::string thumbnailOf(int itemNumber) const;
    std::string infoPictureOf(int itemNumber) const;
    std::string soundOf(int itemNumber) const;
    // The autoplay forms pictures like the learning scene but names from its own list.
    std::string autoplayPictureOf(int itemNumber) const;
    std::string autoplaySoundOf(int itemNumber) const;
    // The item numbers in the order the scenes present them: 1..n, or for the
    // week's days rotated to start at `firstWeekday` (0 Sunday .. 6 Saturday;
    // anything else counts as Sunday). Numbers and file names stay the item's.
    std::vector<int> presentationOrder(int firstWeekday) const;
};

enum class QuizKind { Picture, Letter, Number, Colour };

struct Slot {
    double x, y;  // fractions of W and H
};

struct Quiz {
    int number;            // GameQuizN
    int theme;             // the theme it tests
    QuizKind kind;
    const char* screenName;
    std::vector<std::string> names;  // the quiz's own copy ("pomo")
    int choiceCount;       // 6 in a grid, 5 on die-face slots
    const char* placeholderPicture;
    FileRule picture;      // picture of a choice
    FileRule prompt;       // "select_%s.mp3"
    FileRule replay;       // what replaySound plays; same as prompt except numbers
    float celebrationScale;   // 2.0 for picture quizzes, 2.5 for the rest
    float topBarHeight;       // fraction of H
    const char* backgroundPicture;  // "" when none
    std::vector<Slot> slots;
    bool whiteBase;        // colour layer (255,255,255,255) rather than a plain layer

    int itemCount() const { return static_cast<int>(names.size()); }
    std::string pictureOf(int itemNumber) const;
    std::string promptOf(int itemNumber) const;
    std::string replayOf(int itemNumber) const;
};

const std::vector<Theme>& themes();
const Theme& theme(int number);           // 1..12; throws std::out_of_range otherwise
const std::vector<Quiz>& quizzes();
const Quiz& quiz(int number);             // 1..10

// The colours theme's table: full intensity is 225, not 255.
const std::array<Rgb, 16>& colourTable();

inline constexpr const char* kFont = "Marker Felt.ttf";

// The 29 resource folders, in lookup order.
const std::vector<std::string>& resourceFolders();

}  // namespace catalogue

namespace catalogue {

// What each home icon opens: tag n is icon "theme_icon_%d.png" with n.
struct Route {
    int tag;
    enum class Kind { Learn, Quiz } kind;
    int number;  // GameSceenN or GameQuizN
};
const std::vector<Route>& homeRoutes();  // tags 1..22 in order

}  // namespace catalogue
