// The SDL_mixer sound device: sounds reach the output, ids stop only their own
// sound, pause holds sounds, broken files play nothing, no device plays silently.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sdl/mixer_audio_backend.h"
#include "tt/services.h"

namespace fs = std::filesystem;
using tt_sdl::MixerAudioBackend;

namespace {

// Runs the mixer backend on SDL's drivers that need no sound hardware and checks what callers can
// observe through ids, counters, warnings and the mixed output. The fixture gives a test its own
// temporary folder and selects the dummy driver through the environment, which SDL reads when
// audio is opened, so a test that wants another driver must set the variable before it constructs
// a backend. Tests write sine tones, play them under ids of their own choosing and poll with
// waitFor, which pumps update() until a sound has ended. Backends are locals of the test body, so
// they are gone before TearDown restores the environment and deletes the files.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test processes running side by side out
        // of each other's files.
        dir_ = fs::temp_directory_path() /
               ("tt_sdl_audio_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so an interrupted run may have left a folder of the same name;
        // its files must not leak into this test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        // The text is copied because the setenv below may invalidate the pointer.
        savedDriver_ = driver ? driver : "";
        hadDriver_ = driver != nullptr;
        // The final 1 overwrites an existing value, so a driver chosen in the caller's shell does
        // not decide what these tests run on.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        // Unset and empty are different states of a variable, so the flag, not the saved text,
        // decides which one is restored.
        if (hadDriver_) {
            setenv("SDL_AUDIODRIVER", savedDriver_.c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
        // Only the tests on the disk driver set this; unsetting a variable that does not exist
        // does no harm.
        unsetenv("SDL_DISKAUDIOFILE");
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A mono 16-bit sine tone.
    std::string writeSineWav(const std::string& name, double seconds, double hertz = 440) {
        // The length follows from the rate: 0.5 s gives 11025 samples, 22050 data bytes and, with
        // the 44-byte header, a file of 22094 bytes.
        const int rate = 22050;
        const int samples = static_cast<int>(seconds * rate);
        std::vector<int16_t> pcm(static_cast<size_t>(samples));
        for (int i = 0; i < samples; ++i) {
            // The amplitude of 16000 is about half the 16-bit range, well clear of clipping and
            // well above the peak of 8000 that the output test asks for.
            pcm[static_cast<size_t>(i)] =
                static_cast<int16_t>(16000 * std::sin(2 * M_PI * hertz * i / rate));
        }
        std::ofstream out(path(name), std::ios::binary);
        // WAV numbers are little-endian and these helpers copy the host's own byte order, so the
        // fixture relies on a little-endian machine.
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t dataBytes = static_cast<uint32_t>(samples * 2);
        out.write("RIFF", 4);
        // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes less 8 is 36,
        // plus the samples.
        u32(36 + dataBytes);
        out.write("WAVEfmt ", 8);
        // The format chunk's body is 16 bytes for plain PCM: the six fields that follow.
        u32(16);
        u16(1);  // PCM
        u16(1);  // mono
        u32(rate);
        // Bytes per second, then bytes per sample frame, then bits per sample. All three must
        // agree with one channel of two-byte samples.
        u32(rate * 2);
        u16(2);
        u16(16);
        // This puts the data mark at offset 36, its size at 40 and the samples at 44. The
        // broken-file test cuts and patches at these offsets, so a change of header layout must be
        // carried over there.
        out.write("data", 4);
        u32(dataBytes);
        out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
        return path(name);
    }

    // Polls about every 10 ms and returns as soon as the condition holds. A sound that does not
    // end gives false after some 300 rounds instead of hanging the test. Only the sleeps are
    // counted, so on a slow machine the real wait can be longer.
    static bool waitFor(MixerAudioBackend& audio, const std::function<bool()>& done,
                        int timeoutMs = 3000) {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            // update() comes before the check so that the condition sees the backend's state after
            // it has had its chance to notice ended sounds.
            audio.update();
            if (done()) return true;
            SDL_Delay(10);
        }
        return false;
    }

    fs::path dir_;
    // Meaningful only while hadDriver_ is true.
    std::string savedDriver_;
    bool hadDriver_ = false;
};

TEST_F(SdlAudioTest, PlayedSoundReachesTheOutput) {
    struct Case {
        const char* name;
        std::string file;  // "" plays nothing: the output must then be silent
    };
    // The silent case is the control: it shows that the peak measured in the other cases comes
    // from the sound and not from the driver or the file.
    std::vector<Case> cases = {{"nothing", ""}, {"wav", writeSineWav("tone.wav", 0.4)}};
    // The shell returns 0 only if it finds the encoder, so a machine without it still runs the
    // other two cases.
    if (std::system("command -v lame >/dev/null 2>&1") == 0) {
        const std::string wav = writeSineWav("for_mp3.wav", 0.4);
        const std::string mp3 = path("tone.mp3");
        // The single quotes keep a temporary path containing spaces together as one argument.
        ASSERT_EQ(std::system(("lame --quiet -b 64 '" + wav + "' '" + mp3 + "'").c_str()), 0);
        cases.push_back({"mp3", mp3});
    } else {
        std::cout << "lame not on PATH: the MP3 case is skipped\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = path(std::string("out_") + c.name + ".raw");
        // Replaces the fixture's dummy driver. Both variables have to be in place before the
        // backend below opens the device.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        {
            // The inner scope matters: destroying the backend closes the device, so the output
            // file is finished before it is read.
            MixerAudioBackend audio;
            ASSERT_TRUE(audio.isOpen());
            ASSERT_EQ(audio.driverName(), "disk");
            if (!c.file.empty()) {
                ASSERT_TRUE(audio.play(1, c.file, false, 1.0f));
                EXPECT_TRUE(audio.isPlaying(1));
                EXPECT_TRUE(waitFor(audio, [&] { return !audio.isPlaying(1); })) << "it ends";
                EXPECT_EQ(audio.soundsTracked(), 0) << "an ended sound is forgotten";
            } else {
                // With no sound to wait for, the device needs some time to write silence.
                SDL_Delay(400);
            }
        }
        std::ifstream in(output, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        // Without this check an empty file would pass the silent case, since its peak is also 0.
        ASSERT_GT(bytes.size(), 4000u) << "the disk driver wrote the mix";
        int peak = 0;
        // Reads the mix as 16-bit samples; the bound on i + 1 leaves out a lone last byte.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            int16_t sample;
            std::memcpy(&sample, &bytes[i], 2);
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        if (c.file.empty()) {
            EXPECT_EQ(peak, 0);
        } else {
            // Half the tone's amplitude of 16000 is enough, which leaves room for resampling and
            // for MP3 loss.
            EXPECT_GT(peak, 8000);
        }
    }
}

// Ids belong to the caller while mixer channels are reused, so the danger here is a stale id
// reaching whichever sound now holds its old channel.
TEST_F(SdlAudioTest, StoppingAnIdStopsOnlyThatSound) {
    MixerAudioBackend audio;
    ASSERT_TRUE(audio.isOpen());
    const std::string loop = writeSineWav("loop.wav", 0.3);
    const std::string blip = writeSineWav("blip.wav", 0.05, 880);

    // Both ids play the same file, so stopping by file instead of by id would silence the second
    // one too.
    ASSERT_TRUE(audio.play(1, loop, true, 0.5f));
    ASSERT_TRUE(audio.play(2, loop, true, 1.0f));
    audio.stop(1);
    EXPECT_FALSE(audio.isPlaying(1));
    EXPECT_TRUE(audio.isPlaying(2));
    audio.stop(1);  // twice: nothing more happens
    audio.stop(99);  // never played
    EXPECT_TRUE(audio.isPlaying(2));

    // A short sound ends; its channel then goes to a new sound, which the old id
    // must not reach.
    ASSERT_TRUE(audio.play(3, blip, false, 1.0f));
    ASSERT_TRUE(waitFor(audio, [&] { return !audio.isPlaying(3); }));
    ASSERT_TRUE(audio.play(4, loop, true, 1.0f));
    audio.stop(3);
    EXPECT_TRUE(audio.isPlaying(4));

    // The same even when update() has not run between the end and the reuse.
    ASSERT_TRUE(audio.play(5, blip, false, 1.0f));
    // The blip lasts 50 ms, so it is long over, yet the backend has had no update() in which to
    // notice.
    SDL_Delay(400);
    ASSERT_TRUE(audio.play(6, loop, true, 1.0f));
    audio.stop(5);
    EXPECT_TRUE(audio.isPlaying(6));

    // A looping sound runs on past its length.
    SDL_Delay(500);
    audio.update();
    EXPECT_TRUE(audio.isPlaying(2));
    // The checks below follow directly, without an update(), so stopAll has to clear the
    // bookkeeping itself.
    audio.stopAll();
    EXPECT_FALSE(audio.isPlaying(2));
    EXPECT_FALSE(audio.isPlaying(4));
    EXPECT_FALSE(audio.isPlaying(6));
    EXPECT_EQ(audio.soundsTracked(), 0);
}

TEST_F(SdlAudioTest, PauseHoldsEverySoundUntilResumed) {
    MixerAudioBackend audio;
    // Long enough that a loaded machine cannot end it between play and pause,
    // and the wait is longer still, so a pause that did not hold is seen.
    const std::string shortTone = writeSineWav("short.wav", 0.6);
    const std::string loop = writeSineWav("music.wav", 0.3);
    ASSERT_TRUE(audio.play(1, loop, true, 1.0f));
    ASSERT_TRUE(audio.play(2, shortTone, false, 1.0f));
    audio.pauseAll();
    // Longer than the whole 0.6 s tone: had the pause not held, id 2 would be reported as ended
    // after the update() below.
    SDL_Delay(1000);
    audio.update();
    EXPECT_TRUE(audio.isPlaying(2)) << "a paused effect does not run on to its end";
    EXPECT_TRUE(audio.isPlaying(1));
    audio.resumeAll();
    EXPECT_TRUE(waitFor(audio, [&] { return !audio.isPlaying(2); })) << "resumed, it ends";
    EXPECT_TRUE(audio.isPlaying(1));
    audio.pauseAll();
    audio.stop(1);  // a paused sound can be stopped
    EXPECT_FALSE(audio.isPlaying(1));
}

// Two independent silences are tested: pauseAll belongs to the game, suspend to the platform.
// Lifting the second must not lift the first.
TEST_F(SdlAudioTest, ASuspendedDeviceHoldsEverySoundAndLeavesTheGamesPauseAlone) {
    MixerAudioBackend audio;
    ASSERT_TRUE(audio.isOpen());
    const std::string shortTone = writeSineWav("short.wav", 0.6);  // as above: outlasts a busy machine
    const std::string loop = writeSineWav("music.wav", 0.3);
    ASSERT_TRUE(audio.play(1, loop, true, 1.0f));
    ASSERT_TRUE(audio.play(2, shortTone, false, 1.0f));
    EXPECT_FALSE(audio.deviceSilent());
    audio.suspend(true);
    EXPECT_TRUE(audio.deviceSilent());
    SDL_Delay(1000);
    audio.update();
    EXPECT_TRUE(audio.isPlaying(2)) << "nothing runs on while the device is silent";
    audio.suspend(false);
    EXPECT_FALSE(audio.deviceSilent());
    EXPECT_TRUE(waitFor(audio, [&] { return !audio.isPlaying(2); })) << "back, the effect plays on to its end";
    EXPECT_TRUE(audio.isPlaying(1));
    // The game's own pause outlasts the platform's silence.
    audio.pauseAll();
    ASSERT_TRUE(audio.play(3, shortTone, false, 1.0f));
    // Pausing again after the play means the test does not depend on whether a sound started
    // during a pause begins held.
    audio.pauseAll();
    // A full round trip of the platform's silence, after which id 3 would run out within the next
    // second if the game's pause had been lost.
    audio.suspend(true);
    audio.suspend(false);
    SDL_Delay(1000);
    audio.update();
    EXPECT_TRUE(audio.isPlaying(3)) << "still paused by the game";
    audio.resumeAll();
    EXPECT_TRUE(waitFor(audio, [&] { return !audio.isPlaying(3); }));
}

TEST_F(SdlAudioTest, ManyOverlappingSoundsGetChannels) {
    MixerAudioBackend audio;
    const std::string loop = writeSineWav("loop.wav", 0.2);
    // Ten more than the starting number, so the backend has to add channels. Looping keeps the
    // early sounds alive until the last one has started.
    const int count = MixerAudioBackend::kInitialChannels + 10;
    for (int id = 1; id <= count; ++id) ASSERT_TRUE(audio.play(id, loop, true, 0.1f));
    for (int id = 1; id <= count; ++id) EXPECT_TRUE(audio.isPlaying(id)) << id;
    EXPECT_GE(audio.channelCount(), count);
}

// Each bad file is tried twice under fresh ids, so a failure must stay a failure when the same
// path is asked for again.
TEST_F(SdlAudioTest, BrokenOrMissingFilesPlayNothing) {
    MixerAudioBackend audio;
    std::ofstream(path("garbage.wav"), std::ios::binary) << std::string(3000, '\x5a');
    std::ofstream(path("garbage.mp3"), std::ios::binary) << "ID3 but nothing after";
    std::ofstream(path("empty.wav"), std::ios::binary);
    const std::string good = writeSineWav("good.wav", 0.5);
    const std::string goodBytes = [&] {
        std::ifstream in(good, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    // Thirty bytes end inside the 44-byte header, before the data chunk begins at offset 36.
    std::ofstream(path("header_only.wav"), std::ios::binary) << goodBytes.substr(0, 30);
    // A data chunk claiming nearly 4 GB in a small file: refused before the
    // decoder allocates what the header claims.
    ASSERT_EQ(goodBytes.substr(36, 4), "data");
    std::string overclaimed = goodBytes;
    // Read as little-endian, these bytes are 0xfffffff0, or 4294967280, the number the warning is
    // expected to quote. The literal holds no zero byte, so all four characters are taken.
    overclaimed.replace(40, 4, "\xf0\xff\xff\xff");
    std::ofstream(path("overclaimed.wav"), std::ios::binary) << overclaimed;
    std::string said;
    // The listener writes to a local by reference, so it has to be removed before the test
    // returns.
    tt::setWarningListener([&](const std::string&, const std::string& message) { said += message + "\n"; });
    int id = 1;
    for (const char* name : {"missing.wav", "garbage.wav", "garbage.mp3", "empty.wav", "header_only.wav",
                             "overclaimed.wav"}) {
        SCOPED_TRACE(name);
        for (int attempt = 0; attempt < 2; ++attempt, ++id) {
            EXPECT_FALSE(audio.play(id, path(name), false, 1.0f));
            EXPECT_FALSE(audio.isPlaying(id));
        }
    }
    // Six files tried twice used ids 1 to 12. The empty name takes 13 and the good file below
    // takes 14.
    EXPECT_FALSE(audio.play(id++, "", false, 1.0f));
    tt::setWarningListener(nullptr);
    EXPECT_NE(said.find("overclaimed.wav (its data chunk claims 4294967280 bytes"), std::string::npos) << said;
    EXPECT_TRUE(audio.play(id, good, false, 1.0f)) << "a good file still plays";
    EXPECT_TRUE(audio.isPlaying(id));
}

// An unusable driver must not leave the game without a backend: the device opens on the dummy
// driver, which still consumes sound in real time, so ids end as usual.
TEST_F(SdlAudioTest, FailingDriverFallsBackToSilentPlayback) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    MixerAudioBackend audio;
    ASSERT_TRUE(audio.isOpen());
    EXPECT_EQ(audio.driverName(), "dummy");
    ASSERT_TRUE(audio.play(1, writeSineWav("tone.wav", 0.1), false, 1.0f));
    EXPECT_TRUE(waitFor(audio, [&] { return !audio.isPlaying(1); })) << "time still passes";
}

TEST_F(SdlAudioTest, FallbackDoesNotStickToLaterDevices) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    { MixerAudioBackend fallback; }
    // Set only after the fallback device is gone. If the fallback had left its dummy choice behind
    // in the process, the next backend would report that instead of disk.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path("out.raw").c_str(), 1);
    MixerAudioBackend audio;
    EXPECT_EQ(audio.driverName(), "disk");
}

TEST_F(SdlAudioTest, DecodedCacheIsBoundedButKeepsWhatPlays) {
    MixerAudioBackend audio;
    ASSERT_TRUE(audio.play(1, writeSineWav("music.wav", 0.2), true, 1.0f));
    // Ten more distinct files than the cache may hold, so entries must be dropped along the way.
    const int extra = static_cast<int>(MixerAudioBackend::kCacheEntries) + 10;
    for (int i = 0; i < extra; ++i) {
        const int id = 100 + i;
        ASSERT_TRUE(audio.play(id, writeSineWav("fx" + std::to_string(i) + ".wav", 0.02), false, 1));
        // Stopping the effect makes its entry free to go; only the looping music has to be kept.
        audio.stop(id);
    }
    EXPECT_LE(audio.cachedSounds(), MixerAudioBackend::kCacheEntries);
    EXPECT_TRUE(audio.isPlaying(1)) << "the oldest entry, still looping, was not freed";
}

// What a memory check samples: only the sounds that play stay decoded, and
// the cache's limits are as they were afterwards.
TEST_F(SdlAudioTest, DroppingUnplayedSoundsKeepsOnlyWhatPlays) {
    MixerAudioBackend audio;
    ASSERT_TRUE(audio.play(1, writeSineWav("music.wav", 0.5), true, 1.0f));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(audio.play(10 + i, writeSineWav("tap" + std::to_string(i) + ".wav", 0.05), false, 1.0f));
        audio.stop(10 + i);
    }
    // One looping sound and five stopped ones, all still decoded.
    ASSERT_EQ(audio.cachedSounds(), 6u);
    const size_t withAll = audio.cachedBytes();
    audio.dropUnplayed();
    EXPECT_EQ(audio.cachedSounds(), 1u);
    EXPECT_LT(audio.cachedBytes(), withAll);
    EXPECT_TRUE(audio.isPlaying(1)) << "the looping sound plays on";
    for (int i = 0; i < 3; ++i) {
        // Fresh ids for the first three tap files, so the count below becomes one looping sound
        // plus three.
        ASSERT_TRUE(audio.play(20 + i, writeSineWav("tap" + std::to_string(i) + ".wav", 0.05), false, 1.0f));
        audio.stop(20 + i);
    }
    EXPECT_EQ(audio.cachedSounds(), 4u) << "later sounds are cached again, up to the usual limits";
}

}  // namespace

namespace {

// A sound over the per-sound limit, or a file over the file limit, plays
// nothing and is named once; the limit is checked before the mixer gets it.
TEST_F(SdlAudioTest, ASoundTooLongOrAFileTooLargeIsRefusedWithOneWarning) {
    struct Case {
        const char* name;
        MixerAudioBackend::Limits limits;
        const char* warning;
    };
    MixerAudioBackend::Limits decoded, file, byteOver;
    // This is 102400 bytes. The tone has only 88200 bytes of samples at its own rate, so it goes
    // over the limit only if the size after conversion is what counts.
    decoded.soundBytes = 100 << 10;  // the 2 s tone decodes to far more at the device's rate
    file.fileBytes = 50 << 10;       // the tone's file is about 88 KB
    const std::string probe = writeSineWav("probe.wav", 2.0);  // the same size as each tone
    // The tone's file is 44 + 88200 = 88244 bytes, so this limit is 88243 and the refusal must
    // happen at the smallest possible excess.
    byteOver.fileBytes = std::filesystem::file_size(probe) - 1;
    const std::string exactly = "(" + std::to_string(byteOver.fileBytes + 1) + " bytes, limit " +
                                std::to_string(byteOver.fileBytes) + " bytes)";
    // The last entry borrows the characters of the string above, which must therefore outlive this
    // array.
    const Case cases[] = {{"decoded", decoded, "too long to play"},
                          {"file", file, "too large to play"},
                          {"one byte over", byteOver, exactly.c_str()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        tt::setWarningListener([&](const std::string&, const std::string& message) {
            warnings.push_back(message);
        });
        tt::resetWarnings();
        MixerAudioBackend audio;
        audio.setLimits(c.limits);
        const std::string tone = writeSineWav(std::string("long-") + c.name + ".wav", 2.0);
        EXPECT_FALSE(audio.play(1, tone, true, 1.0f));
        // A second id asking for the same file is refused as well, but must not add a second
        // warning.
        EXPECT_FALSE(audio.play(2, tone, true, 1.0f));
        EXPECT_FALSE(audio.isPlaying(1));
        EXPECT_FALSE(audio.isPlaying(2));
        EXPECT_EQ(audio.cachedSounds(), 0u);
        EXPECT_TRUE(audio.play(3, writeSineWav(std::string("short-") + c.name + ".wav", 0.1),
                               false, 1.0f))
            << "a short sound still plays";
        // Detached before the assertion, which may leave the test early while the listener still
        // refers to this round's vector.
        tt::setWarningListener({});
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

// The sound just decoded is the one about to play: trimming the cache to make
// room must not free it, even when it alone is over the budget.
TEST_F(SdlAudioTest, TheSoundJustDecodedIsNeverTrimmedAwayBeforeItPlays) {
    MixerAudioBackend audio;
    MixerAudioBackend::Limits small;
    // The limit is 20480 bytes; even the shortest tone below, at 0.5 s, has 22050 bytes of samples
    // in its file.
    small.cacheBytes = 20 << 10;  // smaller than any of the tones below, decoded
    audio.setLimits(small);
    ASSERT_TRUE(audio.play(1, writeSineWav("first.wav", 1.0), true, 1.0f));
    EXPECT_TRUE(audio.isPlaying(1));
    EXPECT_EQ(audio.cachedSounds(), 1u) << "the playing sound is still held";
    // The budget gives way to a playing sound, so the cache may hold more than its limit for a
    // while.
    EXPECT_GT(audio.cachedBytes(), small.cacheBytes);
    // Over the budget, a sound that has stopped makes room; a playing one never does.
    audio.stop(1);
    ASSERT_TRUE(audio.play(2, writeSineWav("second.wav", 1.0), true, 1.0f));
    EXPECT_TRUE(audio.isPlaying(2));
    // The first tone had stopped and was dropped to make room, leaving only the second.
    EXPECT_EQ(audio.cachedSounds(), 1u);
    ASSERT_TRUE(audio.play(3, writeSineWav("third.wav", 0.5), false, 1.0f));
    EXPECT_TRUE(audio.isPlaying(2));
    EXPECT_TRUE(audio.isPlaying(3));
    // Both sounds are playing, so neither can be dropped although the cache is far over its
    // budget.
    EXPECT_EQ(audio.cachedSounds(), 2u);
    EXPECT_TRUE(waitFor(audio, [&] { return !audio.isPlaying(3); })) << "it played to its end";
}

}  // namespace
