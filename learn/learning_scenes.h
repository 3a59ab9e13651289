// The twelve learning scenes, GameSceen1 to GameSceen12: the shared frame with
// the theme of their number.
#pragma once

#include "learn/learning_scene.h"

#define TUMBLETOT_DECLARE_LEARNING_SCENE(N)                                  \
    class GameSceen##N : public learn::LearningScene {                       \
    public:                                                                  \
        GameSceen##N() : LearningScene(N) {}                                 \
        static tt::Ptr<tt::Scene> createScene();                             \
        const char* className() const override { return "GameSceen" #N; }    \
    };

TUMBLETOT_DECLARE_LEARNING_SCENE(1)
TUMBLETOT_DECLARE_LEARNING_SCENE(2)
TUMBLETOT_DECLARE_LEARNING_SCENE(3)
TUMBLETOT_DECLARE_LEARNING_SCENE(4)
TUMBLETOT_DECLARE_LEARNING_SCENE(5)
TUMBLETOT_DECLARE_LEARNING_SCENE(6)
TUMBLETOT_DECLARE_LEARNING_SCENE(7)
TUMBLETOT_DECLARE_LEARNING_SCENE(8)
TUMBLETOT_DECLARE_LEARNING_SCENE(9)
TUMBLETOT_DECLARE_LEARNING_SCENE(10)
TUMBLETOT_DECLARE_LEARNING_SCENE(11)
TUMBLETOT_DECLARE_LEARNING_SCENE(12)

#undef TUMBLETOT_DECLARE_LEARNING_SCENE

namespace learn {
// The learning scene of theme 1..12 (GameSceenN); null for any other number.
tt::Ptr<tt::Scene> createLearningScene(int themeNumber);
}  // namespace learn
