// SoundController: the two switches, the effect and music tables, and the
// rule that every stop, pause and resume acts on effects and music at once.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

// Drives the static functions of SoundController and reads the result in two places: the trace
// tells what was asked of the audio and in which order, while the fake audio tells what is
// sounding now. Effects go through a numbered table or by file name, and music through a second
// table whose every request begins by stopping all sound. The switches and the soundId entries are
// static members, so they are not tied to any object, and tests set the ones they depend on. SetUp
// puts the sound files in place before anything is played.
class SoundControllerTest : public tt_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        for (const char* file : {"click.mp3", "level click.mp3", "welcome.mp3",
                                 "game win music.mp3", "game lose music.mp3"})
            touchContent(std::string("sound/") + file);
        for (char letter = 'a'; letter <= 'z'; ++letter)
            touchContent(std::string("sound/alphabet/") + letter + ".mp3");
    }
    bool musicPlaying() const { return audio.isPlayingFile("welcome.mp3"); }
};

// The file is given without its folder, as the trace reports it.
struct EffectCase {
    int effectId;
    const char* file;  // "" when nothing plays
};

TEST_F(SoundControllerTest, EffectTableMapsIdsToFilesAndRemembersIdsUpTo24) {
    // From id 2 on, the letter is 'a' + (id - 2): id 24 gives 'a' + 22 = 'w' and id 27 gives 'z'.
    // The rows 24 and 25 sit on either side of the last remembered id, and 28 and -1 lie just
    // outside the table.
    const EffectCase cases[] = {{0, "click.mp3"}, {1, "level click.mp3"}, {2, "a.mp3"},
                                {3, "b.mp3"},     {24, "w.mp3"},          {25, "x.mp3"},
                                {27, "z.mp3"},    {28, ""},               {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effectId);
        // -5 marks an untouched entry, since a real playback id is expected to be above 0.
        // Refilling for each row shows exactly which entry that row wrote.
        std::fill(std::begin(SoundController::soundId), std::end(SoundController::soundId), -5);
        // The trace is not cleared between rows, so a new playback is found by comparing counts.
        size_t before = trace->playedFiles().size();
        SoundController::playEffectSound(c.effectId);
        auto played = trace->playedFiles();
        if (std::string(c.file).empty()) {
            EXPECT_EQ(played.size(), before);
        } else {
            ASSERT_EQ(played.size(), before + 1);
            EXPECT_EQ(played.back(), c.file);
            auto event = trace->events("audio").back();
            EXPECT_FALSE(event.get("loop")->boolean);
            EXPECT_EQ(event.get("volume")->number, 1.0);
            EXPECT_TRUE(event.get("found")->boolean);
        }
        // All 25 entries, 0 to 24, are checked, so a write to a neighbouring entry is caught too.
        // Ids 25 and 27 do play, but must leave every entry at -5.
        for (int k = 0; k < 25; ++k) {
            bool remembered = k == c.effectId && !std::string(c.file).empty();
            if (remembered) EXPECT_GT(SoundController::soundId[k], 0);
            else EXPECT_EQ(SoundController::soundId[k], -5) << "entry " << k;
        }
    }
}

TEST_F(SoundControllerTest, EffectLogLinesWithEffectsOnAndOff) {
    SoundController::playEffectSound(2);
    EXPECT_EQ(trace->logLines(), (std::vector<std::string>{"sound effect play 00",
                                                           "sound effect play----2", "Sound end"}));
    trace->clear();
    // With effects off the first and last lines are still logged and only the one with the id is
    // dropped. The named effect logs nothing, so it adds no line here.
    SoundController::isEffectOn = false;
    SoundController::playEffectSound(2);
    SoundController::playSoundEffectByName("a.mp3");
    EXPECT_EQ(trace->logLines(), (std::vector<std::string>{"sound effect play 00", "Sound end"}));
    EXPECT_TRUE(trace->playedFiles().empty());
    trace->clear();
    SoundController::playEffectSound(99);  // out of range: logs as usual, plays nothing
    SoundController::isEffectOn = true;
    SoundController::playEffectSound(-1);
    // The first two lines come from id 99 with effects off, the other three from id -1 with
    // effects on. The five dashes are the usual four followed by the minus sign of -1.
    EXPECT_EQ(trace->logLines(),
              (std::vector<std::string>{"sound effect play 00", "Sound end", "sound effect play 00",
                                        "sound effect play-----1", "Sound end"}));
    EXPECT_TRUE(trace->playedFiles().empty());
}

TEST_F(SoundControllerTest, NamedEffectPlaysOnceWithoutLogging) {
    SoundController::playSoundEffectByName("a.mp3");
    EXPECT_EQ(trace->playedFiles(), std::vector<std::string>{"a.mp3"});
    EXPECT_FALSE(trace->events("audio")[0].get("loop")->boolean);
    EXPECT_TRUE(trace->logLines().empty());
    EXPECT_TRUE(audio.isPlayingFile("a.mp3"));
}

// An empty file name means that the id selects no track, though the request still logs and still
// stops all sound.
struct MusicCase {
    int musicId;
    const char* file;
    std::vector<std::string> logs;
};

TEST_F(SoundControllerTest, MusicTableStopsEverythingFirstThenLoopsTheTrack) {
    // Ids 6 and 7 share the "Game Over Sound Play" line, but only 6 adds "case sound3". The texts
    // are compared word for word, so a changed log line fails here.
    const MusicCase cases[] = {
        {1, "welcome.mp3", {"music call 1", "case sound1"}},
        {6, "game win music.mp3", {"music call 6", "Game Over Sound Play", "case sound3"}},
        {7, "game lose music.mp3", {"music call 7", "Game Over Sound Play"}},
        {2, "", {"music call 2"}},
        {0, "", {"music call 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.musicId);
        // An effect is left sounding so that the stop has something to end. The trace is cleared
        // after it, which makes the first operation seen the music request's own.
        SoundController::playSoundEffectByName("a.mp3");
        trace->clear();
        SoundController::playBackGroundMusic(c.musicId);
        EXPECT_EQ(trace->logLines(), c.logs);
        auto ops = trace->audioOps();
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops[0], "stopAll");
        EXPECT_FALSE(audio.isPlayingFile("a.mp3"));
        if (std::string(c.file).empty()) {
            EXPECT_EQ(ops.size(), 1u);
        } else {
            // Exactly two operations, stop and then play: in the other order the new track would
            // be silenced at once.
            ASSERT_EQ(ops.size(), 2u);
            EXPECT_EQ(ops[1], std::string("play ") + c.file);
            EXPECT_TRUE(trace->events("audio")[1].get("loop")->boolean);
            EXPECT_TRUE(audio.isPlayingFile(c.file));
        }
    }
}

TEST_F(SoundControllerTest, MusicOffStillStopsWhatPlays) {
    SoundController::playSoundEffectByName("a.mp3");
    SoundController::isBackgroundOn = false;
    SoundController::playBackGroundMusic(1);
    EXPECT_FALSE(audio.isPlayingFile("a.mp3"));
    EXPECT_FALSE(musicPlaying());
    // The switch holds back only the play. The stop happens either way, so asking for music while
    // it is off still silences a running effect.
    EXPECT_EQ(trace->audioOps(), (std::vector<std::string>{"play a.mp3", "stopAll"}));
}

TEST_F(SoundControllerTest, SecondMusicRequestRestartsTheTrack) {
    SoundController::playBackGroundMusic(1);
    auto first = audio.idsOf("welcome.mp3");
    SoundController::playBackGroundMusic(1);
    // One id each time means the old playback has ended; without the stop, two copies of the track
    // would loop over each other.
    auto second = audio.idsOf("welcome.mp3");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0], second[0]);  // a new playback, from the beginning
}

TEST_F(SoundControllerTest, EffectOperationsAlsoActOnTheMusic) {
    SoundController::playBackGroundMusic(1);
    SoundController::stopAllEffectSound();
    EXPECT_FALSE(musicPlaying());

    SoundController::playBackGroundMusic(1);
    // Pausing the effects silences the music as well, so whoever pauses for the effects switch
    // alone has to resume the music afterwards.
    SoundController::pauseAllEffectSound();  // the effects switch turned off
    EXPECT_FALSE(musicPlaying());
    SoundController::resumeAllEffectSound();
    EXPECT_TRUE(musicPlaying());

    SoundController::pauseBackgroundMusic();
    EXPECT_FALSE(musicPlaying());
    SoundController::resumeBackgroundMusic();
    EXPECT_TRUE(musicPlaying());

    // The effect now sounds beside the looping music, and the music stop must end both, leaving
    // the list of sounds empty.
    SoundController::playSoundEffectByName("a.mp3");
    SoundController::stopBackGroundMusic();
    EXPECT_TRUE(audio.sounds().empty());
}

TEST_F(SoundControllerTest, ResumeIgnoresTheSwitches) {
    SoundController::playBackGroundMusic(1);
    SoundController::isBackgroundOn = false;  // the settings popup's music toggle
    SoundController::pauseBackgroundMusic();
    SoundController::resumeBackgroundMusic();  // a key other than Back
    // Resuming acts on the paused sounds without looking at the switch, so a caller that wants the
    // music to stay off has to check isBackgroundOn itself.
    EXPECT_TRUE(musicPlaying());
    EXPECT_FALSE(SoundController::isBackgroundOn);
}

TEST_F(SoundControllerTest, StopEffectSoundStopsOnlyRememberedClicks) {
    SoundController::playEffectSound(0);
    SoundController::playEffectSound(1);
    SoundController::playEffectSound(2);
    // The ids are copied before anything is stopped, so the later checks hold whatever happens to
    // the entries.
    int click = SoundController::soundId[0];
    int levelClick = SoundController::soundId[1];
    SoundController::stopEffectSound(0);
    EXPECT_FALSE(audio.isPlaying(click));
    EXPECT_TRUE(audio.isPlaying(levelClick));
    // Effect 2 does have a remembered id, yet it goes on playing: only 0 and 1 can be stopped this
    // way.
    SoundController::stopEffectSound(2);  // no entry is read for other ids
    EXPECT_TRUE(audio.isPlayingFile("a.mp3"));
    SoundController::stopEffectSound(1);
    EXPECT_FALSE(audio.isPlaying(levelClick));
}

TEST_F(SoundControllerTest, NoEffectCallsLeaveTheFlagsAlone) {
    // Both flags start false, so a function that quietly switched sound back on would be noticed.
    SoundController::isEffectOn = false;
    SoundController::isBackgroundOn = false;
    SoundController::setAutoSelectSound();
    SoundController::setBackgroundMusicVolumn(0.2f);
    EXPECT_FALSE(SoundController::isEffectOn);
    EXPECT_FALSE(SoundController::isBackgroundOn);
    EXPECT_TRUE(trace->lines().empty());
}

// The stored values are ints because a third state is needed: a key that was never written, which
// is not the same as false.
struct StoredSwitches {
    const char* name;
    int effect;      // -1 absent, 0 false, 1 true
    int background;
    bool expectEffect, expectBackground;
};

class StoredSwitchTest : public SoundControllerTest,
                         public ::testing::WithParamInterface<StoredSwitches> {};

// A parent's choice in the settings popup holds at the next launch.
TEST_P(StoredSwitchTest, SwitchesStartFromTheStoredValues) {
    useDataFolder();
    auto& settings = tt::UserDefault::instance();
    if (GetParam().effect >= 0) settings.setBoolForKey("effect_sound_key", GetParam().effect == 1);
    if (GetParam().background >= 0)
        settings.setBoolForKey("background_sound_key", GetParam().background == 1);
    // Resetting and reloading makes the values come from the data folder; otherwise a value that
    // was never saved could still be read from memory.
    settings.reset();
    reloadSettings();  // the next process
    // Both flags are first set to the opposite of what is expected, so the test passes only if
    // loadStoredSwitches writes each of them.
    SoundController::isEffectOn = !GetParam().expectEffect;
    SoundController::isBackgroundOn = !GetParam().expectBackground;
    SoundController::loadStoredSwitches();
    EXPECT_EQ(SoundController::isEffectOn, GetParam().expectEffect);
    EXPECT_EQ(SoundController::isBackgroundOn, GetParam().expectBackground);
}

// A missing key counts as on. MusicOff stores the music key alone, which shows that each switch
// falls back by itself.
INSTANTIATE_TEST_SUITE_P(Launch, StoredSwitchTest,
                         ::testing::Values(StoredSwitches{"NothingStored", -1, -1, true, true},
                                           StoredSwitches{"MusicOff", -1, 0, true, false},
                                           StoredSwitches{"EffectsOff", 0, 1, false, true},
                                           StoredSwitches{"BothOff", 0, 0, false, false},
                                           StoredSwitches{"BothOn", 1, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
