#include "quiz/quiz_factory.h"

namespace quiz {
// Placeholder until the quiz scenes exist.
tt::Ptr<tt::Scene> createQuizScene(int) { return nullptr; }
}  // namespace quiz
