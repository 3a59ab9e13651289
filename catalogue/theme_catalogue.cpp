/*
 * Builds the tables of themes and quizzes and answers lookups on them. Names, numbers and file
 * patterns are kept apart: an item's position in a name list gives its number, and a FileRule
 * combines either one with a pattern when a file name is asked for. The tables are built on the
 * first call to themes() or quizzes() and then handed out by const reference. theme() and quiz()
 * index them by number, so entries must stand in number order without gaps.
 */
#include "catalogue/theme_catalogue.h"

#include <cstdio>
#include <stdexcept>

#include "services/ui_assets.h"

namespace catalogue {

// Fills the pattern with the number or the name, whichever the key selects; the other argument is
// ignored. With "animal_%d.png" and item 17 the result is "animal_17.png". A pattern without a key
// is returned unchanged, and a result longer than 255 characters is cut off by snprintf.
std::string FileRule::fileFor(int itemNumber, const std::string& itemName) const {
    if (!exists()) return {};
    char buffer[256];
    switch (key) {
        case Key::Number:
            std::snprintf(buffer, sizeof buffer, pattern, itemNumber);
            return buffer;
        case Key::Name:
            std::snprintf(buffer, sizeof buffer, pattern, itemName.c_str());
            return buffer;
        case Key::None:
            break;
    }
    return pattern;
}

namespace {

using K = FileRule::Key;
constexpr FileRule none{};
// The placeholder in the pattern must match the helper, %d for byNumber and %s for byName, because
// snprintf cannot check the argument it is given at run time.
FileRule byNumber(const char* pattern) { return {pattern, K::Number}; }
FileRule byName(const char* pattern) { return {pattern, K::Name}; }

std::vector<std::string> letters() {
    std::vector<std::string> out;
    for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(1, c);
    return out;
}

std::vector<std::string> numbers(int count) {
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n) out.push_back(std::to_string(n));
    return out;
}

// Position ties each name to its colour: entry 1 here is row 1 of colourTable(), so both lists
// must be reordered together.
const std::vector<std::string> kColours = {"red",   "yellow", "black", "lime",   "aqua",  "blue",
                                           "fuchsia", "white", "gray", "maroon", "olive", "green",
                                           "teal",  "nova",   "purple", "silver"};
// The spelling is part of the file names: "rabit" at position 17 leads to "animal_17.png",
// "ani_info_rabit.png" and "rabit.mp3". Changing a word or inserting one changes the files asked
// for, in the quiz as well.
const std::vector<std::string> kAnimals = {
    "ant",  "bear",  "camel",    "cat",  "cow",    "deer",  "dog",   "elephant",
    "fox",  "frog",  "hippopotamus", "horse", "kangaroo", "lion", "monkey", "mouse",
    "rabit", "rhinoceros", "sheep", "tiger", "turtle", "wolf", "giraffe", "pig"};
const std::vector<std::string> kVehicles = {"bicycle", "bus",   "car",     "halicopter", "motercycle",
                                            "plane",   "ship",  "tractor", "train",      "truck"};
const std::vector<std::string> kShapes = {"circle", "diamond",   "heart",  "hexagon",
                                          "oval",   "pentagon",  "rectangle", "rhombus",
                                          "square", "star",      "trapezium", "triangle"};
const std::vector<std::string> kFruits = {"apple", "banana", "cherry",    "coconut", "grapes", "kiwi",
                                          "lemon", "mango",  "orange",    "papaya",  "peach",  "pear",
                                          "pineapple", "plum", "pome",    "sapota",  "strowberry",
                                          "watermelon"};
const std::vector<std::string> kBodyParts = {"ear",  "elbow", "eye",   "fingers", "hair",  "hand",
                                             "head", "heel",  "knee",  "leg",     "lips",  "mouth",
                                             "neck", "nose",  "shoulder", "teeth", "tongue"};
const std::vector<std::string> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
const std::vector<std::string> kDays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
const std::vector<std::string> kVegetables = {"broccoli", "cabbage", "carrot",  "cauliflower",
                                              "corn",     "cucumber", "eggplant", "garlic",
                                              "ladyfinger", "mushroom", "onion", "patato",
                                              "pepper",   "pumpkin", "spinach", "tomato"};
const std::vector<std::string> kFlowers = {"camomile", "clover", "jasmine", "lilac",  "lily",
                                           "lotus",    "marigold", "orchid", "peachblossom",
                                           "rose",     "rosemary", "sunflower", "tulip",
                                           "whiterose"};

// Takes the list by value, so the shared table stays as it is and the caller gets a copy with one
// entry replaced. An item number outside the list throws from at().
std::vector<std::string> with(std::vector<std::string> list, int itemNumber, const char* name) {
    list.at(itemNumber - 1) = name;
    return list;
}

// The flag picks the precision in which thumbnailCentres() multiplies the factor: dbl stays in
// double, sgl is rounded to float first.
constexpr StripFactor dbl(double v) { return {v, false}; }
constexpr StripFactor sgl(double v) { return {v, true}; }

// Themes are appended in code order, and theme() relies on theme n being at index n - 1. That is
// why months and days stand between the info themes.
std::vector<Theme> buildThemes() {
    std::vector<Theme> t;
    auto add = [&](Theme theme) { t.push_back(std::move(theme)); };

    Theme alphabet{1, "alphabet", "alphabet screen", "auto alphabet screen", Presentation::Strip,
                   letters(), letters(), byNumber("theme_%d.png"), byName("%s.png"), none,
                   byName("%s.mp3"), "img/alphabets", "sound/alphabet", 1};
    alphabet.stripColour = {254, 245, 180, 250};
    // Breaks come after index 8 and 17, so the 26 letters fall into rows of 9, 9 and 8.
    alphabet.strip = {dbl(1.2), dbl(2.7), 1.0, {{8, sgl(1.2), sgl(1.7)}, {17, dbl(1.5), sgl(0.7)}}};
    add(alphabet);

    Theme number{2, "numbers", "number screen", "auto number screen", Presentation::Strip,
                 numbers(20), numbers(20), byNumber("number_%d.png"), byNumber("%d.png"), none,
                 byNumber("%d.mp3"), "img/number", "sound/number", 1};
    number.stripColour = {255, 255, 255, 250};
    number.strip = {dbl(1.5), dbl(2.7), 1.0, {{6, dbl(1.5), sgl(1.7)}, {13, dbl(2.0), sgl(0.7)}}};
    add(number);

    // No picture rules and an empty image folder: the item is shown by its colour from
    // colourTable(), and only the sound comes from a file.
    Theme colour{3, "colours", "color screen", "auto color screen", Presentation::Colour,
                 kColours, kColours, none, none, none, byName("%s.mp3"), "", "sound/color", 1};
    colour.stripColour = {254, 245, 180, 250};
    colour.strip = {dbl(1.7), dbl(2.7), 1.0, {{5, dbl(1.7), sgl(1.7)}, {11, dbl(2.7), sgl(0.7)}}};
    add(colour);

    // Shared shape of the info themes: no thumbnails, and sounds named after the item. The band
    // alpha lies beyond the positional values, so it is assigned before the theme is moved into
    // the list.
    auto info = [&](int n, const char* key, const char* screen, const char* autoScreen,
                    std::vector<std::string> names, std::vector<std::string> autoNames,
                    FileRule big, FileRule infoRule, const char* imageFolder,
                    const char* soundFolder, int backArgument, int bandAlpha) {
        Theme theme{n, key, screen, autoScreen, Presentation::Info, std::move(names),
                    std::move(autoNames), big, none, infoRule, byName("%s.mp3"), imageFolder,
                    soundFolder, backArgument};
        theme.infoBandAlpha = bandAlpha;
        add(std::move(theme));
    };
    info(4, "animals", "animal screen", "auto animal screen", kAnimals, kAnimals,
         byNumber("animal_%d.png"), byName("ani_info_%s.png"), "img/animal", "sound/animal", 1,
         255);
    info(5, "vehicles", "vechical screen", "auto vechical screen", kVehicles, kVehicles,
         byNumber("vechical_%d.png"), byName("vec_info_%s.png"), "img/vechical", "sound/vechical",
         1, 255);
    info(6, "shapes", "shape screen", "auto shape screen", kShapes, kShapes,
         byNumber("shape_%d.png"), byName("shape_info_%s.png"), "img/shape", "sound/shape", 1, 255);
    // Entry 17 is "strowberry" in the learning list and "strawberry" in the autoplay list. The big
    // picture goes by number, so both use "fruit_17.png", but each asks for its own sound file.
    info(7, "fruits", "fruit screen", "auto fruit screen", kFruits,
         with(kFruits, 17, "strawberry"), byNumber("fruit_%d.png"), byName("fruit_info_%s.png"),
         "img/fruits", "sound/fruit", 1, 255);
    info(8, "body parts", "body part screen", "auto bodypart screen", kBodyParts, kBodyParts,
         byName("%s.png"), byName("body_info_%s.png"), "img/body part", "sound/body part", 2, 255);

    Theme month{9, "months", "month screen", "auto month screen", Presentation::Strip, kMonths,
                kMonths, byNumber("month_%d.png"), byName("%s.png"), none, byName("%s.mp3"),
                "img/calander", "sound/month", 1};
    month.stripColour = {253, 245, 182, 255};
    month.strip = {dbl(1.0), dbl(1.8), 1.0, {{5, dbl(1.0), sgl(0.8)}}};
    add(month);

    Theme day{10, "days", "day screen", "auto day screen", Presentation::Strip, kDays, kDays,
              byNumber("day_%d.png"), byName("%s.png"), none, byName("%s.mp3"), "img/days",
              "sound/days", 2};
    day.stripColour = {253, 245, 182, 255};
    day.strip = {dbl(1.6), dbl(1.8), 1.2, {{3, dbl(2.0), sgl(0.8)}}};
    day.weekdays = true;
    add(day);

    info(11, "vegetables", "vegetable screen", "vegetable screen", kVegetables, kVegetables,
         byName("%s.png"), byName("veg_info_%s.png"), "img/vegetable", "sound/vegetable", 1, 0);
    info(12, "flowers", "flower screen", "flower screen", kFlowers, kFlowers, byName("%s.png"),
         byName("flower_info_%s.png"), "img/flower", "sound/flower", 1, 0);
    return t;
}

const std::vector<Slot> kGrid = {{0.3, 0.7}, {0.7, 0.7}, {0.3, 0.45},
                                 {0.7, 0.45}, {0.3, 0.2}, {0.7, 0.2}};
const std::vector<Slot> kDieFace = {{0.35, 0.65}, {0.65, 0.65}, {0.5, 0.45}, {0.35, 0.3}, {0.65, 0.3}};
const std::vector<Slot> kColourDieFace = {{0.35, 0.65}, {0.65, 0.65}, {0.5, 0.48},
                                          {0.35, 0.3},  {0.65, 0.3}};

// The quiz number is the position in this list, not the theme: quizzes 9 and 10 test themes 11 and
// 12, as months and days have no quiz.
std::vector<Quiz> buildQuizzes() {
    const FileRule prompt = byName("select_%s.mp3");
    auto picture = [&](int n, int themeNumber, const char* screen, std::vector<std::string> names,
                       const char* placeholder, FileRule pictureRule, float topBar) {
        return Quiz{n, themeNumber, QuizKind::Picture, screen, std::move(names), 6, placeholder,
                    pictureRule, prompt, prompt, 2.0f, topBar, "", kGrid, true};
    };
    return {
        Quiz{1, 1, QuizKind::Letter, "quiz alphabet screen", letters(), 5, "a.png", byName("%s.png"),
             prompt, prompt, 2.5f, 0.1f, ui::kQuizBackground1, kDieFace, false},
        Quiz{2, 2, QuizKind::Number, "quiz number screen", numbers(20), 5, "1.png",
             byNumber("%d.png"), byNumber("select_%d.mp3"), byNumber("%d.mp3"), 2.5f, 0.1f,
             ui::kQuizBackground2, kDieFace, true},
        Quiz{3, 3, QuizKind::Colour, "quiz color screen", kColours, 5, "1.png", none, prompt, prompt,
             2.5f, 0.1f, ui::kQuizBackground1, kColourDieFace, false},
        picture(4, 4, "quiz animal screen", kAnimals, "ani_1.png", byNumber("ani_%d.png"), 0.1f),
        picture(5, 5, "quiz vechical screen", kVehicles, "vec_1.png", byNumber("vec_%d.png"), 0.1f),
        picture(6, 6, "quiz shape screen", kShapes, "sha_1.png", byNumber("sha_%d.png"), 0.1f),
        picture(7, 7, "quiz fruit screen", with(kFruits, 15, "pomo"), "apple.png", byName("%s.png"),
                0.15f),
        picture(8, 8, "quiz body part screen", kBodyParts, "body_1.png", byNumber("body_%d.png"),
                0.15f),
        picture(9, 11, "quiz vegetable screen", kVegetables, "veg_1.png", byNumber("veg_%d.png"),
                0.1f),
        picture(10, 12, "quiz flower screen", kFlowers, "flower_1.png", byNumber("flower_%d.png"),
                0.1f),
    };
}

}  // namespace

// The name is looked up before the rule is consulted, so an item number outside 1..itemCount()
// throws even when the theme has no such picture.
std::string Theme::bigPictureOf(int n) const { return bigPicture.fileFor(n, nameOf(n)); }
std::string Theme::thumbnailOf(int n) const { return thumbnail.fileFor(n, nameOf(n)); }
std::string Theme::infoPictureOf(int n) const { return infoPicture.fileFor(n, nameOf(n)); }
std::string Theme::soundOf(int n) const { return sound.fileFor(n, nameOf(n)); }
std::string Theme::autoplayPictureOf(int n) const {
    return bigPicture.fileFor(n, autoplayNames.at(n - 1));
}
std::string Theme::autoplaySoundOf(int n) const {
    return sound.fileFor(n, autoplayNames.at(n - 1));
}

// Rotates the numbers 1..n by the first weekday. With firstWeekday 1 the seven days come out as 2,
// 3, 4, 5, 6, 7, 1; other themes get 1..n whatever is passed.
std::vector<int> Theme::presentationOrder(int firstWeekday) const {
    const int n = itemCount();
    // Rotation needs the weekdays flag, exactly seven items and a value of 1..6; anything else,
    // including negative numbers, falls back to 0.
    const int first = weekdays && n == 7 && firstWeekday > 0 && firstWeekday < 7 ? firstWeekday : 0;
    std::vector<int> order;
    order.reserve(n);
    for (int k = 0; k < n; ++k) order.push_back((first + k) % n + 1);
    return order;
}

// Uses the quiz's own names, not the theme's: fruit 15 gives "pomo.png" and "select_pomo.mp3",
// while the theme's list says "pome".
std::string Quiz::pictureOf(int n) const { return picture.fileFor(n, names.at(n - 1)); }
std::string Quiz::promptOf(int n) const { return prompt.fileFor(n, names.at(n - 1)); }
std::string Quiz::replayOf(int n) const { return replay.fileFor(n, names.at(n - 1)); }

// A function-local static is built once, on the first call, even with several threads. The build
// reads the name lists above, so no other file's static initialiser should be the first caller.
// References into the list stay valid, since it is never changed afterwards.
const std::vector<Theme>& themes() {
    static const std::vector<Theme> all = buildThemes();
    return all;
}

// The bound is written out rather than taken from the list, so a thirteenth theme needs it raised
// too; the indexing after it is unchecked.
const Theme& theme(int number) {
    if (number < 1 || number > 12) throw std::out_of_range("theme number out of range");
    return themes()[number - 1];
}

const std::vector<Quiz>& quizzes() {
    static const std::vector<Quiz> all = buildQuizzes();
    return all;
}

const Quiz& quiz(int number) {
    if (number < 1 || number > 10) throw std::out_of_range("quiz number out of range");
    return quizzes()[number - 1];
}

const std::array<Rgb, 16>& colourTable() {
    static const std::array<Rgb, 16> table = {{{225, 0, 0},     {225, 225, 0},   {0, 0, 0},
                                               {0, 225, 0},     {0, 225, 225},   {0, 0, 225},
                                               {225, 0, 225},   {225, 225, 225}, {128, 128, 128},
                                               {128, 0, 0},     {128, 128, 0},   {0, 128, 0},
                                               {0, 128, 128},   {0, 0, 128},     {128, 0, 128},
                                               {192, 192, 192}}};
    return table;
}

// The folder names in the themes are separate copies of these strings, so a theme given a new
// folder needs an entry here too.
const std::vector<std::string>& resourceFolders() {
    static const std::vector<std::string> folders = {
        "fonts",          "setting",        "img/themes",      "img/alphabets",  "img/number",
        "img/animal",     "img/vechical",   "img/shape",       "img/body part",  "img/fruits",
        "img/calander",   "img/days",       "img/flower",      "img/vegetable",  "sound/alphabet",
        "sound/number",   "sound/color",    "sound/animal",    "sound/shape",    "sound/fruit",
        "sound/body part", "sound/days",    "sound/month",     "sound/vechical", "sound",
        "sound/good job", "sound/bad job",  "sound/vegetable", "sound/flower"};
    return folders;
}

const std::vector<Route>& homeRoutes() {
    using RK = Route::Kind;
    // Tags pair a theme's lesson with its quiz, except 17 and 18, the two themes without one. The
    // number after the kind is a quiz number for quiz routes, so tag 22 opens quiz 10, about theme
    // 12.
    static const std::vector<Route> routes = {
        {1, RK::Learn, 1},  {2, RK::Quiz, 1},   {3, RK::Learn, 2},   {4, RK::Quiz, 2},
        {5, RK::Learn, 3},  {6, RK::Quiz, 3},   {7, RK::Learn, 6},   {8, RK::Quiz, 6},
        {9, RK::Learn, 8},  {10, RK::Quiz, 8},  {11, RK::Learn, 4},  {12, RK::Quiz, 4},
        {13, RK::Learn, 7}, {14, RK::Quiz, 7},  {15, RK::Learn, 5},  {16, RK::Quiz, 5},
        {17, RK::Learn, 9}, {18, RK::Learn, 10}, {19, RK::Learn, 11}, {20, RK::Quiz, 9},
        {21, RK::Learn, 12}, {22, RK::Quiz, 10}};
    return routes;
}

}  // namespace catalogue
