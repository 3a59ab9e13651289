#include "sdl/mixer_audio_backend.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "sdl/size_text.h"
#include "tt/services.h"

namespace tt_sdl {

namespace {

// Raised on the mixer's thread (or inside Mix_HaltChannel) when a channel ends.
std::array<std::atomic<bool>, MixerAudioBackend::kMaxChannels> gChannelFinished{};

void onChannelFinished(int channel) {
    if (channel >= 0 && channel < MixerAudioBackend::kMaxChannels) {
        gChannelFinished[static_cast<size_t>(channel)].store(true);
    }
}

// SDL numbers its open devices from 1 upwards and reuses freed numbers; the
// mixer keeps the number of the one it opens to itself.
constexpr SDL_AudioDeviceID kDevicesLooked = 64;

std::vector<bool> openDevices() {
    std::vector<bool> open(kDevicesLooked + 1, false);
    for (SDL_AudioDeviceID id = 1; id <= kDevicesLooked; ++id) open[id] = SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED;
    return open;
}

bool openDevice(std::string& error, SDL_AudioDeviceID& device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    const std::vector<bool> before = openDevices();
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const std::vector<bool> after = openDevices();
    device = 0;
    for (SDL_AudioDeviceID id = 1; id <= kDevicesLooked && !device; ++id)
        if (after[id] && !before[id]) device = id;
    return true;
}

}  // namespace

MixerAudioBackend::MixerAudioBackend() {
    Mix_Init(MIX_INIT_MP3);
    std::string error;
    open_ = openDevice(error, device_);
    if (!open_) {
        // Override even an SDL_AUDIODRIVER from the environment that named the failing driver.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string dummyError;
        open_ = openDevice(dummyError, device_);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // later devices try the configured driver again
        tt::warnOnce("sdl:audio-device", "no sound device (" + error + "); sounds play silently" +
                                             (open_ ? "" : ", and not even that: " + dummyError));
    }
    if (!open_) return;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "";
    channels_ = Mix_AllocateChannels(kInitialChannels);
    channelToId_.assign(static_cast<size_t>(channels_), -1);
    channelChunk_.assign(static_cast<size_t>(channels_), nullptr);
    for (auto& flag : gChannelFinished) flag.store(false);
    Mix_ChannelFinished(onChannelFinished);
}

MixerAudioBackend::~MixerAudioBackend() {
    if (!open_) return;
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    for (auto& cached : chunks_) Mix_FreeChunk(cached.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudioBackend::chunkInUse(const Mix_Chunk* chunk) const {
    for (int channel = 0; channel < channels_; ++channel) {
        if (channelChunk_[static_cast<size_t>(channel)] == chunk && Mix_Playing(channel)) return true;
    }
    return false;
}

size_t MixerAudioBackend::cachedBytes() const {
    size_t bytes = 0;
    for (const auto& cached : chunks_) bytes += cached.chunk->alen;
    return bytes;
}

void MixerAudioBackend::trimCache(const Mix_Chunk* keep) {
    size_t bytes = cachedBytes();
    // Mix_FreeChunk halts the channels that play a chunk, so a sound still
    // playing (the looping track) stays however old it is, and so does the one
    // about to be played.
    for (auto it = chunks_.end(); it != chunks_.begin() &&
                                  (chunks_.size() > limits_.cacheEntries || bytes > limits_.cacheBytes);) {
        --it;
        if (it->chunk == keep || chunkInUse(it->chunk)) continue;
        bytes -= it->chunk->alen;
        for (auto& given : channelChunk_) {
            if (given == it->chunk) given = nullptr;
        }
        Mix_FreeChunk(it->chunk);
        it = chunks_.erase(it);
    }
}

void MixerAudioBackend::dropUnplayed() {
    const Limits kept = limits_;
    limits_.cacheEntries = 0;
    limits_.cacheBytes = 0;
    trimCache(nullptr);
    limits_ = kept;
}

namespace {

// The WAV decoder allocates what a data chunk's header claims before it reads
// it, so a damaged header of a few bytes can ask for gigabytes. Returns the
// claimed size when it is more than the file holds after the header, else 0.
unsigned long long overclaimedWaveData(const std::string& path, unsigned long long fileSize) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    unsigned char header[12];
    unsigned long long claimed = 0;
    if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        unsigned long long at = 12;
        unsigned char chunk[8];
        for (int i = 0; i < 64 && std::fread(chunk, 1, 8, file) == 8; ++i) {
            at += 8;
            const unsigned long long size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 |
                                            static_cast<unsigned long long>(chunk[7]) << 24;
            if (std::memcmp(chunk, "data", 4) == 0) {
                if (size > fileSize - std::min(at, fileSize)) claimed = size;
                break;
            }
            at += size + (size & 1);
            if (at >= fileSize || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0) break;
        }
    }
    std::fclose(file);
    return claimed;
}

}  // namespace

// Decoding is all in memory: a file too large, or one that would decode to more
// than one sound may take, is refused before it is decoded.
bool MixerAudioBackend::refuseBeforeDecoding(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const auto size = static_cast<unsigned long long>(info.st_size);
    if (size > limits_.fileBytes) {
        broken_.insert(path);
        tt::warnOnce("audio-broken:" + path, "sound file too large to play: " + path + " (" +
                                                 sizeAgainstLimit(static_cast<double>(size),
                                                                  static_cast<double>(limits_.fileBytes)) +
                                                 ")");
        return true;
    }
    if (const unsigned long long claimed = overclaimedWaveData(path, size)) {
        broken_.insert(path);
        tt::warnOnce("audio-broken:" + path, "sound file cannot be played: " + path +
                                                 " (its data chunk claims " + std::to_string(claimed) +
                                                 " bytes of a " + std::to_string(size) + "-byte file)");
        return true;
    }
    // Small files cannot hold a long sound; only larger ones are measured first.
    if (size < (1u << 20) && size < limits_.soundBytes / 8) return false;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) return false;  // the decoder below reports it
    const double seconds = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (seconds <= 0 || !Mix_QuerySpec(&frequency, &format, &channels)) return false;
    const double decoded = seconds * frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    if (decoded <= static_cast<double>(limits_.soundBytes)) return false;
    broken_.insert(path);
    tt::warnOnce("audio-broken:" + path, "sound too long to play: " + path + " (" +
                                             sizeAgainstLimit(decoded, static_cast<double>(limits_.soundBytes)) +
                                             " decoded)");
    return true;
}

Mix_Chunk* MixerAudioBackend::chunkFor(const std::string& path) {
    for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
        if (it->path == path) {
            chunks_.splice(chunks_.begin(), chunks_, it);
            return chunks_.front().chunk;
        }
    }
    if (broken_.count(path) || refuseBeforeDecoding(path)) return nullptr;
    // The file is opened and closed here: the mixer's loader leaks the stream it
    // was handed for some malformed headers ("RIRFFDI\x03") when told to close it.
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 0) : nullptr;
    if (stream) SDL_RWclose(stream);
    if (!chunk) {
        broken_.insert(path);
        // Same key as the engine's own report, so the file is named once, with the reason.
        tt::warnOnce("audio-broken:" + path,
                     "sound file cannot be played: " + path + " (" + Mix_GetError() + ")");
        return nullptr;
    }
    if (chunk->alen > limits_.soundBytes) {
        const double decoded = chunk->alen;
        Mix_FreeChunk(chunk);
        broken_.insert(path);
        tt::warnOnce("audio-broken:" + path, "sound too long to play: " + path + " (" +
                                                 sizeAgainstLimit(decoded, static_cast<double>(limits_.soundBytes)) +
                                                 " decoded)");
        return nullptr;
    }
    chunks_.push_front({path, chunk});
    trimCache(chunk);
    return chunk;
}

int MixerAudioBackend::freeChannel() {
    for (int channel = 0; channel < channels_; ++channel) {
        if (!Mix_Playing(channel)) return channel;
    }
    if (channels_ >= kMaxChannels) return -1;
    channels_ = Mix_AllocateChannels(std::min(channels_ * 2, static_cast<int>(kMaxChannels)));
    channelToId_.resize(static_cast<size_t>(channels_), -1);
    channelChunk_.resize(static_cast<size_t>(channels_), nullptr);
    for (int channel = 0; channel < channels_; ++channel) {
        if (!Mix_Playing(channel)) return channel;
    }
    return -1;
}

void MixerAudioBackend::forgetChannel(int channel) {
    int& id = channelToId_[static_cast<size_t>(channel)];
    if (id != -1) {
        auto it = idToChannel_.find(id);
        if (it != idToChannel_.end() && it->second == channel) idToChannel_.erase(it);
        id = -1;
    }
}

bool MixerAudioBackend::play(int id, const std::string& path, bool loop, float volume) {
    if (!open_) return true;  // nothing can sound; the caller need not know
    if (path.empty()) return false;
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return false;
    stop(id);  // an id names one sound
    const int channel = freeChannel();
    if (channel < 0) {
        tt::warnOnce("sdl:audio-channels", "every mixer channel is busy; a sound was dropped");
        return true;
    }
    forgetChannel(channel);
    gChannelFinished[static_cast<size_t>(channel)].store(false);
    const float clamped = std::clamp(volume, 0.0f, 1.0f);
    Mix_Volume(channel, static_cast<int>(clamped * MIX_MAX_VOLUME + 0.5f));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        tt::warnOnce("sdl:audio-play:" + path, "cannot start " + path + ": " + Mix_GetError());
        return true;
    }
    idToChannel_[id] = channel;
    channelToId_[static_cast<size_t>(channel)] = id;
    channelChunk_[static_cast<size_t>(channel)] = chunk;
    return true;
}

void MixerAudioBackend::stop(int id) {
    auto it = idToChannel_.find(id);
    if (it == idToChannel_.end()) return;
    const int channel = it->second;
    idToChannel_.erase(it);
    if (channelToId_[static_cast<size_t>(channel)] == id) {
        channelToId_[static_cast<size_t>(channel)] = -1;
        Mix_HaltChannel(channel);
    }
}

void MixerAudioBackend::stopAll() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    idToChannel_.clear();
    std::fill(channelToId_.begin(), channelToId_.end(), -1);
}

void MixerAudioBackend::pauseAll() {
    if (open_) Mix_Pause(-1);
}

void MixerAudioBackend::resumeAll() {
    if (open_) Mix_Resume(-1);
}

void MixerAudioBackend::suspend(bool suspended) {
    if (open_ && device_) SDL_PauseAudioDevice(device_, suspended ? 1 : 0);
}

bool MixerAudioBackend::deviceSilent() const {
    return open_ && device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PAUSED;
}

void MixerAudioBackend::update() {
    for (int channel = 0; channel < channels_; ++channel) {
        if (gChannelFinished[static_cast<size_t>(channel)].exchange(false) && !Mix_Playing(channel)) {
            forgetChannel(channel);
        }
    }
}

bool MixerAudioBackend::isPlaying(int id) const {
    auto it = idToChannel_.find(id);
    return it != idToChannel_.end() && Mix_Playing(it->second);
}

}  // namespace tt_sdl
