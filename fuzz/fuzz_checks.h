// The properties each fuzz target checks, shared by the libFuzzer entry points
// (fuzz/fuzz_*.cpp) and by the gtest that replays the seed and regression
// corpora in every build. Each check returns "" when the input was handled
// soundly, or what went wrong.
#pragma once

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "player/script.h"
#include "sdl/mixer_audio_backend.h"
#include "sdl/software_render_device.h"
#include "tt/json.h"
#include "tt/services.h"

namespace fuzzcheck {

// The targets, named as the folders of their corpora.
inline const char* const kTargets[] = {"script", "settings", "json_read", "json_write",
                                       "image_font", "sound"};

// --- Script parser -------------------------------------------------------------------
// Refused with "line N: ...", or accepted with commands the runner can run as they are.
inline std::string script(const uint8_t* data, size_t size) {
    // Built from pointer and length, so NUL bytes in the input stay part of the text instead of
    // ending it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<player::Command> commands;
    std::string error;
    if (!player::parseScript(text, commands, error)) {
        // An error shorter than five characters also compares unequal, so an empty message counts
        // as a failure here.
        if (error.compare(0, 5, "line ") != 0) return "refused without a line number: " + error;
        // The vector was empty before the call, so anything in it now was left by the failed
        // parse. A caller that ignored the result would otherwise run half a script.
        if (!commands.empty()) return "refused but left commands behind";
        return {};
    }
    int previousLine = 0;
    for (const player::Command& command : commands) {
        if (command.line <= previousLine) return "command lines out of order";
        previousLine = command.line;
        // This has to come before the range tests below: NaN compares false with both bounds, so
        // those tests alone would let it through.
        for (double number : command.numbers)
            if (!std::isfinite(number)) return "a non-finite number was accepted";
        using K = player::Command::Kind;
        // Each case tests the count before it indexes into numbers, so a command that is short of
        // arguments is reported and not read out of bounds.
        switch (command.kind) {
            case K::Wait:
                if (command.numbers.size() != 1) return "wait without exactly one number";
                // Both ends are allowed: a wait of 0 and one of exactly kLongestWait pass.
                if (command.numbers[0] < 0 || command.numbers[0] > player::kLongestWait)
                    return "wait time out of range accepted";
                break;
            case K::Tap: case K::Down: case K::Move: case K::Up:
                if (command.numbers.size() != 2) return "point command without two numbers";
                break;
            case K::Drag:
                if (command.numbers.size() != 5) return "drag without its five numbers";
                // The fifth number is the time and obeys the same inclusive limits as a wait. The
                // four before it only have to be finite.
                if (command.numbers[4] < 0 || command.numbers[4] > player::kLongestWait)
                    return "drag time out of range accepted";
                break;
            case K::Key:
                if (command.keyCode < 0 || command.keyCode > 100000) return "key code out of range";
                break;
            case K::Screenshot: case K::Dump:
                if (command.path.empty()) return "file command without a file name";
                // The explicit length 2 is needed because the set itself holds a NUL. Without it
                // the set would end at that NUL and only the line end would be looked for.
                if (command.path.find_first_of("\n\0", 0, 2) != std::string::npos)
                    return "file name holds a line end or NUL";
                break;
            case K::Background: case K::Foreground: case K::Quit: break;
        }
    }
    return {};
}

// --- Stored settings reader --------------------------------------------------------------
inline uint32_t fnv1a(const std::string& text) {
    // The loop variable is unsigned, so bytes from 0x80 up are mixed in without sign extension,
    // and the product wraps modulo 2^32. The result has to equal the checksum the settings parser
    // computes. If it did not, the second pass in settings() would end in an ordinary refusal,
    // which counts as a pass, and the line reader would go untested unnoticed.
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Entries are paired by position, so both tables must iterate in the same order. The size test
// comes first because the loop only watches the end of a.
inline bool sameTable(const tt::UserDefault::Table& a, const tt::UserDefault::Table& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second.isBool != j->second.isBool ||
            i->second.number != j->second.number)
            return false;
    return true;
}

// Takes a whole file's text and returns early when it is refused, so the round trip runs only on
// accepted input. A refusal is a sound outcome as long as it has a message and leaves the table
// empty.
inline std::string settingsText(const std::string& text) {
    tt::UserDefault::Table table;
    std::string error;
    if (!tt::UserDefault::parse(text, table, error)) {
        if (error.empty()) return "refused without a message";
        if (!table.empty()) return "refused but left values behind";
        return {};
    }
    for (const auto& entry : table) {
        if (entry.first.empty()) return "accepted an empty key";
        // A boolean shares the number field with plain numbers, so its value has to be checked
        // separately from its flag.
        if (entry.second.isBool && entry.second.number != 0 && entry.second.number != 1)
            return "a boolean that is neither 0 nor 1";
    }
    // What was read is written back and reads as the same values.
    const std::string written = tt::UserDefault::serialise(table);
    tt::UserDefault::Table again;
    if (!tt::UserDefault::parse(written, again, error))
        return "its own file does not read back: " + error;
    if (!sameTable(table, again)) return "values changed through a write and a read";
    return {};
}

inline std::string settings(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    // First pass: the input stands for the entire file, header and checksum included.
    std::string failure = settingsText(raw);
    if (!failure.empty()) return "as a file: " + failure;
    // The same bytes as the body of a file with a right header and checksum, so
    // the line reader is reached and not only the checksum test.
    std::string body = "tumbletot-settings 1\n" + raw;
    // The checksum needs a line of its own, so the body must end in a line end before it is
    // hashed. back() is valid even for empty input because the header is already there.
    if (body.back() != '\n') body += '\n';
    char checksum[32];
    // The hash covers the header and the final line end as well as the input. It is printed as
    // eight hex digits padded with zeros, so the line takes 18 characters plus the terminator and
    // fits the 32-byte buffer.
    std::snprintf(checksum, sizeof checksum, "checksum %08" PRIx32 "\n", fnv1a(body));
    failure = settingsText(body + checksum);
    if (!failure.empty()) return "as a checksummed body: " + failure;
    return {};
}

// --- JSON ----------------------------------------------------------------------------------
inline void writeJson(const tt::JsonValue& value, tt::JsonWriter& out) {
    using T = tt::JsonValue::Type;
    // Arrays and objects recurse, so stack use grows with the nesting depth of the value.
    switch (value.type) {
        case T::Null: out.null(); break;
        case T::Bool: out.value(value.boolean); break;
        case T::Number: out.value(value.number); break;
        case T::String: out.value(value.text); break;
        case T::Array:
            out.beginArray();
            for (const auto& item : value.items) writeJson(item, out);
            out.endArray();
            break;
        case T::Object:
            out.beginObject();
            for (const auto& member : value.members) {
                // The key goes out immediately before its value, in the order the members are
                // stored. sameJson relies on that order when the text is read back.
                out.key(member.first);
                writeJson(member.second, out);
            }
            out.endObject();
            break;
    }
}

inline bool sameJson(const tt::JsonValue& a, const tt::JsonValue& b) {
    using T = tt::JsonValue::Type;
    // Types are settled first, so each case below may compare just the field that belongs to its
    // type.
    if (a.type != b.type) return false;
    switch (a.type) {
        case T::Null: return true;
        case T::Bool: return a.boolean == b.boolean;
        // Exact comparison: a number that loses even its last digit when written counts as
        // changed. NaN would never match itself, while 0 and -0 are equal.
        case T::Number: return a.number == b.number;
        case T::String: return a.text == b.text;
        case T::Array:
            if (a.items.size() != b.items.size()) return false;
            for (size_t i = 0; i < a.items.size(); ++i)
                if (!sameJson(a.items[i], b.items[i])) return false;
            return true;
        case T::Object:
            // Members are compared by position, so {"a":1,"b":2} and {"b":2,"a":1} differ, and
            // repeated keys must survive in the same places.
            if (a.members.size() != b.members.size()) return false;
            for (size_t i = 0; i < a.members.size(); ++i)
                if (a.members[i].first != b.members[i].first ||
                    !sameJson(a.members[i].second, b.members[i].second))
                    return false;
            return true;
    }
    return false;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
inline bool isUtf8(const std::string& s) {
    // The step is left out of the loop header because it varies: 1 for ASCII, otherwise the length
    // n of the sequence.
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t code;
        // The lead byte gives the length and the top bits of the code point. 0x80 to 0xBF can only
        // continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above
        // would pass U+10FFFF, so all of these fall through to the refusal.
        if (c < 0x80) { ++i; continue; }
        else if (c >= 0xC2 && c <= 0xDF) { n = 2; code = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 3; code = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 4; code = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the string is refused before its missing bytes are
        // read.
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to
            // 0x20AC.
            code = (code << 6) | (d & 0x3F);
        }
        // Some bad forms pass the lead byte test and show only in the finished code: E0 80 80
        // gives 0 (overlong), ED A0 80 gives 0xD800 (a surrogate) and F4 90 80 80 gives 0x110000
        // (too large). Two-byte forms need no test, as a lead of 0xC2 or more already yields at
        // least 0x80.
        if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

// Both lists are walked whatever the type, which relies on them being empty for plain values.
// Object keys count as text too.
inline bool allTextIsUtf8(const tt::JsonValue& value) {
    if (value.type == tt::JsonValue::Type::String) return isUtf8(value.text);
    for (const auto& item : value.items)
        if (!allTextIsUtf8(item)) return false;
    for (const auto& member : value.members)
        if (!isUtf8(member.first) || !allTextIsUtf8(member.second)) return false;
    return true;
}

// Reading: refused with a message, or read as a value that the writer writes back
// into text that reads as the same value.
inline std::string jsonRead(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tt::JsonValue value;
    std::string error;
    if (!tt::parseJson(text, value, error)) {
        if (error.empty()) return "refused without a message";
        // A refused parse must leave the result as Null, so a caller cannot mistake a partly built
        // value for a document.
        if (value.type != tt::JsonValue::Type::Null) return "refused but left a value behind";
        return {};
    }
    // Tested before anything is written, so bad bytes are put down to the reader and not to the
    // writer.
    if (!allTextIsUtf8(value)) return "accepted text that is not UTF-8";
    tt::JsonWriter out;
    writeJson(value, out);
    tt::JsonValue again;
    if (!tt::parseJson(out.str(), again, error))
        return "the writer's text does not read back: " + error + " in " + out.str();
    if (!sameJson(value, again)) return "value changed through a write and a read: " + out.str();
    return {};
}

// Writing: the bytes are a program that builds a document through JsonWriter;
// what it writes must read back as the document built, with every text that was
// not UTF-8 still read as UTF-8.
class ByteStream {
public:
    // Keeps the pointer without copying, so the caller's buffer must outlive the stream.
    ByteStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    // Past the end it returns 0 without advancing, so a reader that needs several bytes still
    // finishes when the input runs out.
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::string text() {
        // The length is 0 to 23, so a byte of 30 asks for 6 characters. The text comes out shorter
        // if the input ends first.
        size_t length = byte() % 24;
        std::string out;
        while (length-- && !empty()) out += static_cast<char>(byte());
        return out;
    }
    double number() {
        uint64_t bits = 0;
        // The first byte becomes the highest, so 3F F0 followed by zeros, or by the end of the
        // input, is 1.0. Every bit pattern can occur, including NaN and the infinities.
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Each step is applied twice, to the writer and to a tree under root, and the two must stay in
// step for the final comparison to mean anything. The bytes 02 07 01 open an object, then add a
// boolean whose key wants one character but finds the input ended, which gives [{"":false}].
inline std::string jsonWrite(const uint8_t* data, size_t size) {
    ByteStream in(data, size);
    tt::JsonWriter out;
    tt::JsonValue root;
    root.type = tt::JsonValue::Type::Array;
    out.beginArray();
    // Containers still open, innermost last. Each is the last entry of its parent,
    // and nothing is added to a parent while a child is open, so these stay valid.
    std::vector<tt::JsonValue*> open{&root};
    int steps = 0;
    // The pre-increment allows at most 4095 steps, which bounds the size of the document however
    // long the input is.
    while (!in.empty() && ++steps < 4096) {
        tt::JsonValue* container = open.back();
        // Values 0 to 8, so a byte of 10 acts as 1 and closes a container.
        const uint8_t op = in.byte() % 9;
        if (op == 1) {  // close the innermost container
            // The root array is never closed here, so open.back() always has something to return.
            // The byte is simply used up.
            if (open.size() == 1) continue;
            if (container->type == tt::JsonValue::Type::Object) out.endObject();
            else out.endArray();
            open.pop_back();
            continue;
        }
        tt::JsonValue* slot;
        // The place for the new value is made before its kind is acted on. In an object the key is
        // read right after the operation byte and before the value's own bytes. It goes into the
        // tree unaltered, even if it is not UTF-8.
        if (container->type == tt::JsonValue::Type::Object) {
            std::string key = in.text();
            out.key(key);
            container->members.emplace_back(key, tt::JsonValue());
            slot = &container->members.back().second;
        } else {
            container->items.emplace_back();
            slot = &container->items.back();
        }
        switch (op) {
            case 0: slot->type = tt::JsonValue::Type::Null; out.null(); break;
            case 2:
                // Past 150 open containers a null is added instead, so at most 151 are ever open.
                // This also bounds the recursion of allTextIsUtf8 and sameJson over the tree.
                if (open.size() > 150) { slot->type = tt::JsonValue::Type::Null; out.null(); break; }
                slot->type = tt::JsonValue::Type::Object;
                out.beginObject();
                open.push_back(slot);
                break;
            case 3:
                if (open.size() > 150) { slot->type = tt::JsonValue::Type::Null; out.null(); break; }
                slot->type = tt::JsonValue::Type::Array;
                out.beginArray();
                open.push_back(slot);
                break;
            case 4: slot->type = tt::JsonValue::Type::String; slot->text = in.text();
                    out.value(slot->text); break;
            case 5: {
                const double number = in.number();
                // Non-finite numbers are written as null.
                slot->type = std::isfinite(number) ? tt::JsonValue::Type::Number
                                                   : tt::JsonValue::Type::Null;
                slot->number = std::isfinite(number) ? number : 0;
                // The writer gets the raw number, NaN and infinities included, so its own handling
                // of them is what is tested.
                out.value(number);
                break;
            }
            case 6: {
                uint32_t bits = 0;
                for (int i = 0; i < 4; ++i) bits = (bits << 8) | in.byte();
                int number;
                // The bits are copied, so negative values occur too: four bytes of FF give -1. A
                // double holds any 32-bit integer exactly, so the comparison after reading is
                // fair.
                std::memcpy(&number, &bits, sizeof number);
                slot->type = tt::JsonValue::Type::Number;
                slot->number = number;
                out.value(number);
                break;
            }
            case 7: slot->type = tt::JsonValue::Type::Bool; slot->boolean = in.byte() & 1;
                    out.value(slot->boolean); break;
            // Operation 8 ends up here. The writer is given a string literal and not a
            // std::string. In C++ a pointer converts to bool more readily than to a string, so a
            // writer without a fitting overload would write a boolean, and the tree, which holds a
            // string, would no longer match.
            default: slot->type = tt::JsonValue::Type::String; slot->text = "";
                     out.value(""); break;
        }
    }
    // Closes what the program left open, innermost first and the root last. Testing before the
    // decrement lets the unsigned counter reach 0 and stop there: with three open it visits 2, 1,
    // 0.
    for (size_t depth = open.size(); depth-- > 0;) {
        if (open[depth]->type == tt::JsonValue::Type::Object) out.endObject();
        else out.endArray();
    }
    tt::JsonValue read;
    std::string error;
    if (!tt::parseJson(out.str(), read, error))
        return "the writer's text does not read: " + error + " in " + out.str();
    // This must hold even when the program supplied broken bytes. The exact comparison below is
    // dropped for the whole document if even one text or key in the tree was not UTF-8, since that
    // text cannot come back as it was.
    if (!allTextIsUtf8(read)) return "the writer let bytes through that are not UTF-8";
    // Where every text was UTF-8 the document must come back exactly.
    if (allTextIsUtf8(root) && !sameJson(root, read))
        return "the document changed through a write and a read: " + out.str();
    return {};
}

// --- Image and font loading ------------------------------------------------------------------
// The bytes as a file on disk, decoded as an image and opened as a font by the
// offscreen drawing device; whatever decodes is drawn once.
inline std::string imageFont(const uint8_t* data, size_t size) {
    // Made once per process and reused: mkstemp creates the file and fills in the name, and each
    // later call overwrites the contents.
    static const std::string path = [] {
        char pattern[] = "/tmp/tumbletot-fuzz-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        return std::string(pattern);
    }();
    {
        // The inner scope closes the stream, and so flushes it, before the device opens the file
        // by name.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file) return "cannot write the temporary file " + path;
    }
    // A new device each time: it keeps fonts open by path.
    tt_sdl::SoftwareRenderDevice device(48, 48);
    if (!device.valid()) return "no drawing device: " + device.error();
    auto draw = [&device](const std::shared_ptr<tt::Texture>& texture) -> std::string {
        // No texture means the bytes did not decode, which is a sound outcome for arbitrary input.
        // Only a texture that exists has to have a size and survive drawing.
        if (!texture) return {};
        if (texture->width() <= 0 || texture->height() <= 0) return "a texture without a size";
        const tt::Vertex quad[4] = {{0, 0, 0, 0, tt::Color4B(255, 255, 255, 255)},
                                    {40, 0, 1, 0, tt::Color4B(255, 255, 255, 255)},
                                    {40, 40, 1, 1, tt::Color4B(255, 255, 255, 255)},
                                    {0, 40, 0, 1, tt::Color4B(255, 255, 255, 255)}};
        // Two triangles sharing the diagonal from corner 0 to corner 2 cover the 40 by 40 square,
        // which fits inside the 48 by 48 device.
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        for (int frame = 0; frame < 3; ++frame) {  // the third frame uses the scaled copy
            device.beginFrame(tt::Color4B(0, 0, 0, 255));
            device.drawTriangles(texture.get(), quad, 4, indices, 6);
            device.endFrame();
        }
        return {};
    };
    // The same file is tried as an image and then as a font, so for most inputs at least one of
    // the two is expected to give no texture.
    std::string failure = draw(device.loadImage(path));
    if (!failure.empty()) return "image: " + failure;
    failure = draw(device.renderText(path, 14, "Ab 12", 0));
    if (!failure.empty()) return "text: " + failure;
    // The last argument is 30 here and 0 above, so the text is also laid out across several lines.
    failure = draw(device.renderText(path, 9, "one two three four", 30));
    if (!failure.empty()) return "wrapped text: " + failure;
    // Shaped in a joining script, right to left, with the outline's stroker.
    tt::TextStyle style;
    style.script = "Arab";
    style.direction = tt::TextDirection::RightToLeft;
    style.outline = 2;
    // The string mixes Arabic and Latin letters, so a single line holds runs of both directions.
    failure = draw(device.renderText(path, 12, "\u0623\u062D\u0645\u0631 Ab", 0, style));
    if (!failure.empty()) return "shaped outlined text: " + failure;
    return {};
}

// --- Sound decoding ----------------------------------------------------------------------
// The bytes as a sound file, decoded and played by the mixer (SDL's dummy
// driver), with limits small enough for the fuzzer's memory bound.
inline std::string sound(const uint8_t* data, size_t size) {
    // One backend serves every call in the process, so its cache carries over from one input to
    // the next. The limits are set before the first sound is played: 8 MiB of cache, 4 MiB for a
    // sound and 1 MiB for a file.
    static tt_sdl::MixerAudioBackend* audio = [] {
        auto* backend = new tt_sdl::MixerAudioBackend();  // kept: opening a device is slow
        tt_sdl::MixerAudioBackend::Limits limits;
        limits.cacheBytes = 8u << 20;
        limits.soundBytes = 4u << 20;
        limits.fileBytes = 1u << 20;
        backend->setLimits(limits);
        return backend;
    }();
    if (!audio->isOpen()) return "no sound device, not even the dummy one";
    // A new name each time: the backend remembers files by path.
    static unsigned serial = 0;
    char pattern[64];
    // The process id keeps parallel runs apart and the counter keeps calls apart. The longest
    // possible name stays below the 64 bytes of the buffer.
    std::snprintf(pattern, sizeof pattern, "/tmp/tumbletot-fuzz-sound-%d-%u", static_cast<int>(::getpid()),
                  ++serial);
    const std::string path = pattern;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file) return "cannot write the temporary file " + path;
    }
    const int id = static_cast<int>(serial);
    // The low bit of the input size picks the flag, so both settings get exercised while the same
    // input always repeats the same way.
    const bool played = audio->play(id, path, (size & 1) != 0, 0.5f);
    audio->update();
    // Read after an update but before stopAll, which would end the sound and hide the answer.
    const bool playing = audio->isPlaying(id);
    audio->stopAll();
    audio->update();
    ::unlink(path.c_str());
    // Only this direction is an error. A sound that was accepted may already have finished, so
    // played without playing is fine.
    if (playing && !played) return "refused but playing";
    // One entry above kCacheEntries is tolerated. As the backend is shared, this catches growth
    // over many inputs and not just within one.
    if (audio->cachedSounds() > tt_sdl::MixerAudioBackend::kCacheEntries + 1)
        return "the sound cache grew past its entries";
    return {};
}

// The names must match kTargets exactly. An unknown name is returned as a failure, so a misspelt
// target cannot pass as a clean run.
inline std::string run(const std::string& target, const uint8_t* data, size_t size) {
    if (target == "script") return script(data, size);
    if (target == "settings") return settings(data, size);
    if (target == "json_read") return jsonRead(data, size);
    if (target == "json_write") return jsonWrite(data, size);
    if (target == "image_font") return imageFont(data, size);
    if (target == "sound") return sound(data, size);
    return "unknown fuzz target " + target;
}

// libFuzzer entry points stop at the first property that fails.
inline void report(const std::string& target, const std::string& failure) {
    if (failure.empty()) return;
    std::fprintf(stderr, "fuzz %s: %s\n", target.c_str(), failure.c_str());
    // Aborting turns a failed property into a crash, which is what makes libFuzzer stop and keep
    // the input. The message goes to stderr first, as nothing after this runs.
    std::abort();
}

}  // namespace fuzzcheck
