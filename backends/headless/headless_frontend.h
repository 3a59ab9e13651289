// The frontend of --headless runs: an offscreen software drawing surface (so
// screenshots show real pixels), a sound device that plays nothing, and a
// clock that only the script moves.
#pragma once

#include <memory>

#include "frontend/frontend.h"
#include "headless/headless_audio.h"
#include "sdl/mixer_audio_backend.h"
#include "sdl/software_render_device.h"

namespace tt_headless {

class HeadlessFrontend : public tt_frontend::Frontend {
public:
    HeadlessFrontend(int widthPixels, int heightPixels);
    bool valid() const { return device_.valid(); }
    const std::string& error() const { return device_.error(); }

    tt::RenderDevice& renderDevice() override { return device_; }
    tt::AudioBackend& audio() override {
        return mixer_ ? static_cast<tt::AudioBackend&>(*mixer_) : audio_;
    }
    // Sounds go to the real mixer instead (decoded and mixed on SDL's audio
    // thread, with whatever driver SDL_AUDIODRIVER names): for checking the
    // decoding and the sound cache, not for listening. Call before the session starts.
    void useMixer() { mixer_ = std::make_unique<tt_sdl::MixerAudioBackend>(); }
    tt_sdl::MixerAudioBackend* mixer() { return mixer_.get(); }
    tt::Ptr<tt::View> createView(const std::string& title) override;
    bool realTime() const override { return false; }
    HeadlessAudio& headlessAudio() { return audio_; }

private:
    int width_, height_;
    tt_sdl::SoftwareRenderDevice device_;
    HeadlessAudio audio_;
    std::unique_ptr<tt_sdl::MixerAudioBackend> mixer_;
};

}  // namespace tt_headless
