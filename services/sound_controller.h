// The one place through which the game plays sound: effects by file name or
// number, and one looping music track, all on the engine's id-based player.
//
// Why it looks as it does (kept as the rest of the game calls it):
// - Effect ids: 0 is "click.mp3", 1 "level click.mp3", 2..27 the letters
//   "a.mp3".."z.mp3"; only 0 is ever asked for.
// - soundId remembers the audio id of effects 0..24 only (25 entries, so x, y
//   and z play but are not remembered); only entries 0 and 1 are read back.
// - Music and effects share the engine's one player, which has no separate
//   music channel: stopping, pausing or resuming the music acts on every
//   sound, and each effect/music pair of those operations is the same call.
// - setAutoSelectSound and setBackgroundMusicVolumn are empty on purpose: the
//   splash still calls the first, nothing calls the second, and neither has
//   anything to do here ("Volumn" is the interface's own spelling).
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
