/*
 * Checks the files of a built content pack and reports what is missing or broken. For the English
 * pack, checkPack finds each required file through the game's folder order; for a language overlay
 * it looks in the one exact folder. The files found go through decodeProblem, which tests the raw
 * bytes with the format's structural check before it lets the SDL libraries decode them. Overlays
 * are also tested for a name for each colour, glyphs to draw the names, and matching text
 * settings. Failures are collected in the CheckReport rather than stopping the run, and printCheck
 * turns that report into text.
 */
#include "tools/content/pack_check.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>

#include "catalogue/theme_catalogue.h"
#include "catalogue/content_manifest.h"
#include "tools/content/content_data.h"
#include "tools/content/pack_plan.h"
#include "tools/content/svg_art.h"
#include "services/language.h"
#include "tt/log.h"

namespace fs = std::filesystem;

namespace pack {

namespace {

// Reads four bytes, highest first, so 00 00 01 02 gives 258. The uint8 casts stop a char above
// 0x7F from sign-extending over the other bytes. There is no bounds check: the caller must know
// that at + 3 lies inside b.
std::uint32_t be32(const std::string& b, size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// The CRC that PNG stores with its chunks, computed a byte at a time from a 256-entry table that
// the first call fills. The start value and the final XOR are part of the definition; without
// both, no stored CRC would match.
std::uint32_t crc32(const char* data, size_t length) {
    static std::uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) c = table[(c ^ std::uint8_t(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Length of the MPEG audio frame whose header starts at `at`, 0 when it is no frame header.
size_t mp3FrameLength(const std::string& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    const std::uint8_t h1 = b[at + 1], h2 = b[at + 2];
    // A header begins with eleven set bits: the whole first byte and the top three of the second.
    if (std::uint8_t(b[at]) != 0xFF || (h1 & 0xE0) != 0xE0) return 0;
    const int version = (h1 >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (h1 >> 1) & 3;    // 1: layer III
    const int bitrateIndex = h2 >> 4, rateIndex = (h2 >> 2) & 3, padding = (h2 >> 1) & 1;
    // Reserved versions and rates and unusable bitrate indexes stop here, which also keeps the
    // indexes below inside the tables: 1 to 14 for bitrates, 0 to 2 for rates.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static const int v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int v2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    const int bitrate = (version == 3 ? v1 : v2)[bitrateIndex] * 1000;
    int rate = rates[rateIndex];
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    const int coefficient = version == 3 ? 144 : 72;
    // Integer division drops the fraction, as the format expects. MPEG-2 at 64 kbit/s and 22050 Hz
    // gives 72 * 64000 / 22050 = 208 bytes, or 209 with the padding bit set.
    return static_cast<size_t>(coefficient * bitrate / rate + padding);
}

// ext includes the dot, and case counts: ".JPG" does not match ".jpg".
bool hasExtension(const std::string& file, const char* ext) {
    return fs::path(file).extension() == ext;
}

// Finds a bare file name the way the game does: the resource folders in order, then the root.
std::string locate(const fs::path& root, const std::string& file) {
    for (const auto& folder : catalogue::resourceFolders()) {
        const fs::path p = root / folder / file;
        if (fs::is_regular_file(p)) return p.string();
    }
    const fs::path p = root / file;
    return fs::is_regular_file(p) ? p.string() : std::string();
}

// Holds the SDL libraries open for as long as it lives; files can be decoded, and fonts opened,
// only during that time.
struct Decoders {
    bool audio = false;
    Decoders() {
        // Must come before SDL_Init, which reads the variable. The dummy driver lets the check run
        // on a machine without a sound card, while a driver the caller has set is kept.
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_AUDIO);
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        TTF_Init();
        Mix_Init(MIX_INIT_MP3);
        // When no device opens, audio stays false and sounds are judged by their structure alone,
        // because Mix_LoadWAV needs an open device to convert to.
        audio = Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024) == 0;
    }
    ~Decoders() {
        if (audio) Mix_CloseAudio();
        Mix_Quit();
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

// Returns "" for a good file, else the reason. The structural checks run first because a decoder
// may accept a file that has been cut short.
std::string decodeProblem(const std::string& path, content::Kind kind, Decoders& decoders) {
    std::string bytes;
    try {
        bytes = readFile(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    if (bytes.empty()) return "empty file";
    switch (kind) {
        case content::Kind::Image: {
            // Only ".jpg" is taken as JPEG; a picture with another extension has to be a PNG.
            std::string problem = hasExtension(path, ".jpg") ? jpegProblem(bytes) : pngProblem(bytes);
            if (!problem.empty()) return problem;
            SDL_Surface* s = IMG_Load(path.c_str());
            if (!s) return std::string("does not decode: ") + IMG_GetError();
            // The size is read before the surface is freed.
            const bool empty = s->w <= 0 || s->h <= 0;
            SDL_FreeSurface(s);
            return empty ? "picture has no pixels" : "";
        }
        case content::Kind::Sound: {
            std::string problem = mp3Problem(bytes);
            if (!problem.empty()) return problem;
            if (!decoders.audio) return "";
            Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
            if (!chunk) return std::string("does not decode: ") + Mix_GetError();
            const bool silent = chunk->alen == 0;
            Mix_FreeChunk(chunk);
            return silent ? "decodes to no sound" : "";
        }
        case content::Kind::Font: {
            std::string problem = fontProblem(bytes);
            if (!problem.empty()) return problem;
            TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
            if (!font) return std::string("does not open as a font: ") + TTF_GetError();
            // A language's own font needs the Latin A too; the planner keeps printable ASCII when
            // it cuts such a font down.
            const bool glyph = TTF_GlyphIsProvided(font, 'A');
            TTF_CloseFont(font);
            return glyph ? "" : "font has no letter A";
        }
    }
    return "";
}

}  // namespace

// Walks the chunks from the signature to IEND, checking each CRC. Bytes after IEND are not looked
// at.
std::string pngProblem(const std::string& b) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    if (b.compare(0, 8, signature) != 0) return "not a PNG (bad signature)";
    size_t at = 8;
    bool header = false, data = false;
    // Twelve bytes is the smallest chunk: length, type and CRC, four each, with no data.
    while (at + 12 <= b.size()) {
        const std::uint32_t length = be32(b, at);
        const std::string type = b.substr(at + 4, 4);
        // Comparing length by itself first keeps the sum from wrapping where size_t has 32 bits.
        if (length > b.size() || at + 12 + length > b.size()) return "PNG truncated inside chunk " + type;
        const std::uint32_t stored = be32(b, at + 8 + length);
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the length + 4.
        if (crc32(b.data() + at + 4, length + 4) != stored) return "PNG chunk " + type + " is corrupt (CRC)";
        if (type == "IHDR") header = true;
        if (type == "IDAT") data = true;
        if (type == "IEND") return header && data ? "" : "PNG without header or image data";
        // An IHDR at 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return "PNG truncated (no end chunk)";
}

// Looks only at the two ends: FF D8 first and FF D9 as the very last bytes, so extra bytes after
// the end marker fail as well.
std::string jpegProblem(const std::string& b) {
    if (b.size() < 4 || std::uint8_t(b[0]) != 0xFF || std::uint8_t(b[1]) != 0xD8) return "not a JPEG (no start marker)";
    if (std::uint8_t(b[b.size() - 2]) != 0xFF || std::uint8_t(b[b.size() - 1]) != 0xD9)
        return "JPEG truncated (no end marker)";
    return "";
}

// Steps from frame to frame by computed length, so a damaged header or a cut shows up as a place
// where no whole frame follows.
std::string mp3Problem(const std::string& b) {
    size_t at = 0;
    if (b.size() >= 10 && b.compare(0, 3, "ID3") == 0) {
        // The ID3v2 size has seven bits to a byte and leaves out the tag's own ten: 00 00 02 01 is
        // 2 * 128 + 1 = 257, so the frames start at 267. A size past the end of the file leaves no
        // frames to count and fails below.
        const size_t tag = (size_t(b[6] & 0x7F) << 21) | (size_t(b[7] & 0x7F) << 14) | (size_t(b[8] & 0x7F) << 7) |
                           size_t(b[9] & 0x7F);
        at = 10 + tag;
    }
    const size_t first = at;
    size_t frames = 0;
    // One to three leftover bytes cannot hold a header and are let through.
    while (at + 4 <= b.size()) {
        const size_t length = mp3FrameLength(b, at);
        if (length == 0) {
            // A trailing ID3v1 tag is fine; anything else is damage.
            if (b.size() - at == 128 && b.compare(at, 3, "TAG") == 0) break;
            return frames == 0 ? "not an MP3 (no frame header)" : "MP3 damaged after frame " + std::to_string(frames);
        }
        if (at + length > b.size()) return "MP3 truncated (last frame incomplete)";
        // The encoder's Info/Xing frame records the stream's length.
        if (frames == 0) {
            for (const char* tagName : {"Info", "Xing"}) {
                const size_t tagAt = b.find(tagName, at);
                // The tag follows the 4-byte header and at most 32 bytes of side information, so a
                // match 40 bytes or more on is chance audio data or another frame.
                if (tagAt != std::string::npos && tagAt < at + 40 && tagAt + 16 <= b.size()) {
                    const std::uint32_t flags = be32(b, tagAt + 4);
                    size_t field = tagAt + 8;
                    // Optional fields are stored only when their flag is set, so the byte count
                    // moves four bytes along when a frame count precedes it.
                    if (flags & 1) field += 4;  // frame count
                    if ((flags & 2) && field + 4 <= b.size()) {
                        const std::uint32_t bytes = be32(b, field);
                        // The byte count runs from the first frame, not from the start of the
                        // file, so an ID3 tag in front must not be counted.
                        if (first + bytes > b.size()) return "MP3 truncated (shorter than its header says)";
                    }
                }
            }
        }
        at += length;
        ++frames;
    }
    // A single frame is not enough, since it may be the Info/Xing frame, which carries no sound.
    if (frames < 2) return "MP3 holds no audio frames";
    if (at < b.size() && !(b.size() - at == 128 && b.compare(at, 3, "TAG") == 0) && b.size() - at >= 4)
        return "MP3 has trailing damage";
    return "";
}

// Checks that the table directory and the tables it points to fit in the file. Table checksums are
// not compared.
std::string fontProblem(const std::string& b) {
    if (b.size() < 12) return "font truncated";
    const std::uint32_t version = be32(b, 0);
    if (version != 0x00010000 && b.compare(0, 4, "OTTO") != 0 && b.compare(0, 4, "true") != 0)
        return "not a TrueType/OpenType font";
    // Table count: ten tables need 12 + 10 * 16 = 172 bytes for the header and directory.
    const size_t tables = (size_t(std::uint8_t(b[4])) << 8) | std::uint8_t(b[5]);
    if (12 + tables * 16 > b.size()) return "font truncated (table directory)";
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = 12 + i * 16;
        const std::uint32_t offset = be32(b, entry + 8), length = be32(b, entry + 12);
        // Widening offset before the addition keeps a 64-bit size_t sum from wrapping at 32 bits.
        if (size_t(offset) + length > b.size()) return "font truncated (table " + b.substr(entry, 4) + ")";
    }
    return "";
}

// Goes through the English pack first, then the overlays in name order. A pack without a lang
// folder is complete in English alone and reports 0 languages.
CheckReport checkPack(const std::string& dir) {
    CheckReport report;
    Decoders decoders;
    const fs::path root(dir);
    for (const auto& f : content::requiredContent()) {
        ++report.checked;
        const std::string path = locate(root, f.file);
        if (path.empty()) {
            report.missing.emplace_back(f.file, f.folder);
            continue;
        }
        const std::string problem = decodeProblem(path, f.kind, decoders);
        if (!problem.empty()) report.broken.push_back(fs::relative(path, root).string() + ": " + problem);
    }
    // Each language's overlay: its own copy of every file with words or speech,
    // in the folder the English one has, and the colour labels' names.
    std::error_code ec;
    if (!fs::is_directory(root / "lang", ec)) return report;
    std::vector<fs::path> overlays;
    for (const auto& entry : fs::directory_iterator(root / "lang"))
        if (entry.is_directory()) overlays.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(overlays.begin(), overlays.end());
    const auto& colours = catalogue::theme(3);
    for (const auto& overlay : overlays) {
        const std::string folder = fs::relative(overlay, root).string();
        ++report.languages;
        for (const auto& f : content::requiredContent()) {
            // No search through the folders here: an overlay file in another folder counts as
            // missing.
            const fs::path path = overlay / f.folder / f.file;
            const bool present = fs::is_regular_file(path);
            // A language may bring the label font its script needs; then it must open.
            if (!carriesWords(f) && !(f.kind == content::Kind::Font && present)) continue;
            ++report.checked;
            if (!present) {
                report.missing.emplace_back(f.file, folder + "/" + f.folder);
                continue;
            }
            const std::string problem = decodeProblem(path.string(), f.kind, decoders);
            if (!problem.empty()) report.broken.push_back(fs::relative(path, root).string() + ": " + problem);
        }
        ++report.checked;
        const fs::path names = overlay / kDisplayNamesFile;
        // Without the names there is nothing to compare the text settings with, so the rest of
        // this overlay is skipped.
        if (!fs::is_regular_file(names)) {
            report.missing.emplace_back(kDisplayNamesFile, folder);
            continue;
        }
        std::set<std::string> named;
        // The names are drawn in the label font the game finds: the overlay's, else the pack's.
        fs::path labelFont = overlay / "fonts" / catalogue::kFont;
        if (!fs::is_regular_file(labelFont)) labelFont = root / "fonts" / catalogue::kFont;
        // A font that does not open turns off only the glyph test; the names are still collected.
        TTF_Font* font = TTF_OpenFont(labelFont.c_str(), 24);
        for (const auto& row : readTsv(names.string())) {
            // A row that is malformed or has an empty name is not recorded, so its colour is
            // reported below as having no name.
            if (row.size() != 2 || row[1].empty()) continue;
            named.insert(row[0]);
            for (size_t i = 0, n = 0; font && i < row[1].size(); i += n) {
                n = utf8Length(row[1], i);
                std::uint32_t c = static_cast<unsigned char>(row[1][i]);
                if (n > 1) {
                    // Decodes UTF-8 by hand: the mask drops the length bits of the lead byte, and
                    // each following byte adds six bits. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
                    c &= 0x7Fu >> n;
                    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(row[1][i + k]) & 0x3Fu);
                }
                // Spaces and control characters need no glyph. The 32-bit call is used because
                // characters above 0xFFFF do not fit the plain one.
                if (c > 0x20 && !TTF_GlyphIsProvided32(font, c)) {
                    report.broken.push_back(folder + "/" + kDisplayNamesFile + ": the label font " +
                                            fs::relative(labelFont, root).string() + " cannot draw \"" + row[1] + "\"");
                    // One report per name is enough, however many of its characters are lacking.
                    break;
                }
            }
        }
        if (font) TTF_CloseFont(font);
        for (const auto& name : colours.names)
            if (!named.count(name))
                report.broken.push_back(folder + "/" + kDisplayNamesFile + ": no name for the colour " + name);
        // The labels are shaped in the overlay's script: the names' own, else they come out unformed.
        ++report.checked;
        const fs::path settings = overlay / language::kTextSettingsFile;
        if (!fs::is_regular_file(settings)) {
            report.missing.emplace_back(language::kTextSettingsFile, folder);
            continue;
        }
        // A missing key reads as an empty string, so a file without a script or direction row
        // fails the tests below; a repeated key keeps its last value.
        std::map<std::string, std::string> text;
        for (const auto& row : readTsv(settings.string()))
            if (row.size() == 2) text[row[0]] = row[1];
        // scriptOfText goes by the first character with a script of its own, and the planner uses
        // it too when a language names no script.
        std::string shown;
        for (const auto& row : readTsv(names.string()))
            if (row.size() == 2) shown += row[1];
        const std::string where = folder + "/" + language::kTextSettingsFile + ": ";
        if (text["script"] != scriptOfText(shown))
            report.broken.push_back(where + "script " + tt::quoteForMessage(text["script"]) + " is not the colour names' " +
                                    scriptOfText(shown));
        // Case counts here, and the direction is not compared with the script.
        if (text["direction"] != "ltr" && text["direction"] != "rtl")
            report.broken.push_back(where + "direction must be ltr or rtl, not " + tt::quoteForMessage(text["direction"]));
        // The week's first day orders the days theme.
        if (weekdayIndex(text["firstday"]) < 0)
            report.broken.push_back(where + "firstday must be sun .. sat, not " + tt::quoteForMessage(text["firstday"]));
    }
    return report;
}

// Writes a line for each problem and then one summary line.
void printCheck(const CheckReport& report, std::ostream& out) {
    for (const auto& [file, folder] : report.missing) out << "missing: " << file << " (belongs in " << folder << ")\n";
    for (const auto& b : report.broken) out << "broken: " << b << "\n";
    const std::string languages =
        report.languages ? " (English and " + std::to_string(report.languages) + " languages)" : "";
    // The broken count is of reports, not files: a names file lacking two colours adds two.
    if (report.ok())
        out << "nothing missing: all " << report.checked << " files the game asks for" << languages
            << " are present and decode\n";
    else
        out << report.missing.size() << " missing, " << report.broken.size() << " broken, of " << report.checked
            << " files the game asks for\n";
}

}  // namespace pack
