/*
 * Turns a quiz number into a scene by passing the call to the matching class's own createScene, so
 * a caller needs none of the quiz classes; no scene is kept here between calls.
 */
#include "quiz/quiz_factory.h"

#include "quiz/game_quizzes.h"

namespace quiz {

tt::Ptr<tt::Scene> createQuizScene(int number) {
    switch (number) {
        case 1: return GameQuiz1::createScene();
        case 2: return GameQuiz2::createScene();
        case 3: return GameQuiz3::createScene();
        case 4: return GameQuiz4::createScene();
        case 5: return GameQuiz5::createScene();
        case 6: return GameQuiz6::createScene();
        case 7: return GameQuiz7::createScene();
        case 8: return GameQuiz8::createScene();
        case 9: return GameQuiz9::createScene();
        case 10: return GameQuiz10::createScene();
        default: return nullptr;
    }
}

}  // namespace quiz
