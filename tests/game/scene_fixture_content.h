// Fixture content and helpers for the scene tests: user-interface images and
// theme pictures of chosen sizes, written into the fixture's content folder,
// and ways to find and press the buttons of the running scene.
#pragma once

#include <string>

#include "catalogue/theme_catalogue.h"
#include "services/custom_menu_item_image.h"
#include "game_fixture.h"
#include "services/ui_assets.h"
#include "tt/tt.h"

namespace scene_test {

// Sizes of the fixture's user-interface images, in pixels (= design units).
struct UiSizes {
    static constexpr int kBarButton = 80;    // back, sound, auto play, settings
    static constexpr int kNavButton = 100;   // previous, next
    static constexpr int kIconWidth = 120, kIconHeight = 100;
    static constexpr int kPopupWidth = 600, kPopupHeight = 500;
    static constexpr int kToggle = 120;
    static constexpr int kPopupButton = 90;
    static constexpr int kPlaceholderHeight = 200;
};

// The fixture's colours, all opaque, which tests of pictures of the screen look for.
namespace fixture_colour {
inline constexpr tt::Color3B kBackground(120, 190, 230), kWelcomeBackground(240, 200, 120);
inline constexpr tt::Color3B kBar(90, 60, 160), kNav(40, 140, 60), kOff(110, 110, 110);
inline constexpr tt::Color3B kPopup(250, 230, 200);
// Big pictures and thumbnails of item n; home icon `tag`.
inline tt::Color3B item(int n) {
    const uint8_t shade = static_cast<uint8_t>(40 + (n * 37) % 200);
    return tt::Color3B(shade, static_cast<uint8_t>(255 - shade), 120);
}
// Info picture of item n.
inline tt::Color3B info(int n) { return tt::Color3B(250, 250, item(n).r); }
inline tt::Color3B icon(int tag) {
    const uint8_t shade = static_cast<uint8_t>(60 + tag * 8);
    return tt::Color3B(shade, 80, static_cast<uint8_t>(255 - shade));
}
inline tt::Color4B opaque(tt::Color3B c) { return tt::Color4B(c.r, c.g, c.b, 255); }
}  // namespace fixture_colour

class SceneFixture : public tt_test::GameFixture {
protected:
    // Every user-interface image; `withBackground` adds the full-screen
    // backgrounds (large files, only worth writing for pictures of the screen).
    void writeUiContent(bool withBackground = false);
    // Big pictures (and thumbnails, info pictures) of every item of a theme,
    // plus empty sound files so the lookups find them.
    void writeThemeContent(int themeNumber, tt::Size bigPicture = tt::Size(300, 300),
                           tt::Size thumbnail = tt::Size(60, 50), int infoHeight = 400);

    // The first layer of the running scene, as the class it must be (null otherwise).
    template <typename LayerClass>
    LayerClass* runningLayer() const {
        tt::Scene* scene = runningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<LayerClass*>(scene->getChildren().front().get());
    }
    std::string runningLayerName() const {
        tt::Scene* scene = runningScene();
        return scene ? scene->layerClassName() : "";
    }

    // Centre of a node in world space.
    static tt::Vec2 worldCentre(const tt::Node* node);
    // Taps a button where it is on screen and waits for its delayed callback.
    void press(const tt::Node* button);
    // Host calls of one method received since the last clearHost().
    int hostCount(const std::string& method) const { return host.countOf(method); }
    // The integer argument of the last "showInterstitialAd", or -1 when none.
    int lastInterstitialArgument() const;
};

namespace detail {

inline std::string inFolder(const char* folder, const std::string& file) {
    return std::string(folder) + "/" + file;
}

}  // namespace detail

using detail::inFolder;

inline void SceneFixture::writeUiContent(bool withBackground) {
    using S = UiSizes;
    using fixture_colour::opaque;
    const tt::Color4B bar = opaque(fixture_colour::kBar), nav = opaque(fixture_colour::kNav),
                      off = opaque(fixture_colour::kOff);
    if (withBackground) {
        writeImage(inFolder("img/themes", ui::kBackground), 768, 1024, opaque(fixture_colour::kBackground));
        writeImage(inFolder("img/themes", ui::kWelcomeBackground), 768, 1024,
                   opaque(fixture_colour::kWelcomeBackground));
    }
    writeImage(inFolder("img/themes", ui::kGameName), 300, 70, tt::Color4B(250, 240, 220, 255));
    writeImage(inFolder("img/themes", ui::kSettingButton), S::kBarButton, S::kBarButton, bar);
    writeImage(inFolder("img/themes", ui::kMakerLogo), 320, 120, tt::Color4B(30, 30, 90, 255));
    writeImage(inFolder("img/themes", ui::kLoadingText), 200, 40, tt::Color4B(255, 255, 255, 255));
    writeImage(inFolder("img/themes", ui::kBarFill), 400, 30, tt::Color4B(250, 150, 20, 255));
    writeImage(inFolder("img/themes", ui::kBarBack), 400, 30, tt::Color4B(60, 40, 20, 255));
    writeImage(inFolder("img/themes", ui::kWelcomePlay), 200, 200, nav);
    writeImage(inFolder("img/themes", ui::kGoogleButton), S::kPopupButton, S::kPopupButton,
               tt::Color4B(200, 60, 60, 255));
    writeImage(inFolder("img/themes", ui::kFacebookButton), S::kPopupButton, S::kPopupButton,
               tt::Color4B(60, 90, 200, 255));
    writeImage(inFolder("img/themes", ui::kOtherGames), S::kPopupButton, S::kPopupButton, bar);
    writeImage(inFolder("setting", ui::kPopupBackground), S::kPopupWidth, S::kPopupHeight,
               opaque(fixture_colour::kPopup));
    writeImage(inFolder("setting", ui::kEffectsOn), S::kToggle, S::kToggle, nav);
    writeImage(inFolder("setting", ui::kEffectsOff), S::kToggle, S::kToggle, off);
    writeImage(inFolder("setting", ui::kMusicOn), S::kToggle, S::kToggle, nav);
    writeImage(inFolder("setting", ui::kMusicOff), S::kToggle, S::kToggle, off);
    writeImage(inFolder("setting", ui::kRateUs), S::kPopupButton, S::kPopupButton,
               tt::Color4B(240, 200, 0, 255));
    writeImage(inFolder("setting", ui::kFacebook), S::kPopupButton, S::kPopupButton,
               tt::Color4B(60, 90, 200, 255));
    writeImage(inFolder("setting", ui::kFacebookDisabled), S::kPopupButton, S::kPopupButton, off);
    writeImage(inFolder("setting", ui::kCloseButton), 60, 60, tt::Color4B(200, 30, 30, 255));
    writeImage(inFolder("img/themes", ui::kBack), S::kBarButton, S::kBarButton, bar);
    writeImage(inFolder("img/themes", ui::kSoundOn), S::kBarButton, S::kBarButton, nav);
    writeImage(inFolder("img/themes", ui::kSoundOff), S::kBarButton, S::kBarButton, off);
    writeImage(inFolder("img/themes", ui::kNext), S::kNavButton, S::kNavButton, nav);
    writeImage(inFolder("img/themes", ui::kNextDisabled), S::kNavButton, S::kNavButton, off);
    writeImage(inFolder("img/themes", ui::kPrevious), S::kNavButton, S::kNavButton, nav);
    writeImage(inFolder("img/themes", ui::kPreviousDisabled), S::kNavButton, S::kNavButton, off);
    writeImage(inFolder("img/themes", ui::kAutoPlay), S::kBarButton, S::kBarButton,
               tt::Color4B(240, 120, 200, 255));
    writeImage(inFolder("img/themes", ui::kAutoplayPlay), 160, 160, tt::Color4B(30, 160, 30, 255));
    for (int tag = 1; tag <= 22; ++tag)
        writeImage(inFolder(ui::kHomeIconFolder, tt::format(ui::kHomeIconPattern, tag)), S::kIconWidth,
                   S::kIconHeight, opaque(fixture_colour::icon(tag)));
    touchContent(inFolder("sound", ui::kWelcomeMusic));
    touchContent(inFolder("sound", ui::kClick));
}

inline void SceneFixture::writeThemeContent(int themeNumber, tt::Size bigPicture, tt::Size thumbnail,
                                     int infoHeight) {
    const catalogue::Theme& theme = catalogue::theme(themeNumber);
    for (int n = 1; n <= theme.itemCount(); ++n) {
        const tt::Color4B colour = fixture_colour::opaque(fixture_colour::item(n));
        if (theme.bigPicture.exists())
            writeImage(inFolder(theme.imageFolder, theme.bigPictureOf(n)),
                       static_cast<int>(bigPicture.width), static_cast<int>(bigPicture.height), colour);
        if (theme.thumbnail.exists())
            writeImage(inFolder(theme.imageFolder, theme.thumbnailOf(n)),
                       static_cast<int>(thumbnail.width), static_cast<int>(thumbnail.height), colour);
        if (theme.infoPicture.exists())
            writeImage(inFolder(theme.imageFolder, theme.infoPictureOf(n)), 700, infoHeight,
                       fixture_colour::opaque(fixture_colour::info(n)));
        touchContent(inFolder(theme.soundFolder, theme.soundOf(n)));
        if (theme.autoplaySoundOf(n) != theme.soundOf(n))
            touchContent(inFolder(theme.soundFolder, theme.autoplaySoundOf(n)));
    }
}

inline tt::Vec2 SceneFixture::worldCentre(const tt::Node* node) {
    const tt::Size size = node->getContentSize();
    return node->convertToWorldSpace(tt::Vec2(0.5f * size.width, 0.5f * size.height));
}

inline void SceneFixture::press(const tt::Node* button) {
    const tt::Vec2 at = worldCentre(button);
    tap(at.x, at.y);
    advance(0.3);
    frames(1);
}

inline int SceneFixture::lastInterstitialArgument() const {
    const auto calls = host.callsTo("showInterstitialAd");
    if (calls.empty() || calls.back().args.empty()) return -1;
    return calls.back().args.front().i;
}

}  // namespace scene_test
