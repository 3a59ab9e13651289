/*
 * Carries out content build steps inside the tool: WAV reading and writing, speech through
 * espeak-ng, MP3 encoding and decoding, and drawing SVG files to PNG. runBuiltinStep matches a
 * command line against three exact shapes and passes it to rasterise, encodeMp3 or its own WAV
 * padding; it declines anything else so that the caller can start the real command. Speech takes a
 * separate path: espeakBatchText writes a list of texts, and renderEspeakBatch parses it back and
 * renders each text in a forked child, where the library's callback delivers samples through the
 * global gRendering.
 */
#include "tools/content/builtin_steps.h"

#include <espeak-ng/speak_lib.h>
#include <cairo.h>
#include <lame/lame.h>
#include <librsvg/rsvg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tt/tsv.h"

namespace fs = std::filesystem;

namespace pack {

namespace {

// Binary mode keeps the bytes as stored, which the WAV and MP3 readers need. An unreadable file
// throws; readWav and decodeMp3 turn that into their returned message.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads a little-endian number of up to four bytes, from its highest byte down: 22 56 00 00 (hex)
// gives 0x5622, which is 22050. The cast to unsigned char stops bytes from 0x80 up being
// sign-extended over the higher bits. The caller must make sure that at + bytes lies within the
// string.
std::uint32_t le(const std::string& s, size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The inverse of le, lowest byte first: 22050 in two bytes is appended as 22 56 (hex). Bits above
// the given width are dropped.
void put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A whole number: "22050" is, "22050.5" and "fast" are not.
bool wholeNumber(const std::string& s, int* out) {
    // At most nine digits keep the value within a 32-bit int, so stoi cannot overflow. Signs and
    // spaces are refused too, and *out is left alone on failure.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::stoi(s);
    return true;
}

// Seconds as sox reads them for `pad`: rounded to the nearest sample.
bool padSamples(const std::string& s, int rate, size_t* out) {
    // Adding .5 before the cut to a whole number does the rounding: "0.25" at 22050 is 5512.5
    // samples and becomes 5513. A sign, an exponent or a second point is refused, and
    // runBuiltinStep then leaves the step to sox.
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos || s.find('.') != s.rfind('.'))
        return false;
    *out = static_cast<size_t>(std::stod(s) * rate + .5);
    return true;
}

espeak_ERROR selectVoice(const std::string& name) {
    // As the espeak-ng command does: a voice's name, else a language ("fr-fr+f3").
    espeak_ERROR e = espeak_SetVoiceByName(name.c_str());
    if (e == EE_OK) return e;
    espeak_VOICE wanted;
    // Properties left at zero count as unspecified, so only the language decides the choice.
    std::memset(&wanted, 0, sizeof wanted);
    wanted.languages = name.c_str();
    return espeak_SetVoiceByProperties(&wanted);
}

// Where collect puts the samples. Only the forked child in renderEspeakBatch sets it, so it stays
// null in the parent.
std::vector<std::int16_t>* gRendering = nullptr;

// The library hands over a text's sound in blocks and passes a null pointer at the end. Returning
// 0 tells it to go on.
int collect(short* samples, int count, espeak_EVENT*) {
    if (samples && gRendering) gRendering->insert(gRendering->end(), samples, samples + count);
    return 0;
}

}  // namespace

// Walks the file's chunks until it meets the sound. The format chunk must come before the data
// chunk, otherwise format is still 0 and the sound is refused. *wav is untouched when the file is
// unreadable or has no RIFF header, but may be partly filled after a later error.
std::string readWav(const std::string& path, Wav* wav) {
    std::string bytes;
    try {
        bytes = slurp(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return "not a WAV file";
    *wav = Wav{};
    int format = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = le(bytes, at + 4, 4);
        // The last field read here ends 24 bytes after the chunk's start, so a shorter chunk is
        // passed over.
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size()) {
            format = static_cast<int>(le(bytes, at + 8, 2));
            wav->channels = static_cast<int>(le(bytes, at + 10, 2));
            wav->rate = static_cast<int>(le(bytes, at + 12, 4));
            wav->bits = static_cast<int>(le(bytes, at + 22, 2));
        }
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t begin = at + 8;
            // A streamed WAV may claim more data than it holds: take what is there.
            const size_t end = std::min<size_t>(bytes.size(), begin + size);
            if (format != 1 || wav->bits != 16 || wav->rate <= 0 || wav->channels <= 0)
                return "not 16-bit PCM";
            // Stops before a lone last byte, so a file cut in the middle of a sample loses only
            // that half.
            for (size_t i = begin; i + 1 < end; i += 2)
                wav->samples.push_back(static_cast<std::int16_t>(le(bytes, i, 2)));
            return "";
        }
        // Chunk bodies are padded to an even length and the size does not count the pad byte: a
        // size of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return "no sound data";
}

// Writes a 16-bit PCM file whatever wav.bits says; rate and channels are taken as given.
void writeWav(const std::string& path, const Wav& wav) {
    const std::uint32_t data = static_cast<std::uint32_t>(wav.samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. Two samples give 36 + 4 = 40 in a file of 48 bytes.
    put(out, 36 + data, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, wav.channels, 2);
    put(out, wav.rate, 4);
    put(out, wav.rate * wav.channels * 2, 4);
    put(out, wav.channels * 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, data, 4);
    for (std::int16_t s : wav.samples) put(out, static_cast<std::uint16_t>(s), 2);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::string espeakBatchText(const std::vector<EspeakText>& texts) {
    // Tabs and line ends separate fields and records in the batch, so inside a value they become
    // spaces; otherwise parseEspeakBatch would split the record in the wrong place.
    auto field = [](std::string s) {
        for (char& c : s)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        return s;
    };
    std::string out;
    for (const auto& t : texts)
        out += field(t.voice) + "\t" + std::to_string(t.speed) + "\t" + std::to_string(t.pitch) + "\t" +
               field(t.outFile) + "\t" + field(t.text) + "\n";
    return out;
}

std::vector<EspeakText> parseEspeakBatch(const std::string& text) {
    std::vector<EspeakText> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> f = tt::splitTabs(line, 5);
        EspeakText t;
        // The numbers must be plain digits, and voice and file must not be empty, but an empty
        // text passes. One bad line throws and rejects the whole batch.
        if (f.size() != 5 || !wholeNumber(f[1], &t.speed) || !wholeNumber(f[2], &t.pitch) || f[0].empty() ||
            f[3].empty())
            throw std::runtime_error("espeak-ng batch line " + std::to_string(number) + " is not voice, speed, pitch, file, text");
        t.voice = f[0];
        t.outFile = f[3];
        t.text = f[4];
        out.push_back(t);
    }
    return out;
}

int renderEspeakBatch(const std::string& batchFile) {
    // Parsing comes first, so a malformed batch throws before the library starts or any sound is
    // written.
    const auto texts = parseEspeakBatch(slurp(batchFile));
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate <= 0) {
        std::fprintf(stderr, "espeak-ng: cannot initialise (its data missing?)\n");
        // Without the library nothing can be rendered, so every text counts as failed.
        return static_cast<int>(texts.size());
    }
    espeak_SetSynthCallback(collect);
    int failed = 0;
    for (const auto& t : texts) {
        // Empties the stdio buffers before the fork; the child would otherwise inherit pending
        // output, which could then be written twice.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<std::int16_t> samples;
            gRendering = &samples;
            if (selectVoice(t.voice) != EE_OK) {
                std::fprintf(stderr, "espeak-ng: no voice %s\n", t.voice.c_str());
                // The child leaves through _exit on each path, so it never returns into the
                // parent's loop or runs its exit handlers. The parent only distinguishes zero from
                // the rest.
                _exit(2);
            }
            espeak_SetParameter(espeakRATE, t.speed, 0);
            espeak_SetParameter(espeakPITCH, t.pitch, 0);
            const int flags = espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE;
            // The length passed includes the terminating zero. espeak_Synchronize waits until the
            // sound is complete, so samples is not written out too early.
            if (espeak_Synth(t.text.c_str(), t.text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr) != EE_OK ||
                espeak_Synchronize() != EE_OK) {
                std::fprintf(stderr, "espeak-ng: cannot say \"%s\"\n", t.text.c_str());
                _exit(3);
            }
            try {
                // The sound is written under a temporary name in the same folder and then renamed,
                // so outFile never appears half written.
                const std::string part = t.outFile + ".part";
                writeWav(part, Wav{rate, 1, 16, samples});
                fs::rename(part, t.outFile);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "espeak-ng: %s\n", e.what());
                _exit(4);
            }
            _exit(0);
        }
        int status = 0;
        // A failed fork must be caught before waitpid, since a pid of -1 there means any child.
        // The wait also means that one text is rendered at a time.
        if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "espeak-ng: no sound for \"%s\"\n", t.text.c_str());
            ++failed;
        }
    }
    espeak_Terminate();
    return failed;
}

std::string encodeMp3(const Wav& wav, int kbps, std::string* error) {
    if (wav.channels != 1 || wav.bits != 16) {
        *error = "lame in process takes 16-bit mono only";
        return "";
    }
    lame_global_flags* lame = lame_init();
    if (!lame) {
        *error = "lame_init failed";
        return "";
    }
    // What the lame command sets for `--quiet -m m -b KBPS` on a WAV: the ReplayGain
    // analysis is on by default there, and it fills a field of the Info frame.
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, wav.rate);
    // The length is known up front, as it is for the command reading a file.
    lame_set_num_samples(lame, static_cast<unsigned long>(wav.samples.size()));
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, kbps);
    lame_set_findReplayGain(lame, 1);
    // Keeps lame from adding ID3 tags by itself, so that the output begins with the Info frame
    // replaced at offset 0 below.
    lame_set_write_id3tag_automatic(lame, 0);
    std::string out;
    if (lame_init_params(lame) < 0) {
        *error = "lame rejects these settings";
        lame_close(lame);
        return "";
    }
    constexpr int kChunk = 1152;
    // The size lame's interface gives as the worst case for a call: 1.25 times the samples plus
    // 7200 bytes, here 8640.
    std::vector<unsigned char> buffer(kChunk * 5 / 4 + 7200);
    // 3000 samples go in as 1152, 1152 and 696. A call may return 0 bytes while lame is still
    // holding samples back; the flush after the loop brings out the rest.
    for (size_t at = 0; at < wav.samples.size(); at += kChunk) {
        const int n = static_cast<int>(std::min<size_t>(kChunk, wav.samples.size() - at));
        const int bytes = lame_encode_buffer(lame, wav.samples.data() + at, nullptr, n, buffer.data(),
                                             static_cast<int>(buffer.size()));
        if (bytes < 0) {
            *error = "lame_encode_buffer failed (" + std::to_string(bytes) + ")";
            lame_close(lame);
            return "";
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(bytes));
    }
    const int bytes = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    if (bytes > 0) out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(bytes));
    // The command rewrites the first frame with the finished Info frame.
    const size_t tag = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    if (tag > 0 && tag <= out.size()) out.replace(0, tag, reinterpret_cast<const char*>(buffer.data()), tag);
    lame_close(lame);
    return out;
}

std::string decodeMp3(const std::string& path, Wav* wav) {
    std::string bytes;
    try {
        bytes = slurp(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    hip_t hip = hip_decode_init();
    if (!hip) return "hip_decode_init failed";
    *wav = Wav{0, 0, 16, {}};
    std::vector<short> left(1152 * 4), right(1152 * 4);
    mp3data_struct header{};
    std::string problem;
    // Keeps the left channel's n samples and tells whether there were any; zero or a negative n
    // adds nothing.
    auto take = [&](int n) {
        for (int i = 0; i < n; ++i) wav->samples.push_back(left[i]);
        return n > 0;
    };
    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < bytes.size() && problem.empty(); at += kChunk) {
        auto* data = reinterpret_cast<unsigned char*>(&bytes[at]);
        const size_t n = std::min(kChunk, bytes.size() - at);
        // One frame a call (none for the Info frame): the rest of what was
        // given waits in the decoder.
        const int got = hip_decode1_headers(hip, data, n, left.data(), right.data(), &header);
        if (got < 0) problem = "not an MP3 stream";
        take(got);
        // Calls with no new input fetch the frames still waiting, until one yields no samples.
        // Only then is the next block of the file given.
        while (problem.empty() && take(hip_decode1_headers(hip, data, 0, left.data(), right.data(), &header))) {
        }
    }
    hip_decode_exit(hip);
    if (!problem.empty()) return problem;
    if (!header.header_parsed || wav->samples.empty()) return "no MP3 frames";
    wav->rate = header.samplerate;
    wav->channels = 1;  // the left channel of a stereo file
    return "";
}

namespace {

// rsvg-convert at its defaults (96 dpi, no background) on an SVG whose own size
// is the asked one, so that the command's scale is exactly 1. False: not such an SVG.
bool rasterise(const std::string& svg, int width, int height, const std::string& png, std::string* error) {
    // False means that nothing was drawn and the command should run; true means that the step was
    // handled here, with *error set if drawing or writing failed. An SVG that does not load
    // returns false without a message.
    GError* failure = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(svg.c_str(), &failure);
    if (!handle) {
        if (failure) g_error_free(failure);
        return false;
    }
    // The resolution must be set before the size is asked for, as it decides how physical units
    // convert: one inch becomes 96 pixels.
    rsvg_handle_set_dpi(handle, 96);
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w != width || h != height) {
        g_object_unref(handle);
        return false;
    }
    // A new ARGB32 surface starts fully transparent, which gives the picture no background.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, w, h};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &failure)) {
        *error = std::string("rsvg: ") + (failure ? failure->message : "cannot render");
    } else if (cairo_surface_write_to_png(surface, png.c_str()) != CAIRO_STATUS_SUCCESS) {
        *error = "cannot write " + png;
    }
    if (failure) g_error_free(failure);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return true;
}

}  // namespace

// *error must be empty on entry: after encoding, any text in it is taken as a failure and no file
// is written. False is returned only before an output is touched, so the command can still do the
// whole step.
bool runBuiltinStep(const Argv& step, const std::string& dir, std::string* error) {
    auto in = [&](const std::string& name) { return (fs::path(dir) / name).string(); };
    int width = 0, height = 0;
    // The size test comes first and makes the indexing valid. Here the output name stands before
    // the input name, unlike in the other two commands.
    if (step.size() == 10 && step[0] == "rsvg-convert" && step[1] == "-w" && wholeNumber(step[2], &width) &&
        step[3] == "-h" && wholeNumber(step[4], &height) && step[5] == "-f" && step[6] == "png" && step[7] == "-o")
        return rasterise(in(step[9]), width, height, in(step[8]), error);
    int kbps = 0;
    if (step.size() == 8 && step[0] == "lame" && step[1] == "--quiet" && step[2] == "-m" && step[3] == "m" &&
        step[4] == "-b" && wholeNumber(step[5], &kbps)) {
        Wav wav;
        // Anything else the command would take (stereo, 8-bit, not a WAV) is the command's.
        if (!readWav(in(step[6]), &wav).empty() || wav.channels != 1) return false;
        const std::string mp3 = encodeMp3(wav, kbps, error);
        if (!error->empty()) return true;
        std::ofstream out(in(step[7]), std::ios::binary | std::ios::trunc);
        out << mp3;
        if (!out) *error = "cannot write " + step[7];
        return true;
    }
    int rate = 0;
    if (step.size() == 13 && step[0] == "sox" && step[1] == "-R" && step[3] == "-r" && wholeNumber(step[4], &rate) &&
        step[5] == "-c" && step[6] == "1" && step[7] == "-b" && step[8] == "16" && step[10] == "pad") {
        Wav wav;
        size_t before = 0, after = 0;
        // Only a lead-in and a tail on a file already in the asked format; a
        // change of rate or channels is sox's to do.
        if (!readWav(in(step[2]), &wav).empty() || wav.rate != rate || wav.channels != 1 ||
            !padSamples(step[11], rate, &before) || !padSamples(step[12], rate, &after))
            return false;
        // With pad 0.25 0.5 at 22050, one second of sound grows from 22050 to 5513 + 22050 + 11025
        // = 38588 samples.
        wav.samples.insert(wav.samples.begin(), before, 0);
        wav.samples.insert(wav.samples.end(), after, 0);
        try {
            writeWav(in(step[9]), wav);
        } catch (const std::exception& e) {
            *error = e.what();
        }
        return true;
    }
    return false;
}

}  // namespace pack
