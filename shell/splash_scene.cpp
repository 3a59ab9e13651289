/*
 * Runs a loading screen of fixed length whose bar is pure animation: it measures no work. init()
 * builds the picture and starts two separate actions of equal length, one filling the bar and one
 * waiting on timerNode. When the wait ends, splashFun() replaces the scene.
 */
#include "shell/splash_scene.h"

#include "services/common.h"
#include "services/layer_scene.h"
#include "services/sound_controller.h"
#include "services/ui_assets.h"
#include "shell/home_layer.h"

namespace {
// Used by both the bar and the delay, so a change here keeps them ending together.
constexpr float kSplashSeconds = 3.0f;
}

tt::Ptr<tt::Scene> SplashScene::createScene() { return services::sceneWithLayer<SplashScene>(); }

bool SplashScene::init() {
    if (!tt::Layer::init()) return false;
    Common::updateScreenName("Splash Screen");

    const tt::Size win = tt::Director::getInstance()->getWinSize();
    auto background = tt::Sprite::create(ui::kBackground);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    addChild(background);

    auto logo = tt::Sprite::create(ui::kMakerLogo);
    logo->setPosition(0.55f * win.width, 0.7f * win.height);
    addChild(logo);

    // Has no picture; it only carries the delay. As a child of this layer it shares the layer's
    // time on screen, which matters because the call-back captures `this`.
    timerNode = tt::Sprite::create();
    timerNode->setPosition(0.5f * win.width, 0.5f * win.height);

    loadingText = tt::Sprite::create(ui::kLoadingText);
    barFill = tt::Sprite::create(ui::kBarFill);
    barBack = tt::Sprite::create(ui::kBarBack);
    loadingText->setPosition(0.5f * win.width, 0.35f * win.height);

    loadingBar = tt::ProgressTimer::create(barFill);
    loadingBar->setType(tt::ProgressTimer::Type::BAR);
    loadingBar->setBarChangeRate(tt::Vec2(1, 0));
    loadingBar->setMidpoint(tt::Vec2(0, 0));
    loadingBar->setAnchorPoint(tt::Vec2(0, 0));
    loadingBar->setPosition(0, 0);
    // As a child with anchor and position at zero, the fill sits on the back's lower left corner
    // and follows it.
    barBack->addChild(loadingBar);
    loadingBar->runAction(tt::ProgressFromTo::create(kSplashSeconds, 0, 100));
    barBack->setPosition(0.5f * win.width, 0.25f * win.height);

    timerNode->runAction(tt::Sequence::create(tt::DelayTime::create(kSplashSeconds),
                                              tt::CallFunc::create([this] { splashFun(); })));

    addChild(timerNode);
    addChild(loadingText);
    addChild(barBack);

    SoundController::setAutoSelectSound();
    return true;
}

void SplashScene::splashFun() {
    tt::log("before home");
    tt::Director::getInstance()->replaceScene(HomeLayer::createScene());
}
