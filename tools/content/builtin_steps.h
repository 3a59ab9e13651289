// Steps the tool runs in its own processes instead of one program start per
// file: espeak-ng renders through its library, and three commands (rsvg-convert's
// rasterising, sox's lead-in, lame's encoding) are done in process when the result
// is the same bytes the command would write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

using Argv = std::vector<std::string>;

// 16-bit PCM mono sound.
struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;  // interleaved when channels > 1
};

// Reads a RIFF WAV file; "" or what is wrong with it.
std::string readWav(const std::string& path, Wav* wav);
void writeWav(const std::string& path, const Wav& wav);

// One espeak-ng render: voice, speed (words per minute), pitch (0-99), text.
struct EspeakText {
    std::string voice;
    int speed = 0;
    int pitch = 0;
    std::string text;
    std::string outFile;  // a 16-bit mono WAV at the voice's rate
};

// The batch file's lines: voice, speed, pitch, out file, text (TAB-separated).
std::string espeakBatchText(const std::vector<EspeakText>& texts);
std::vector<EspeakText> parseEspeakBatch(const std::string& text);

// Renders every text of a batch file with the espeak-ng library, each in a
// forked child of one initialised process: a child starts from the state a new
// espeak-ng program has, so a text sounds the same whatever was rendered before
// it (the library keeps state from one text to the next) and exactly as the
// espeak-ng command says it. Returns the number of texts that failed. Once a
// process: the library cannot be started again after it was stopped.
int renderEspeakBatch(const std::string& batchFile);

// Runs a step itself when it is `lame --quiet -m m -b KBPS IN OUT`, or, on a WAV
// already at the asked rate, mono and 16-bit, `sox -R IN -r RATE -c 1 -b 16 OUT pad A B`,
// or, on an SVG of exactly that size, `rsvg-convert -w W -h H -f png -o OUT IN`:
// the same output bytes without a program start. False when the step is not one
// of those (the caller runs the command); *error is set when it is one and failed.
bool runBuiltinStep(const Argv& step, const std::string& dir, std::string* error);

// The MP3 the lame command makes with `--quiet -m m -b KBPS` from 16-bit mono samples.
std::string encodeMp3(const Wav& wav, int kbps, std::string* error);

// Decodes an MP3 file (for checks of the pack): "" or what is wrong with it.
std::string decodeMp3(const std::string& path, Wav* wav);

}  // namespace pack
