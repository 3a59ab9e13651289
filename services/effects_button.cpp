/*
 * Keeps a button's picture in step with the shared effects switch, the selected picture standing
 * for off.
 */
#include "services/effects_button.h"

#include "services/sound_controller.h"

namespace services {

void showEffectsState(CustomMenuItemImage& button) {
    // Without this a press would swap the picture and wipe out the on or off state.
    button.setAutoSelectionEnabled(false);
    button.setSelected(!SoundController::isEffectOn);
}

void toggleEffects(CustomMenuItemImage& button) {
    if (SoundController::isEffectOn) {
        SoundController::isEffectOn = false;
        button.setSelected(true);
        SoundController::pauseAllEffectSound();
    } else {
        SoundController::isEffectOn = true;
        button.setSelected(false);
        SoundController::resumeAllEffectSound();
    }
}

}  // namespace services
