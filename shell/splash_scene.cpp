#include "shell/splash_scene.h"

#include "services/common.h"

// Placeholder: reports its screen name and shows the background.
tt::Ptr<tt::Scene> SplashScene::createScene() {
    auto scene = tt::Scene::create();
    auto layer = tt::make<SplashScene>();
    if (layer->init()) scene->addChild(layer);
    return scene;
}

bool SplashScene::init() {
    if (!tt::Layer::init()) return false;
    Common::updateScreenName("Splash Screen");
    return true;
}
