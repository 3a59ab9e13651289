// The speaker button of the learning scenes and quizzes: a toggle whose
// selected picture is the lasting "off" of the sound effects.
#pragma once

#include "services/custom_menu_item_image.h"

namespace services {

// Shows "off" exactly while effects are off; pressing never flashes the picture.
void showEffectsState(CustomMenuItemImage& button);
// Flips SoundController::isEffectOn, shows the new state and pauses or resumes
// what plays. The switch is not stored: only the settings popup stores it.
void toggleEffects(CustomMenuItemImage& button);

}  // namespace services
