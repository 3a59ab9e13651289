/*
 * Forwards each call to the page's audio functions, but only if the constructor could open audio;
 * open_ is set there once, so after a failed opening the calls do nothing.
 */
#include "web/web_audio_backend.h"

#include <algorithm>

#include "web/media.h"

namespace tt_web {

WebAudioBackend::WebAudioBackend() : open_(tt_media_audio_open() != 0) {}

bool WebAudioBackend::play(int id, const std::string& path, bool loop, float volume) {
    if (!open_) return true;  // nothing can sound; the caller need not know
    // Reached only with audio open; otherwise an empty path too has been answered with true.
    if (path.empty()) return false;
    return tt_media_audio_play(id, path.c_str(), loop ? 1 : 0, std::clamp(volume, 0.0f, 1.0f)) != 0;
}

void WebAudioBackend::stop(int id) {
    if (open_) tt_media_audio_stop(id);
}

void WebAudioBackend::stopAll() {
    if (open_) tt_media_audio_stop_all();
}

void WebAudioBackend::pauseAll() {
    if (open_) tt_media_audio_pause_all();
}

void WebAudioBackend::resumeAll() {
    if (open_) tt_media_audio_resume_all();
}

}  // namespace tt_web
