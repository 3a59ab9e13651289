// The one place through which the game plays sound: effects by file name or
// number, and one looping music track, all on the engine's id-based player.
#pragma once

#include <string>

namespace services {

class SoundController {
public:
    SoundController() = default;
    virtual ~SoundController() = default;

    static bool isEffectOn;
    static bool isBackgroundOn;
    static int soundId[25];

    // Reads the stored switches ("effect_sound_key", "background_sound_key",
    // default true) so a parent's choice lasts across launches.
    static void loadStoredSwitches();

    static void playEffectSound(int effectId);
    static void playSoundEffectByName(std::string fileName);
    static void stopEffectSound(int effectId);
    static void stopAllEffectSound();
    static void pauseAllEffectSound();
    static void resumeAllEffectSound();
    static void playBackGroundMusic(int musicId);
    static void stopBackGroundMusic();
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    static void setAutoSelectSound();
    static void setBackgroundMusicVolumn(float volume);
};

inline constexpr const char* kEffectSoundKey = "effect_sound_key";
inline constexpr const char* kBackgroundSoundKey = "background_sound_key";

}  // namespace services

using services::SoundController;
