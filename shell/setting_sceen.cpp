/*
 * Shows a modal panel whose buttons switch sound on and off or hand over to Common for links.
 * init() builds it from back to front: the background, the panel with its menu of buttons, the
 * placeholder card, and last a touch listener that takes whatever the buttons leave. The two sound
 * handlers keep the running switch, the stored key and the button's picture in step. The object's
 * lifetime carries the rest: the constructor raises isSettingShow, and the destructor lowers it
 * and hides the ad, so closing is just a matter of letting the popup go.
 */
#include "shell/setting_sceen.h"

#include <algorithm>

#include "services/common.h"
#include "services/effects_button.h"
#include "services/sound_controller.h"
#include "services/ui_assets.h"

// Follows the object and not its place on screen: a popup already removed but still held by some
// pointer keeps this true. It is a plain flag and no count, so it relies on there being one popup
// at a time.
bool SettingSceen::isSettingShow = false;

// Null when init() fails. The half-built popup is then released, and its destructor lowers the
// flag that the constructor raised.
tt::Ptr<SettingSceen> SettingSceen::create() {
    auto popup = tt::make<SettingSceen>();
    if (!popup->init()) return nullptr;
    return popup;
}

SettingSceen::SettingSceen() { isSettingShow = true; }

// The ad shown by init() is hidden here and not in exitCall(), so it also goes when the popup ends
// some other way, for instance together with its scene.
SettingSceen::~SettingSceen() {
    Common::hideRectangleAd();
    isSettingShow = false;
}

bool SettingSceen::init() {
    if (!initWithColor(tt::Color4B(0, 0, 0, 180))) return false;
    setKeyboardEnabled(true);
    Common::updateScreenName("Setting Screen");

    const tt::Size win = tt::Director::getInstance()->getWinSize();
    background = tt::Sprite::create(ui::kBackground);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(background);

    popupBackground = tt::Sprite::create(ui::kPopupBackground);
    popupBackground->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(popupBackground);
    // The buttons are placed by fractions of this unscaled size, in the panel's own coordinates.
    // Their menu is a child of the panel, so a later scale on the panel shrinks and moves them
    // with it.
    const tt::Size popup = popupBackground->getContentSize();

    effectButton =
        CustomMenuItemImage::create(ui::kEffectsOn, ui::kEffectsOff, this, &SettingSceen::effectCall);
    effectButton->setPosition(0.2f * popup.width, 0.85f * popup.height);
    services::showEffectsState(*effectButton);

    musicButton =
        CustomMenuItemImage::create(ui::kMusicOn, ui::kMusicOff, this, &SettingSceen::musicCall);
    musicButton->setPosition(0.8f * popup.width, 0.85f * popup.height);
    // musicCall() sets the picture itself, so the item must not change it as well.
    musicButton->setAutoSelectionEnabled(false);
    // Selected means off here: the second picture is the "off" one, hence the negation.
    musicButton->setSelected(!SoundController::isBackgroundOn);

    placeholderButton = CustomMenuItemImage::create(ui::kPlaceholder, ui::kPlaceholder, this,
                                                    &SettingSceen::addImageCall);
    placeholderButton->setPosition(0.5f * win.width, 0.5f * win.height);
    // Brings the card to 0.4 of the window's height whatever the picture's size: in a window 1024
    // high, a picture 512 high gets scale 0.8 and stands 409.6 high.
    const float placeholderHeight = placeholderButton->getContentSize().height;
    // A missing placeholder has no height; it keeps scale 1 and draws nothing.
    placeholderButton->setScale(placeholderHeight > 0 ? 0.4f * win.height / placeholderHeight : 1.0f);
    // A menu of its own, added to the layer and not to the panel, so the card is placed in window
    // coordinates and the panel's scale does not reach it.
    auto placeholderMenu = tt::Menu::create();
    placeholderMenu->setPosition(0, 0);
    placeholderMenu->addChild(placeholderButton);

    Common::showRectangleAd(0.4f, 0.5f);

    rateUsButton = CustomMenuItemImage::create(ui::kRateUs, ui::kRateUs, this, &SettingSceen::rateusCall);
    rateUsButton->setPosition(0.5f * popup.width, 0.12f * popup.height);
    facebookButton =
        CustomMenuItemImage::create(ui::kFacebook, ui::kFacebook, this, &SettingSceen::connectFbCall);
    facebookButton->setDisabledImage(tt::Sprite::create(ui::kFacebookDisabled));
    facebookButton->setPosition(0.2f * popup.width, 0.12f * popup.height);
    helpButton =
        CustomMenuItemImage::create(ui::kGoogleButton, ui::kGoogleButton, this, &SettingSceen::helpCall);
    helpButton->setPosition(0.8f * popup.width, 0.12f * popup.height);
    closeButton =
        CustomMenuItemImage::create(ui::kCloseButton, ui::kCloseButton, this, &SettingSceen::exitCall);
    closeButton->setPosition(0.95f * popup.width, 0.95f * popup.height);
    // Has to follow the card's own setScale() above, because it multiplies that scale.
    fitOnScreen(popup, closeButton->getContentSize());

    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);
    menu->addChild(effectButton);
    menu->addChild(musicButton);
    menu->addChild(rateUsButton);
    menu->addChild(facebookButton);
    menu->addChild(helpButton);
    menu->addChild(closeButton);
    popupBackground->addChild(menu);

    // Added after the panel so that the card is drawn over it.
    addChild(placeholderMenu);

    // Claims every touch that none of the popup's buttons (in front) took, and
    // every wheel, so the home menu beneath cannot be tapped or scrolled behind the popup.
    auto listener = tt::TouchListener::create();
    listener->setSwallowTouches(true);
    // The handlers hold a bare this, so the listener must not outlive the popup; it is registered
    // on the popup itself.
    listener->onTouchBegan = [this](tt::Touch& touch) { return onTouchBegan(touch); };
    listener->onTouchMoved = [this](tt::Touch& touch) { onTouchMoved(touch); };
    listener->onTouchEnded = [this](tt::Touch& touch) { onTouchEnded(touch); };
    listener->onScroll = [](tt::Vec2, tt::Vec2) { return true; };
    addTouchListener(listener);
    return true;
}

// On a phone narrower than the popup (the 576 units of a 9:16 screen), the
// popup and its card shrink about the screen's centre to fit, the close button
// standing out past the corner included; where it fits it keeps its size.
void SettingSceen::fitOnScreen(const tt::Size& popup, const tt::Size& close) {
    constexpr float kMargin = 8;
    const tt::Size visible = tt::Director::getInstance()->getVisibleSize();
    // The close button's centre is at 0.95 of the panel, 0.45 from the middle, so it reaches 0.45
    // of the width plus half its own. With a panel 700 wide and a button 100 wide that is 315 + 50
    // = 365, more than the panel's own 350.
    const float halfWidth = std::max(0.5f * popup.width, 0.45f * popup.width + 0.5f * close.width);
    const float halfHeight = std::max(0.5f * popup.height, 0.45f * popup.height + 0.5f * close.height);
    // Art without a size would make the divisions below divide by zero.
    if (halfWidth <= 0 || halfHeight <= 0) return;
    // The tighter direction wins, and the 1 keeps the popup from growing. With a reach of 365 on a
    // screen 576 wide, the width allows (288 - 8) / 365, about 0.77.
    const float fit = std::min({1.0f, (0.5f * visible.width - kMargin) / halfWidth,
                                (0.5f * visible.height - kMargin) / halfHeight});
    if (fit >= 1.0f) return;
    popupBackground->setScale(fit);
    // Multiplied and not replaced, so the card keeps its proportion to the panel.
    placeholderButton->setScale(placeholderButton->getScale() * fit);
}

// True claims the touch; the moves and the end that follow then arrive here and are dropped.
bool SettingSceen::onTouchBegan(tt::Touch&) { return true; }
void SettingSceen::onTouchMoved(tt::Touch&) {}
void SettingSceen::onTouchEnded(tt::Touch&) {}

void SettingSceen::onKeyReleased(tt::KeyCode) { tt::log("back Call"); }

void SettingSceen::effectCall(tt::Ref*) {
    // Only the popup remembers the switch, written before the sound pauses or resumes.
    tt::UserDefault::instance().setBoolForKey(services::kEffectSoundKey, !SoundController::isEffectOn);
    // Comes after the store above, which writes the opposite of the switch as it stood before this
    // tap.
    services::toggleEffects(*effectButton);
}

// Switching off pauses the music, but switching on starts track 1 instead of resuming, so it also
// works when no music was playing before. In both branches the running switch is set before the
// sound controller is called.
void SettingSceen::musicCall(tt::Ref*) {
    auto& store = tt::UserDefault::instance();
    if (SoundController::isBackgroundOn) {
        SoundController::isBackgroundOn = false;
        store.setBoolForKey(services::kBackgroundSoundKey, false);
        musicButton->setSelected(true);
        SoundController::pauseBackgroundMusic();
    } else {
        SoundController::isBackgroundOn = true;
        musicButton->setSelected(false);
        store.setBoolForKey(services::kBackgroundSoundKey, true);
        SoundController::playBackGroundMusic(1);
    }
}

void SettingSceen::rateusCall(tt::Ref*) {
    Common::setEvent("rateusEvent", "Setting", "");
    Common::openRateUsLink();
}

void SettingSceen::connectFbCall(tt::Ref*) {
    Common::setEvent("fbConnectEvent", "Setting", "");
    Common::openFacebookLikePage();
}

void SettingSceen::fbLikeCall(tt::Ref*) {
    Common::setEvent("fbLikeEvent", "Setting", "");
    Common::openFacebookLikePage();
}

void SettingSceen::helpCall(tt::Ref*) { Common::openGooglePlusLink(); }

void SettingSceen::languageCall(tt::Ref*) {}

void SettingSceen::exitCall(tt::Ref*) {
    // Held until the call returns: the close button that called us is our child.
    tt::Ptr<SettingSceen> self(this);
    // From here self may be the last owner; the destructor then runs as this function returns, so
    // no code after it may touch the popup.
    removeFromParent();
}

void SettingSceen::addImageCall(tt::Ref*) {}
