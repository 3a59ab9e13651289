/*
 * Builds the menu screen and turns a touch on an icon into either a scroll or a jump to an
 * activity. init() starts the music first, then lays out the background, title, icon list,
 * settings button and rain. Each icon has a touch listener of its own, but they share tapFlag,
 * which decides on release whether the touch still counts as a tap. A tap goes through
 * themeIconClicked() to the navigation functions, which replace the scene.
 */
#include "shell/home_layer.h"

#include "services/common.h"
#include "services/layer_scene.h"
#include "services/navigation.h"
#include "services/sound_controller.h"
#include "services/ui_assets.h"
#include "shell/setting_sceen.h"
#include "shell/welcome_sceen.h"

namespace {

constexpr int kIconCount = 22;
constexpr float kIconScale = 1.5f;
// A touch that moves farther than this share of W is a drag, not a tap.
constexpr float kTapSlop = 0.01f;

}  // namespace

tt::Ptr<tt::Scene> HomeLayer::createScene() { return services::sceneWithLayer<HomeLayer>(); }

bool HomeLayer::init() {
    if (!tt::Layer::init()) return false;
    initialiseComponents();
    alignComponents();
    setKeyboardEnabled(true);
    Common::showAdBanner();
    return true;
}

void HomeLayer::initialiseComponents() {
    // On purpose, as the game has always done: the music is started twice (the
    // second start restarts the track) and the screen name keeps its trailing
    // blank; the host's analytics and the recorded traces rely on both.
    SoundController::playBackGroundMusic(1);
    Common::updateScreenName("new home screen ");
    SoundController::playBackGroundMusic(1);
}

void HomeLayer::alignComponents() {
    auto* director = tt::Director::getInstance();
    const tt::Size win = director->getWinSize();
    const tt::Size visible = director->getVisibleSize();

    auto background = tt::Sprite::create(ui::kBackground);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(background);

    auto titleBand =
        tt::LayerColor::create(tt::Color4B(205, 106, 25, 250), win.width, 0.1f * win.height);
    titleBand->setPosition(0, 0.9f * win.height);
    auto gameName = tt::Sprite::create(ui::kGameName);
    const tt::Size band = titleBand->getContentSize();
    gameName->setPosition(0.4f * band.width, 0.5f * band.height);
    titleBand->addChild(gameName);
    addChild(titleBand);

    auto container = tt::LayerColor::create(tt::Color4B(236, 226, 51, 0));
    iconList = tt::ScrollView::create(tt::Size(visible.width, 0.82f * visible.height), container);
    iconList->setPosition((win.width - visible.width) * 0.5f, 0.079f * win.height);
    iconList->setDirection(tt::ScrollView::Direction::VERTICAL);

    // Rows are built from the bottom up, so the tags run backwards: 22 lands at the lower right,
    // 21 to its left, and 1 at the upper left. From the top the icons then read 1, 2, 3, 4.
    float rowHeight = 0.25f * visible.height;
    for (int i = 0; i < kIconCount; ++i) {
        const int tag = kIconCount - i;
        auto icon = tt::Sprite::create(tt::format(ui::kHomeIconPattern, tag));
        addSpriteTouchEvents(icon.get());
        icon->setTag(tag);
        icon->setScale(kIconScale);
        container->addChild(icon);
        icon->setPosition((i % 2 == 0 ? 0.7f : 0.3f) * visible.width, rowHeight);
        if (i % 2 == 1) rowHeight += 0.23f * visible.height;
    }
    // One step above the last row: 0.25 + 11 * 0.23 = 2.78 visible heights, with tag 1 at 2.55.
    // The list opens at its top: where the visible and window heights are equal, the offset is
    // 0.95 - 2.78 = -1.83 heights, which puts the first row at 2.55 - 1.83 = 0.72 in a list 0.82
    // high.
    const float top = rowHeight;
    iconList->setContentSize(tt::Size(visible.width, 0.95f * top));
    iconList->setContentOffset(tt::Vec2(0, 0.95f * win.height - top), false);
    addChild(iconList);

    settingButton = CustomMenuItemImage::create(ui::kSettingButton, ui::kSettingButton, this,
                                                &HomeLayer::settingCall);
    settingButton->setPosition(0.8f * win.width, 0.95f * win.height);
    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);
    menu->addChild(settingButton);
    addChild(menu);

    auto rain = tt::ParticleSystem::createRain();
    rain->setPosition(0.5f * win.width, 0.8f * win.height);
    rain->setScale(2);
    rain->setStartSize(6);
    rain->setStartSizeVar(2);
    rain->setEndSize(2);
    rain->setStartColor(tt::Color4F{1.0f, 0.2f, 0.0f, 0.6f});
    rain->setEndColor(tt::Color4F{1.0f, 0.6f, 0.2f, 0.6f});
    addChild(rain);
}

void HomeLayer::addSpriteTouchEvents(tt::Sprite* icon) {
    auto listener = tt::TouchListener::create();
    // The icon list under the icons must see the same touches to scroll.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this, icon](tt::Touch& touch) {
        // The bounding box is in the parent's space, so the touch is converted to it; this keeps
        // the test right while the list is scrolled.
        const tt::Vec2 point = icon->getParent()->convertToNodeSpace(touch.getLocation());
        if (!icon->getBoundingBox().containsPoint(point)) return false;
        tapFlag = true;
        return true;
    };
    listener->onTouchMoved = [this](tt::Touch& touch) {
        const float slop = kTapSlop * tt::Director::getInstance()->getWinSize().width;
        // The distance runs from where the touch began: with W at 1000 it may reach 10. Once
        // cleared, the flag stays so for this touch, even if the finger comes back.
        if (touch.getLocation().distance(touch.getStartLocation()) > slop && tapFlag) {
            tapFlag = false;
            setSwallowsTouches(false);
        }
    };
    listener->onTouchEnded = [this, icon](tt::Touch&) {
        // Restored before the test below, so a drag also undoes what onTouchMoved changed.
        setSwallowsTouches(true);
        if (!tapFlag) return;
        const int tag = icon->getTag();
        // Stopped and logged here and again in themeIconClicked, on purpose:
        // the recorded traces have both "Game tag" lines.
        SoundController::stopBackGroundMusic();
        tt::log("Game tag %d", tag);
        themeIconClicked(tag);
    };
    icon->addTouchListener(listener);
}

void HomeLayer::themeIconClicked(int tag) {
    SoundController::stopBackGroundMusic();
    tt::log("Game tag %d", tag);
    navigation::openActivity(tag);
}

// The flag is set before the popup exists and cleared by the popup's destructor, so repeated
// presses cannot stack two popups.
void HomeLayer::settingCall(tt::Ref*) {
    if (SettingSceen::isSettingShow) return;
    SettingSceen::isSettingShow = true;
    if (auto popup = SettingSceen::create()) addChild(popup);
}

void HomeLayer::onKeyReleased(tt::KeyCode key) {
    tt::log("pause Layer Back press");
    if (key == tt::KeyCode::KEY_BACK) {
        Common::showInterstitial(2);
        tt::Director::getInstance()->replaceScene(WelcomeSceen::createScene());
        return;
    }
    // A key other than Back sets paused sound going again.
    SoundController::resumeAllEffectSound();
    SoundController::resumeBackgroundMusic();
}
