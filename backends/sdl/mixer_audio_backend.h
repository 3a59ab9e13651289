// tt::AudioBackend on SDL_mixer: WAV and MP3 effects and looping tracks, all on
// mixer channels, addressed by the engine's ids.
//
// Ids are never reused but channels are: a mapping is forgotten as soon as its
// channel finishes (the mixer's finished callback raises a flag, update() acts
// on it), and a channel taken by a new sound drops the old id, so stopping an
// old id can never stop a newer sound.
#pragma once

#include <SDL_mixer.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tt/limits.h"
#include "tt/platform.h"

namespace tt_sdl {

class MixerAudioBackend : public tt::AudioBackend {
public:
    static constexpr int kInitialChannels = 32;
    static constexpr int kMaxChannels = tt::limits::kMixerChannels;

    // Opens the sound device. Without one (a server, CI) it opens SDL's "dummy"
    // driver instead, so sounds still start, run their length and end silently.
    MixerAudioBackend();
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    bool play(int id, const std::string& path, bool loop, float volume) override;
    void stop(int id) override;
    void stopAll() override;
    void pauseAll() override;
    void resumeAll() override;
    void update() override;

    // The platform's silence (a hidden window): the whole device stops where it
    // is, music and sounds alike, and goes on from there; the game's own
    // pause and resume of sounds are untouched by it.
    void suspend(bool suspended);
    // The device is open and not producing sound (suspended).
    bool deviceSilent() const;

    bool isOpen() const { return open_; }
    const std::string& driverName() const { return driver_; }
    bool isPlaying(int id) const;
    int soundsTracked() const { return static_cast<int>(idToChannel_.size()); }
    int channelCount() const { return channels_; }

    // Decoded sounds kept for replay, least recently used dropped first; a sound
    // still playing is never dropped.
    static constexpr size_t kCacheEntries = tt::limits::kSoundCacheEntries;
    static constexpr size_t kCacheBytes = tt::limits::kSoundCacheBytes;
    // One sound decodes to at most this (about three minutes of CD-quality
    // stereo); a longer one is refused with a warning and plays nothing. Files
    // larger than kLargestSoundFile are refused before decoding.
    static constexpr size_t kLargestSoundBytes = tt::limits::kSoundBytes;
    static constexpr size_t kLargestSoundFile = tt::limits::kSoundFileBytes;
    struct Limits {
        size_t cacheEntries = kCacheEntries;
        size_t cacheBytes = kCacheBytes;
        size_t soundBytes = kLargestSoundBytes;
        size_t fileBytes = kLargestSoundFile;
    };
    void setLimits(const Limits& limits) { limits_ = limits; }  // tests use small ones
    size_t cachedSounds() const { return chunks_.size(); }
    // Frees every decoded sound that is not playing (a memory check compares
    // like with like: what plays, not what happened to be kept for replay).
    void dropUnplayed();
    size_t cachedBytes() const;

private:
    struct CachedChunk {
        std::string path;
        Mix_Chunk* chunk;
    };
    Mix_Chunk* chunkFor(const std::string& path);
    // Drops old sounds over the budget; never `keep` or one that is playing.
    void trimCache(const Mix_Chunk* keep);
    bool refuseBeforeDecoding(const std::string& path);
    bool chunkInUse(const Mix_Chunk* chunk) const;
    int freeChannel();
    void forgetChannel(int channel);

    Limits limits_;
    bool open_ = false;
    SDL_AudioDeviceID device_ = 0;  // the mixer's device (0: not known, and then never suspended)
    std::string driver_;
    int channels_ = 0;
    std::map<int, int> idToChannel_;
    std::vector<int> channelToId_;          // -1: none
    std::vector<Mix_Chunk*> channelChunk_;  // what each channel was given last
    std::list<CachedChunk> chunks_;         // most recently used first
    std::set<std::string> broken_;
};

}  // namespace tt_sdl
