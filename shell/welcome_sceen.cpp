/*
 * Builds the welcome screen in two steps and routes its buttons to the home menu or to outside
 * links. init() calls initComponents() first because createComponents() positions and adds the
 * buttons made there. createComponents() also starts the music and the play button's endless
 * drift. Key releases end the app or resume sound.
 */
#include "shell/welcome_sceen.h"

#include "services/add_animation.h"
#include "services/common.h"
#include "services/layer_scene.h"
#include "services/sound_controller.h"
#include "services/ui_assets.h"
#include "shell/home_layer.h"

tt::Ptr<tt::Scene> WelcomeSceen::createScene() { return services::sceneWithLayer<WelcomeSceen>(); }

bool WelcomeSceen::init() {
    if (!tt::Layer::init()) return false;
    initComponents();
    createComponents();
    setKeyboardEnabled(true);
    return true;
}

void WelcomeSceen::initComponents() {
    playButton =
        CustomMenuItemImage::create(ui::kWelcomePlay, ui::kWelcomePlay, this, &WelcomeSceen::playCall);
    googleButton = CustomMenuItemImage::create(ui::kGoogleButton, ui::kGoogleButton, this,
                                               &WelcomeSceen::googleCall);
    facebookButton = CustomMenuItemImage::create(ui::kFacebookButton, ui::kFacebookButton, this,
                                                 &WelcomeSceen::fbCall);

    const tt::Size win = tt::Director::getInstance()->getWinSize();
    otherGamesButton = CustomMenuItemImage::create(ui::kOtherGames, ui::kOtherGames, this,
                                                   &WelcomeSceen::otherGameIconClicked);
    otherGamesButton->setPosition(0.2f * win.width, 0.93f * win.height);
    AddAnimation::addFluidAnimation(otherGamesButton.get(), true, 2.0f);

    Common::showAdBanner();
}

void WelcomeSceen::createComponents() {
    const tt::Size win = tt::Director::getInstance()->getWinSize();
    auto background = tt::Sprite::create(ui::kWelcomeBackground);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(background);

    facebookButton->setPosition(0.7f * win.width, 0.95f * win.height);
    googleButton->setPosition(0.8f * win.width, 0.95f * win.height);
    playButton->setPosition(0.5f * win.width, 0.3f * win.height);

    // The menu sits at the origin so that the buttons' positions, given as fractions of the
    // window, hold unchanged inside it.
    auto menu = tt::Menu::create();
    menu->setPosition(0, 0);
    menu->addChild(facebookButton);
    menu->addChild(googleButton);
    menu->addChild(playButton);
    addChild(menu);

    SoundController::playBackGroundMusic(1);

    // The button starts at 0.3 of the height, so only the first rise is short; later ones run from
    // 0.25 to 0.35. At a height of 1024 that is 307.2 up to 358.4, down to 256, then up again.
    auto up = tt::MoveTo::create(5.0f, tt::Vec2(0.5f * win.width, 0.35f * win.height));
    auto down = tt::MoveTo::create(3.0f, tt::Vec2(0.5f * win.width, 0.25f * win.height));
    playButton->runAction(tt::RepeatForever::create(tt::Sequence::create(up, down)));
}

void WelcomeSceen::playCall(tt::Ref*) {
    tt::Director::getInstance()->replaceScene(HomeLayer::createScene());
}

void WelcomeSceen::googleCall(tt::Ref*) { Common::openGooglePlusLink(); }

void WelcomeSceen::fbCall(tt::Ref*) { Common::openFacebookLikePage(); }

void WelcomeSceen::otherGameIconClicked(tt::Ref*) {
    SoundController::playEffectSound(0);
    Common::openAdGameLink(3);
}

// Back returns before the resume calls, so no sound is restarted while the app is ending. A
// release of another key resumes effects and music.
void WelcomeSceen::onKeyReleased(tt::KeyCode key) {
    tt::log("pause Layer Back press");
    if (key == tt::KeyCode::KEY_BACK) {
        tt::Director::getInstance()->end();
        return;
    }
    SoundController::resumeAllEffectSound();
    SoundController::resumeBackgroundMusic();
}
