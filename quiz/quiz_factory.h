// Makes the scene of quiz N (GameQuizN) for the home menu's routing.
#pragma once

#include "tt/node.h"

namespace quiz {
// Null for a number outside 1..10.
tt::Ptr<tt::Scene> createQuizScene(int number);
}
