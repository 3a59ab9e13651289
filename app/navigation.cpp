/*
 * Switches screens: each destination builds its scene and hands it to show, the one place that
 * replaces the running scene.
 */
#include "services/navigation.h"

#include "autoplay/game_autoplay1.h"
#include "learn/learning_scenes.h"
#include "catalogue/theme_catalogue.h"
#include "quiz/quiz_factory.h"
#include "shell/home_layer.h"
#include "tt/director.h"

namespace navigation {
namespace {

// A null scene leaves the current screen in place and returns false, so callers can skip what
// should follow a change.
bool show(tt::Ptr<tt::Scene> scene) {
    if (!scene) return false;
    tt::Director::getInstance()->replaceScene(scene);
    return true;
}

}  // namespace

void goHome() { show(HomeLayer::createScene()); }

bool openActivity(int tag) {
    for (const catalogue::Route& route : catalogue::homeRoutes()) {
        // The first route with the tag decides; an unknown tag changes nothing.
        if (route.tag != tag) continue;
        return show(route.kind == catalogue::Route::Kind::Learn
                        ? learn::createLearningScene(route.number)
                        : quiz::createQuizScene(route.number));
    }
    return false;
}

bool openLearningScene(int themeNumber) { return show(learn::createLearningScene(themeNumber)); }

void openSlideShow(int themeNumber) { show(GameAutoplay1::createScene(themeNumber)); }

}  // namespace navigation
