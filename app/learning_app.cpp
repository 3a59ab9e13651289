#include "app/learning_app.h"

#include "catalogue/theme_catalogue.h"
#include "services/common.h"
#include "services/sound_controller.h"
#include "shell/splash_scene.h"
#include "tt/services.h"

namespace {

LearningApp::PluginInit& advertisingPluginInit() {
    static LearningApp::PluginInit init;
    return init;
}

std::unique_ptr<LearningApp>& owner() {
    static std::unique_ptr<LearningApp> instance;
    return instance;
}

}  // namespace

LearningApp::~LearningApp() = default;

void LearningApp::setAdvertisingPluginInit(PluginInit init) {
    advertisingPluginInit() = std::move(init);
}

void LearningApp::initSurfaceAttributes() {
    tt::Application::setSurfaceAttributes({8, 8, 8, 8, 24, 8});
}

bool LearningApp::applicationDidFinishLaunching() {
    if (advertisingPluginInit()) advertisingPluginInit()();

    auto* director = tt::Director::getInstance();
    if (!director->getView()) director->setView(tt::View::create(app::kWindowTitle));
    // On purpose: the advertising plugin's name stays in these two start-up
    // lines (and its misspelling in the second); recorded traces expect them.
    tt::logText("after revmob delegate");

    director->setAnimationInterval(static_cast<double>(1.0f / 60.0f));

    const std::vector<std::string>& folders = catalogue::resourceFolders();
    director->getView()->setDesignResolutionSize(tt::kDesignWidth, tt::kDesignHeight,
                                                 tt::ResolutionPolicy::NO_BORDER);
    tt::FileUtils::instance().setSearchPaths(folders);

    // The sound switches a parent chose last time; the settings store is ready by now.
    SoundController::loadStoredSwitches();

    auto splash = SplashScene::createScene();
    tt::logText("after revmob delegat001");
    director->runWithScene(splash);
    return true;
}

void LearningApp::applicationDidEnterBackground() { tt::Director::getInstance()->stopAnimation(); }

void LearningApp::applicationWillEnterForeground() {
    tt::Director::getInstance()->startAnimation();
    // The first interstitial request after each return shows an advertisement.
    tt::UserDefault::instance().setIntegerForKey(services::kAdCountKey, 4);
}

namespace app {

void startUp(void*) {
    tt::logText("tumbletot native start-up");
    // The old instance goes first: the engine knows one application at a time.
    owner().reset();
    owner().reset(new LearningApp());
}

LearningApp* application() { return owner().get(); }

void shutDown() { owner().reset(); }

}  // namespace app
