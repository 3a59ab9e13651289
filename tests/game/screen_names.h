// The screen names the trace must carry, written out as the scenes send them,
// misspellings included. Scene tests compare the trace with these rather than
// with the catalogue, so a changed catalogue row cannot pass unseen.
#pragma once

namespace screen_names {

struct ThemeScreens {
    const char* learn;     // the learning scene
    const char* autoplay;  // its slide show
};

// Themes 1..12.
inline constexpr ThemeScreens kThemes[] = {
    {"alphabet screen", "auto alphabet screen"},   {"number screen", "auto number screen"},
    {"color screen", "auto color screen"},         {"animal screen", "auto animal screen"},
    {"vechical screen", "auto vechical screen"},   {"shape screen", "auto shape screen"},
    {"fruit screen", "auto fruit screen"},         {"body part screen", "auto bodypart screen"},
    {"month screen", "auto month screen"},         {"day screen", "auto day screen"},
    {"vegetable screen", "vegetable screen"},      {"flower screen", "flower screen"},
};

// Quizzes 1..10.
inline constexpr const char* kQuizzes[] = {
    "quiz alphabet screen", "quiz number screen",  "quiz color screen",     "quiz animal screen",
    "quiz vechical screen", "quiz shape screen",   "quiz fruit screen",     "quiz body part screen",
    "quiz vegetable screen", "quiz flower screen",
};

}  // namespace screen_names
