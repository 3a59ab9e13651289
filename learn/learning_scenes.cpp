/*
 * Gives each of the twelve scene classes its createScene(), and lets callers pick one by theme
 * number instead of by class.
 */
#include "learn/learning_scenes.h"

#include "services/layer_scene.h"

// N is pasted into the class name, so 3 defines GameSceen3::createScene(); the class must already
// be declared in the header.
#define TUMBLETOT_DEFINE_LEARNING_SCENE(N) \
    tt::Ptr<tt::Scene> GameSceen##N::createScene() { return services::sceneWithLayer<GameSceen##N>(); }

TUMBLETOT_DEFINE_LEARNING_SCENE(1)
TUMBLETOT_DEFINE_LEARNING_SCENE(2)
TUMBLETOT_DEFINE_LEARNING_SCENE(3)
TUMBLETOT_DEFINE_LEARNING_SCENE(4)
TUMBLETOT_DEFINE_LEARNING_SCENE(5)
TUMBLETOT_DEFINE_LEARNING_SCENE(6)
TUMBLETOT_DEFINE_LEARNING_SCENE(7)
TUMBLETOT_DEFINE_LEARNING_SCENE(8)
TUMBLETOT_DEFINE_LEARNING_SCENE(9)
TUMBLETOT_DEFINE_LEARNING_SCENE(10)
TUMBLETOT_DEFINE_LEARNING_SCENE(11)
TUMBLETOT_DEFINE_LEARNING_SCENE(12)

#undef TUMBLETOT_DEFINE_LEARNING_SCENE

namespace learn {

tt::Ptr<tt::Scene> createLearningScene(int themeNumber) {
    using Factory = tt::Ptr<tt::Scene> (*)();
    // Entry n - 1 must be the scene of theme n, or a number opens the wrong theme.
    static constexpr Factory factories[] = {
        &GameSceen1::createScene, &GameSceen2::createScene,  &GameSceen3::createScene,
        &GameSceen4::createScene, &GameSceen5::createScene,  &GameSceen6::createScene,
        &GameSceen7::createScene, &GameSceen8::createScene,  &GameSceen9::createScene,
        &GameSceen10::createScene, &GameSceen11::createScene, &GameSceen12::createScene};
    // The upper bound has to match the table's length.
    if (themeNumber < 1 || themeNumber > 12) return nullptr;
    return factories[themeNumber - 1]();
}

}  // namespace learn
