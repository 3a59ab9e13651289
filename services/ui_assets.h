// File names of the user-interface content, each written once here.
//
// Scenes use these constants; the content tool walks the same table (through
// catalogue/content_manifest.h) to build and check the pack.
#pragma once

namespace ui {

// X(constant, file, folder, what the file shows or says)
#define TUMBLETOT_UI_IMAGES(X)                                                                   \
    X(kBackground, "BG.png", "img/themes", "full-screen background of most scenes")              \
    X(kGameName, "Game Name.png", "img/themes", "title band art with the name Tumbletot")       \
    X(kSettingButton, "setting.png", "img/themes", "round settings button (gear)")              \
    X(kMakerLogo, "quorvex.png", "img/themes", "maker's wordmark on the splash")                \
    X(kLoadingText, "loadingTxt.png", "img/themes", "the word Loading")                        \
    X(kBarFill, "barTop.png", "img/themes", "loading bar fill")                                 \
    X(kBarBack, "barBack.png", "img/themes", "loading bar back")                                \
    X(kWelcomeBackground, "homeBg.png", "img/themes", "welcome scene background")               \
    X(kWelcomePlay, "playbtn.png", "img/themes", "big play button of the welcome scene")       \
    X(kGoogleButton, "googlebtn.png", "img/themes", "help / link button")                       \
    X(kFacebookButton, "fbbtn.png", "img/themes", "Facebook button of the welcome scene")      \
    X(kOtherGames, "other_game_icon.png", "img/themes", "other games button")                   \
    X(kPopupBackground, "Setting popup BG.png", "setting", "settings popup panel")             \
    X(kEffectsOn, "setting Sound on.png", "setting", "sound effects toggle, on")               \
    X(kEffectsOff, "setting Sound off.png", "setting", "sound effects toggle, off")            \
    X(kMusicOn, "setting Music on.png", "setting", "music toggle, on")                          \
    X(kMusicOff, "setting Music off.png", "setting", "music toggle, off")                       \
    X(kPlaceholder, "addimage.jpg", "setting", "placeholder picture in the popup (JPEG)")      \
    X(kRateUs, "Rate US.png", "setting", "rate us button")                                      \
    X(kFacebook, "Facebook.png", "setting", "Facebook button of the popup")                     \
    X(kFacebookDisabled, "fb_connect_disable.png", "setting", "Facebook button, disabled")      \
    X(kCloseButton, "Close Button.png", "setting", "close button of the popup")                 \
    X(kBack, "back.png", "img/themes", "round back button")                                     \
    X(kSoundOn, "sound_on.png", "img/themes", "sound button, on")                               \
    X(kSoundOff, "sound_off.png", "img/themes", "sound button, off")                            \
    X(kNext, "next.png", "img/themes", "next button")                                           \
    X(kNextDisabled, "disable next.png", "img/themes", "next button, disabled")                 \
    X(kPrevious, "pre.png", "img/themes", "previous button")                                    \
    X(kPreviousDisabled, "disable pre.png", "img/themes", "previous button, disabled")          \
    X(kAutoPlay, "auto play on.png", "img/themes", "auto play button")                          \
    X(kAutoplayPlay, "play btn.png", "img/themes", "play button of the slide show")             \
    X(kQuizBackground1, "quiz bg1.png", "img/themes", "letter and colour quiz background")      \
    X(kQuizBackground2, "quiz bg2.png", "img/themes", "number quiz background")

// The same four columns as the images, so one X can walk both tables. Effects and music tracks sit
// directly in "sound", while the two spoken replies have subfolders of their own, and their folder
// column has to carry the whole path. Each row but the last must end in a backslash; a // comment
// inside the table would swallow the rows after it, because lines are joined before comments are
// removed.
#define TUMBLETOT_UI_SOUNDS(X)                                                   \
    X(kClick, "click.mp3", "sound", "a soft click")                               \
    X(kLevelClick, "level click.mp3", "sound", "a brighter click")                \
    X(kWelcomeMusic, "welcome.mp3", "sound", "looping background music")          \
    X(kWinMusic, "game win music.mp3", "sound", "cheerful looping music")         \
    X(kLoseMusic, "game lose music.mp3", "sound", "gentle looping music")         \
    X(kPraise, "good_1.mp3", "sound/good job", "praise: well done")               \
    X(kTryAgain, "bad_1.mp3", "sound/bad job", "gentle try again")

// Turns one row into one constant: the kClick row becomes inline constexpr const char* kClick =
// "click.mp3"; with the folder and the description dropped. The semicolon belongs to this macro
// because the rows have no separator between them. inline gives the whole program a single copy of
// each constant, however many sources include the header.
#define TUMBLETOT_DECLARE_ASSET(name, file, folder, what) inline constexpr const char* name = file;
// Both tables expand into the same namespace, so a constant name used twice, even once as an image
// and once as a sound, stops the build. The helper macro is undefined right after, but the two
// tables stay defined so that an includer can pass an X of its own and read the folder and
// description columns as well.
TUMBLETOT_UI_IMAGES(TUMBLETOT_DECLARE_ASSET)
TUMBLETOT_UI_SOUNDS(TUMBLETOT_DECLARE_ASSET)
#undef TUMBLETOT_DECLARE_ASSET

// Home icons: "theme_icon_%d.png" with the tag 1..22 (catalogue::homeRoutes says what each opens).
inline constexpr const char* kHomeIconPattern = "theme_icon_%d.png";
// The icons are a pattern and not rows of the image table, so code that walks the table does not
// meet them and needs this folder beside the pattern: tag 7 is theme_icon_7.png in img/themes.
inline constexpr const char* kHomeIconFolder = "img/themes";
// Written like the folder column, with no slash at the end, so whoever joins a file name to it
// adds the separator.
inline constexpr const char* kFontFolder = "fonts";

}  // namespace ui
