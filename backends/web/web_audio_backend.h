// tt::AudioBackend on Web Audio (media.js): the browser decodes each file once
// (MP3 and WAV alike) and plays it on its own buffer source and gain, so ids
// map to sounds directly and nothing is mixed here.
//
// Decoding takes a moment: play() answers from the file's presence and the
// sound starts when decoded (at once when heard before). Pausing keeps each
// sound's place; while the page is hidden the page's audio context is
// suspended, so nothing sounds.
#pragma once

#include "tt/platform.h"

namespace tt_web {

class WebAudioBackend : public tt::AudioBackend {
public:
    WebAudioBackend();
    bool isOpen() const { return open_; }

    bool play(int id, const std::string& path, bool loop, float volume) override;
    void stop(int id) override;
    void stopAll() override;
    void pauseAll() override;
    void resumeAll() override;

private:
    bool open_ = false;
};

}  // namespace tt_web
