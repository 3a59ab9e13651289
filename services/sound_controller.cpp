/*
 * Plays effects and music through the audio engine, gated by two static switches that the scenes
 * share. The switches start on and take their stored values only when loadStoredSwitches() runs,
 * so it belongs before the first sound. Stopping, pausing or resuming everything acts on the whole
 * engine, whether asked for effects or for music, so one such call reaches both.
 */
#include "services/sound_controller.h"

#include "services/ui_assets.h"
#include "tt/services.h"

namespace services {

bool SoundController::isEffectOn = true;
bool SoundController::isBackgroundOn = true;
int SoundController::soundId[25] = {};

namespace {

constexpr int kLastEffectId = 27;
// Equals the length of soundId. Ids 25 to 27, the files x.mp3 to z.mp3, still play, but their
// audio ids are not kept, since storing them would write past the array.
constexpr int kRememberedEffects = 25;

// From 2 on the id picks a letter: 2 gives a.mp3 and 27 gives z.mp3. The caller checks the range
// first.
std::string effectFile(int effectId) {
    if (effectId == 0) return ui::kClick;
    if (effectId == 1) return ui::kLevelClick;
    return std::string(1, static_cast<char>('a' + (effectId - 2))) + ".mp3";
}

}  // namespace

void SoundController::loadStoredSwitches() {
    auto& settings = tt::UserDefault::instance();
    isEffectOn = settings.getBoolForKey(kEffectSoundKey, true);
    isBackgroundOn = settings.getBoolForKey(kBackgroundSoundKey, true);
}

void SoundController::playEffectSound(int effectId) {
    tt::logText("sound effect play 00");
    if (isEffectOn) {
        tt::log("sound effect play----%d", effectId);
        if (effectId >= 0 && effectId <= kLastEffectId) {
            int audioId = tt::AudioEngine::play2d(effectFile(effectId), false, 1.0f);
            if (effectId < kRememberedEffects) soundId[effectId] = audioId;
        }
    }
    tt::logText("Sound end");
}

void SoundController::playSoundEffectByName(std::string fileName) {
    if (!isEffectOn) return;
    tt::AudioEngine::play2d(fileName, false, 1.0f);
}

void SoundController::stopEffectSound(int effectId) {
    if (effectId == 0 || effectId == 1) tt::AudioEngine::stop(soundId[effectId]);
}

void SoundController::stopAllEffectSound() { tt::AudioEngine::stopAll(); }

void SoundController::pauseAllEffectSound() { tt::AudioEngine::pauseAll(); }

void SoundController::resumeAllEffectSound() { tt::AudioEngine::resumeAll(); }

// The stop also ends effects that are still playing. An id without a case therefore leaves
// silence.
void SoundController::playBackGroundMusic(int musicId) {
    tt::log("music call %d", musicId);
    // Always cut off what plays, whatever the switch says.
    stopBackGroundMusic();
    if (!isBackgroundOn) return;
    switch (musicId) {
        case 1:
            tt::AudioEngine::play2d(ui::kWelcomeMusic, true, 1.0f);
            tt::logText("case sound1");
            break;
        case 6:
            tt::AudioEngine::play2d(ui::kWinMusic, true, 1.0f);
            tt::logText("Game Over Sound Play");
            tt::logText("case sound3");
            break;
        case 7:
            tt::AudioEngine::play2d(ui::kLoseMusic, true, 1.0f);
            tt::logText("Game Over Sound Play");
            break;
        default:
            break;
    }
}

void SoundController::stopBackGroundMusic() { tt::AudioEngine::stopAll(); }

void SoundController::pauseBackgroundMusic() { tt::AudioEngine::pauseAll(); }

void SoundController::resumeBackgroundMusic() { tt::AudioEngine::resumeAll(); }

void SoundController::setAutoSelectSound() {}

void SoundController::setBackgroundMusicVolumn(float) {}

}  // namespace services
