// The settings popup: toggles that show and store the switches, the link
// buttons, the placeholder and what the popup does with touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture_content.h"
#include "shell/home_layer.h"
#include "shell/setting_sceen.h"

namespace scene_test {
namespace {

// Opens the settings popup from a real home menu and checks its switches, link buttons, layout and
// closing by what they leave in the trace, the host's call list, the audio and the stored
// settings. The tests go through openPopup(), which builds the menu, presses its settings button
// and picks the popup out of the menu's children; they then press the popup's own buttons. The
// popup's flag and the two sound switches are statics that outlive a scene, so their starting
// state matters. Where only the effect of one press counts, the trace or the host list is cleared
// after opening.
constexpr float H = 1024;

class SettingsTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        SettingSceen::isSettingShow = false;
        writeUiContent();
    }
    void TearDown() override {
        SceneFixture::TearDown();
        // Reset after the base teardown, so nothing that runs in there has the last word on the
        // flag the next test starts with.
        SettingSceen::isSettingShow = false;
    }
    // Builds the home menu and opens the popup through its settings button.
    SettingSceen* openPopup() {
        runScene(HomeLayer::createScene());
        frames(1);
        home = runningLayer<HomeLayer>();
        // A missing menu or popup comes back as nullptr instead of a failure, so a test must
        // assert on the result before using it.
        if (!home) return nullptr;
        press(home->settingButton.get());
        // The search follows the press directly, so it relies on press() having carried the
        // button's callback through. The pointer returned is not an owner: the menu's child list
        // holds the popup.
        for (const auto& child : home->getChildren())
            if (auto* p = dynamic_cast<SettingSceen*>(child.get())) return p;
        return nullptr;
    }
    // Keeps names and their order but drops the arguments; tests that need those ask
    // host.callsTo() instead.
    std::vector<std::string> hostMethods() const {
        std::vector<std::string> out;
        for (const auto& call : host.calls()) out.push_back(call.method);
        return out;
    }
    HomeLayer* home = nullptr;
};

TEST_F(SettingsTest, OpeningReportsTheScreenAndAsksForTheRectangleAdvert) {
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // Only the last name is compared, because the home menu reports a screen name of its own
    // before the popup does.
    EXPECT_EQ(trace->screenNames().back(), "Setting Screen");
    const auto calls = host.callsTo("showRectAd");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_FLOAT_EQ(calls[0].args[0].f, 0.4f);
    EXPECT_FLOAT_EQ(calls[0].args[1].f, 0.5f);
    // Dimmed full-window colour layer, topmost child of the home menu.
    EXPECT_EQ(popup->getColor(), tt::Color3B(0, 0, 0));
    EXPECT_EQ(popup->getOpacity(), 180);
    EXPECT_EQ(home->getChildren().back().get(), popup);
}

// Which switch, its state when the popup opens, and what a press must do.
struct ToggleCase {
    const char* name;
    bool music;
    bool onAtOpen;
    const char* key;
    // The complete list of audio operations in order, so an extra one fails the case too.
    std::vector<std::string> audioAfterPress;
};

class SettingsToggle : public SettingsTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(SettingsToggle, ShowsTheSwitchThenFlipsItStoresItAndActsOnTheSound) {
    // The switch is set before the popup is built, since the picture at opening is checked against
    // it.
    const ToggleCase& c = GetParam();
    (c.music ? SoundController::isBackgroundOn : SoundController::isEffectOn) = c.onAtOpen;
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CustomMenuItemImage* toggle = c.music ? popup->musicButton.get() : popup->effectButton.get();
    // Selection is the inverse of the switch: effects_on opens unselected and must be selected
    // after the press.
    EXPECT_EQ(toggle->isSelected(), !c.onAtOpen) << "the off picture shows while the switch is off";

    // Drops what building the menu and opening the popup traced, leaving the press alone to be
    // compared.
    trace->clear();
    press(toggle);
    const bool flag = c.music ? SoundController::isBackgroundOn : SoundController::isEffectOn;
    EXPECT_EQ(flag, !c.onAtOpen);
    EXPECT_EQ(toggle->isSelected(), c.onAtOpen);
    EXPECT_EQ(trace->storedValues(c.key), std::vector<std::string>{c.onAtOpen ? "false" : "true"});
    // The old state is passed as the default, so a key that was never stored fails. For music_on
    // the default is true and the expected value false.
    EXPECT_EQ(tt::UserDefault::instance().getBoolForKey(c.key, c.onAtOpen), !c.onAtOpen);
    EXPECT_EQ(trace->audioOps(), c.audioAfterPress);
}

// The sound actions are not symmetrical: switching effects on resumes, while switching music on
// stops everything and plays the file again. The names become part of the test names, so they must
// be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Switches, SettingsToggle,
    ::testing::Values(
        ToggleCase{"effects_on", false, true, "effect_sound_key", {"pauseAll"}},
        ToggleCase{"effects_off", false, false, "effect_sound_key", {"resumeAll"}},
        ToggleCase{"music_on", true, true, "background_sound_key", {"pauseAll"}},
        ToggleCase{"music_off", true, false, "background_sound_key", {"stopAll", "play welcome.mp3"}}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, PressingTheMusicToggleTwiceRestartsTheMusicFromTheBeginning) {
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    const auto before = audio.idsOf("welcome.mp3");
    ASSERT_EQ(before.size(), 1u);
    press(popup->musicButton.get());
    EXPECT_FALSE(audio.isPlaying(before[0]));
    press(popup->musicButton.get());
    const auto after = audio.idsOf("welcome.mp3");
    ASSERT_EQ(after.size(), 1u);
    // A new id proves a restart, as a resumed sound would keep its old one. The single entry above
    // shows that the old one is not left beside it.
    EXPECT_NE(after[0], before[0]);
    EXPECT_TRUE(audio.isPlaying(after[0]));
    EXPECT_EQ(trace->storedValues("background_sound_key"), (std::vector<std::string>{"false", "true"}));
}

struct LinkCase {
    const char* name;
    // A pointer to member, because the table is built before any popup exists; the test applies it
    // to the popup it has just opened.
    tt::Ptr<CustomMenuItemImage> SettingSceen::*button;
    std::vector<std::string> hostCalls;
    std::vector<std::string> event;  // arguments of setEvent, empty when none
};

class SettingsLink : public SettingsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SettingsLink, EachLinkButtonHandsOverToTheHost) {
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // Opening has already called showRectAd, which would otherwise stand first in the compared
    // list.
    host.clear();
    press((popup->*GetParam().button).get());
    EXPECT_EQ(hostMethods(), GetParam().hostCalls);
    const auto events = host.callsTo("setEvent");
    // The help case expects no event at all, so an empty list means setEvent must be absent, not
    // that its arguments go unchecked.
    if (GetParam().event.empty()) {
        EXPECT_TRUE(events.empty());
    } else {
        ASSERT_EQ(events.size(), 1u);
        std::vector<std::string> texts;
        for (const auto& arg : events[0].args) texts.push_back(arg.s);
        EXPECT_EQ(texts, GetParam().event);
    }
    EXPECT_EQ(runningLayerName(), "HomeLayer");
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SettingsLink,
    ::testing::Values(
        LinkCase{"rate_us", &SettingSceen::rateUsButton, {"setEvent", "openRateUsLink"}, {"rateusEvent", "Setting", ""}},
        LinkCase{"facebook", &SettingSceen::facebookButton, {"setEvent", "openFacebookLikePage"},
                 {"fbConnectEvent", "Setting", ""}},
        LinkCase{"help", &SettingSceen::helpButton, {"openGooglePlusLink"}, {}}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, TheNextLaunchShowsTheSwitchesTheParentLeftOff) {
    // Chosen before any switch is stored, so that the later reloads read what the presses wrote.
    useDataFolder();
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    press(popup->effectButton.get());
    press(popup->musicButton.get());
    ASSERT_FALSE(SoundController::isEffectOn);

    // A new run: the switches come back from the stored settings at launch.
    tt_test::resetGameServices();
    // The order counts: the settings are read again, the switches are taken from them, and only
    // then is a popup built to show them.
    reloadSettings();
    SoundController::loadStoredSwitches();
    popup = openPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->effectButton->isSelected());
    EXPECT_TRUE(popup->musicButton->isSelected());
    press(popup->effectButton.get());
    EXPECT_TRUE(SoundController::isEffectOn);
    EXPECT_FALSE(popup->effectButton->isSelected());
    reloadSettings();
    // Each default is the opposite of the expected value, so a missing key cannot pass. Only
    // effects were switched back on, so music must still be stored as off.
    EXPECT_TRUE(tt::UserDefault::instance().getBoolForKey("effect_sound_key", false));
    EXPECT_FALSE(tt::UserDefault::instance().getBoolForKey("background_sound_key", true));
}

TEST_F(SettingsTest, ThePlaceholderIsScaledToFourTenthsOfTheWindowHeight) {
    // The image must exist before the popup is built, as its height decides the scale: 0.4 * 1024
    // = 409.6 divided by that height.
    writeImage("setting/addimage.jpg", 300, UiSizes::kPlaceholderHeight);
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FLOAT_EQ(popup->placeholderButton->getScale(), 0.4f * H / UiSizes::kPlaceholderHeight);
    EXPECT_NEAR(popup->placeholderButton->getBoundingBox().size.height, 0.4f * H, 0.01);
    // Drawn above the popup background and its buttons.
    EXPECT_EQ(popup->getChildren().back().get(), popup->placeholderButton->getParent());
}

TEST_F(SettingsTest, AMissingPlaceholderKeepsScaleOne) {
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // Confirms the premise that no picture was loaded. With a height of 0 the usual division has
    // no usable result, so the scale has to stay at 1.
    ASSERT_EQ(popup->placeholderButton->getContentSize().height, 0);
    EXPECT_EQ(popup->placeholderButton->getScale(), 1.0f);
}

TEST_F(SettingsTest, ButtonsSitInThePopupBackgroundsOwnSpace) {
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // The 600x500 panel is centred, so its lower-left corner is at (84, 262).
    struct Expected {
        CustomMenuItemImage* button;
        float x, y;
    };
    // Positions are fractions of the panel, not of the window. The effects button is expected at x
    // = 84 + 120 = 204 and y = 262 + 425 = 687; a fifth of the 768 wide window would give 153.6.
    const Expected table[] = {
        {popup->effectButton.get(), 84 + 0.2f * 600, 262 + 0.85f * 500},
        {popup->musicButton.get(), 84 + 0.8f * 600, 262 + 0.85f * 500},
        {popup->rateUsButton.get(), 84 + 0.5f * 600, 262 + 0.12f * 500},
        {popup->facebookButton.get(), 84 + 0.2f * 600, 262 + 0.12f * 500},
        {popup->helpButton.get(), 84 + 0.8f * 600, 262 + 0.12f * 500},
        {popup->closeButton.get(), 84 + 0.95f * 600, 262 + 0.95f * 500},
    };
    for (const Expected& e : table) {
        const tt::Vec2 at = worldCentre(e.button);
        EXPECT_NEAR(at.x, e.x, 0.01);
        EXPECT_NEAR(at.y, e.y, 0.01);
    }
}

TEST_F(SettingsTest, ClosingHidesTheRectangleAdvertAndFreesTheFlag) {
    SettingSceen* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    host.clear();
    press(popup->closeButton.get());
    EXPECT_EQ(hostMethods(), std::vector<std::string>{"hideRectAd"});
    EXPECT_FALSE(SettingSceen::isSettingShow);
    // The popup was the last child while open, so another type in that place shows it has left the
    // menu. The popup pointer is not used after the close press.
    EXPECT_EQ(home->getChildren().back()->className(), std::string("ParticleSystem"));
}

}  // namespace
}  // namespace scene_test
