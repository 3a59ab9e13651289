/*
 * Walks the interface table, the home routes, the themes and the quizzes, and turns the file names
 * they yield into one list. Names go through a local helper that keeps the first entry for a name,
 * so a file shared by a theme and its quiz is recorded as the theme's. Moving a pass can therefore
 * change folders and roles, not just the order.
 */
#include "catalogue/content_manifest.h"

#include <cstdio>
#include <set>

#include "catalogue/theme_catalogue.h"
#include "services/ui_assets.h"

namespace content {

std::vector<RequiredFile> requiredContent() {
    std::vector<RequiredFile> out;
    std::set<std::string> seen;
    auto add = [&](RequiredFile f) {
        // A rule without a pattern yields an empty name, which is skipped. The set compares bare
        // names without folders, so the colour quiz's "1.png" is dropped because the numbers theme
        // has already listed it.
        if (f.file.empty() || !seen.insert(f.file).second) return;
        out.push_back(std::move(f));
    };

#define TUMBLETOT_ADD_IMAGE(name, file, folder, what) \
    add({file, Kind::Image, folder, "ui", 0, 0, "", what});
#define TUMBLETOT_ADD_SOUND(name, file, folder, what) \
    add({file, Kind::Sound, folder, "ui", 0, 0, "", what});
    TUMBLETOT_UI_IMAGES(TUMBLETOT_ADD_IMAGE)
    TUMBLETOT_UI_SOUNDS(TUMBLETOT_ADD_SOUND)
#undef TUMBLETOT_ADD_IMAGE
#undef TUMBLETOT_ADD_SOUND

    add({catalogue::kFont, Kind::Font, ui::kFontFolder, "font", 0, 0, "", "marker-style font"});

    for (const auto& route : catalogue::homeRoutes()) {
        char name[64];
        std::snprintf(name, sizeof name, ui::kHomeIconPattern, route.tag);
        const bool learn = route.kind == catalogue::Route::Kind::Learn;
        // A quiz route holds a quiz number, so its theme has to be looked up: tag 20 opens quiz 9,
        // which tests theme 11.
        const int themeNumber = learn ? route.number : catalogue::quiz(route.number).theme;
        add({name, Kind::Image, ui::kHomeIconFolder, learn ? "home icon (learn)" : "home icon (quiz)",
             themeNumber, 0, catalogue::theme(themeNumber).key, ""});
    }

    for (const auto& theme : catalogue::themes()) {
        for (int n = 1; n <= theme.itemCount(); ++n) {
            const std::string& word = theme.nameOf(n);
            add({theme.bigPictureOf(n), Kind::Image, theme.imageFolder, "big picture", theme.number,
                 n, word, ""});
            add({theme.thumbnailOf(n), Kind::Image, theme.imageFolder, "thumbnail", theme.number, n,
                 word, ""});
            add({theme.infoPictureOf(n), Kind::Image, theme.imageFolder, "info picture",
                 theme.number, n, word, ""});
            add({theme.soundOf(n), Kind::Sound, theme.soundFolder, "item sound", theme.number, n,
                 word, ""});
            // The autoplay names its own copy ("strawberry").
            const std::string& autoWord = theme.autoplayNames.at(n - 1);
            add({theme.autoplayPictureOf(n), Kind::Image, theme.imageFolder, "big picture",
                 theme.number, n, autoWord, ""});
            // Only fruit 17 differs between the two name lists, so this adds "strawberry.mp3"
            // beside "strowberry.mp3"; for the rest it repeats a listed name.
            add({theme.autoplaySoundOf(n), Kind::Sound, theme.soundFolder, "item sound",
                 theme.number, n, autoWord, ""});
        }
    }

    for (const auto& quiz : catalogue::quizzes()) {
        const auto& theme = catalogue::theme(quiz.theme);
        const char* imageFolder = theme.imageFolder[0] ? theme.imageFolder : "img/number";
        add({quiz.placeholderPicture, Kind::Image, imageFolder, "quiz picture", quiz.theme, 1,
             quiz.names.front(), ""});
        for (int n = 1; n <= quiz.itemCount(); ++n) {
            const std::string& word = quiz.names.at(n - 1);
            add({quiz.pictureOf(n), Kind::Image, imageFolder, "quiz picture", quiz.theme, n, word,
                 ""});
            add({quiz.promptOf(n), Kind::Sound, theme.soundFolder, "prompt", quiz.theme, n, word,
                 ""});
            // Replays equal prompts except in the numbers quiz, whose "1.mp3" to "20.mp3" the
            // numbers theme has already listed, so nothing new is added here at present.
            add({quiz.replayOf(n), Kind::Sound, theme.soundFolder, "item sound", quiz.theme, n,
                 word, ""});
        }
    }
    return out;
}

}  // namespace content
