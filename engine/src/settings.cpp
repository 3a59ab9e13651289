// Stored settings: a small text file of typed keys in the data folder.
#include "tt/settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <atomic>

#include "tt/file_io.h"
#include "tt/log.h"
#include "tt/trace.h"
#include "engine_internal.h"

namespace tt {

// --- UserDefault -------------------------------------------------------------------------
//
// File format (text, one entry a line, keys percent-escaped):
//   tumbletot-settings 1
//   int KEY_AD_COUNT 4
//   bool effect_sound_key false
//   checksum 0123abcd            <- FNV-1a of every byte before this line
// A missing checksum line is how a truncated file is recognised.

namespace {

// parse() compares the whole first line with this text, so changing it turns every file already
// stored into "not a settings file" and the game starts from defaults.
constexpr const char* kSettingsHeader = "tumbletot-settings 1";
constexpr const char* kSettingsFile = "settings.txt";

// Works on unsigned bytes: a plain char above 0x7f could be sign-extended and flip the upper bits
// of the hash. The multiplication wraps at 32 bits by design.
uint32_t fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Leaves no space, line end or other control byte in the key, because parse() splits the file at
// '\n' and each entry at its spaces. '%' is escaped too, so that unescapeKey() can reverse the
// result: "my key" becomes "my%20key", and "50%" becomes "50%25".
std::string escapeKey(const std::string& key) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : key) {
        if (c <= 0x20 || c == '%' || c >= 0x7f) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses escapeKey() and also accepts lower-case hex digits. Fails on a '%' without two hex
// digits after it and on a key that comes out empty, since the setters never store one.
bool unescapeKey(const std::string& text, std::string& key) {
    key.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            key += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%20" the '%' is at 1 and 3 is still below the
        // size 4, while "%2" stops here.
        if (i + 2 >= text.size()) return false;
        int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        key += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !key.empty();
}

// Accepts an optional '-' and decimal digits only, and leaves value untouched on failure. Eleven
// characters are enough for "-2147483648" and keep strtoll far from its own overflow; a text like
// "2147483648" passes the digit check and is refused by the range check.
bool parseInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 11) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (number < INT_MIN || number > INT_MAX) return false;
    value = static_cast<int>(number);
    return true;
}

// Makes the missing folders of `folder`; with a `base`, only those below it.
bool makeFolders(const std::string& folder, const std::string& base) {
    if (folder.empty()) return true;
    std::string partial;
    size_t start = 0;
    // With a base, folders are made only when the base exists and folder starts with it plus '/'.
    // Otherwise nothing is created and the answer is just whether folder is already there. For
    // base "/data" and folder "/data/game/save", start is 6, so the first mkdir is for
    // "/data/game" and the second for the full path.
    if (!base.empty()) {
        std::string prefix = base.back() == '/' ? base : base + "/";
        if (folder.compare(0, prefix.size(), prefix) != 0 || !isFolder(base)) return isFolder(folder);
        start = prefix.size();
    }
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos) slash = folder.size();
        partial = folder.substr(0, slash);
        // The part before the leading '/' of an absolute path is empty and is skipped.
        if (!partial.empty()) {
            // EEXIST also covers a plain file of that name, which is why the last line asks
            // isFolder() instead of trusting the loop.
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        start = slash + 1;
    }
    return isFolder(folder);
}

}  // namespace

UserDefault& UserDefault::instance() {
    static UserDefault defaults;
    return defaults;
}

// An empty path stands for "no data folder set"; save() tests the folder itself for the same
// state.
std::string UserDefault::filePath() const {
    if (folder_.empty()) return {};
    return detail::joinPath(folder_, kSettingsFile);
}

namespace {

// A writer killed between creating its temporary file and renaming it leaves the
// file behind. Those of processes that are gone are removed; a live copy of the
// game may be writing its own.
void removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = std::string(".") + kSettingsFile + ".";
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The name must be longer than prefix and suffix together, so something stands between
        // them, as in ".settings.txt.4711.tmp", which yields process 4711.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Text that is not a number gives 0. Zero and negative values must not reach kill(), where
        // they address process groups instead of one process.
        if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH means it
        // is gone; EPERM means it runs under another user, so its file stays.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink(detail::joinPath(folder, name).c_str());
    }
    ::closedir(dir);
}

}  // namespace

// Replaces whatever was held in memory by what the folder's file contains, so values set before
// this call are dropped. The table is emptied first, which makes each early return leave the
// defaults in force. No folder is created here; that waits for the first save().
void UserDefault::setDataFolder(const std::string& folder, const std::string& base) {
    folder_ = folder;
    base_ = base;
    values_.clear();
    if (folder_.empty()) return;
    removeStaleTemporaries(folder_);
    std::string path = filePath();
    std::string text, error;
    if (!readSmallRegularFile(path, kLargestSettingsFile, text, error)) {
        // An ordinary first run is told from a real read error by comparing error texts, so this
        // branch depends on readSmallRegularFile() reporting a missing file in strerror's words.
        if (error == std::strerror(ENOENT))
            warnOnce("settings-missing:" + path,
                     "no stored settings at " + path + "; starting from defaults");
        else
            warnOnce("settings-unreadable:" + path, "stored settings at " + path +
                                                        " cannot be read (" + error +
                                                        "); starting from defaults");
        return;
    }
    Table table;
    if (!parse(text, table, error)) {
        warnOnce("settings-corrupt:" + path,
                 "stored settings at " + path + " are unreadable (" + error +
                     "); starting from defaults");
        return;
    }
    values_ = std::move(table);
}

// Returns the default for an unknown key and also for one stored as a switch. The stored entry is
// left alone in both cases.
int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (it->second.isBool) {
        warnOnce("settings-type:" + key,
                 "stored setting " + key + " is a switch, not a number; using the default");
        return defaultValue;
    }
    return it->second.number;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (!it->second.isBool) {
        warnOnce("settings-type:" + key,
                 "stored setting " + key + " is a number, not a switch; using the default");
        return defaultValue;
    }
    return it->second.number != 0;
}

// Overwrites an existing entry even if it was a switch. The change is traced before it is saved,
// so the event appears even when the file cannot be written. Each call rewrites the whole file,
// also when the value is the same as before.
void UserDefault::setIntegerForKey(const std::string& key, int value) {
    if (key.empty()) return;
    values_[key] = Value{false, value};
    Trace::instance().storeInt(key, value);
    save();
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    if (key.empty()) return;
    values_[key] = Value{true, value ? 1 : 0};
    Trace::instance().storeBool(key, value);
    save();
}

// Touches memory only; the file stays on disk. With no folder set, save() returns at once, so
// later changes live in memory until setDataFolder() is called again.
void UserDefault::reset() {
    folder_.clear();
    base_.clear();
    values_.clear();
}

// A failure only warns: the values stay in memory, and the next change tries to write the complete
// table again. writes_ counts successful writes alone.
void UserDefault::save() {
    if (folder_.empty()) return;
    std::string error;
    if (!makeFolders(folder_, base_)) {
        warnOnce("settings-folder:" + folder_,
                 "cannot create the data folder " + folder_ +
                     (base_.empty() || isFolder(base_) ? "" : " (" + base_ + " does not exist)"));
        return;
    }
    if (!writeFileAtomically(filePath(), serialise(values_), error))
        warnOnce("settings-write:" + filePath(), "stored settings not saved: " + error);
    else
        ++writes_;
}

std::string UserDefault::serialise(const Table& table) {
    std::string body = std::string(kSettingsHeader) + "\n";
    for (const auto& entry : table) {
        // An empty key would give a line that parse() rejects as a bad key, and one bad line makes
        // the whole file unreadable.
        if (entry.first.empty()) continue;
        if (entry.second.isBool)
            body += "bool " + escapeKey(entry.first) + (entry.second.number ? " true\n" : " false\n");
        else
            body += "int " + escapeKey(entry.first) + " " + std::to_string(entry.second.number) + "\n";
    }
    char checksum[32];
    // The hash covers the header and every entry line. parse() compares the digits as text, so the
    // zero padding and the lower case are part of the format.
    std::snprintf(checksum, sizeof checksum, "checksum %08" PRIx32 "\n", fnv1a(body));
    return body + checksum;
}

// Checks the file from the outside in: size, header, final line end, checksum, then the entries.
// On failure table is left empty and error says why; there is no partial result.
bool UserDefault::parse(const std::string& text, Table& table, std::string& error) {
    table.clear();
    if (text.empty()) {
        error = "empty file";
        return false;
    }
    if (text.size() > kLargestSettingsFile) {
        error = "larger than " + std::to_string(kLargestSettingsFile) + " bytes";
        return false;
    }
    // The first line is checked before anything else is looked at.
    const std::string header = std::string(kSettingsHeader) + "\n";
    if (text.compare(0, header.size(), header) != 0) {
        bool cutHeader = text.size() < header.size() && header.compare(0, text.size(), text) == 0;
        error = cutHeader ? "truncated (in the first line)" : "line 1: not a settings file";
        return false;
    }
    // Every line, the last included, ends with '\n'.
    if (text.back() != '\n') {
        error = "truncated (no final line end)";
        return false;
    }
    // Searching from size - 2 steps over the final '\n' and finds the one before the last line. If
    // the header is the only line, rfind returns npos and the + 1 wraps to 0, which the next test
    // catches as a missing checksum line.
    const size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
    if (lastStart <= header.size() - 1 || text.compare(lastStart, 9, "checksum ") != 0) {
        error = "truncated (no checksum line)";
        return false;
    }
    std::string expected = text.substr(lastStart + 9, text.size() - 1 - (lastStart + 9));
    char actual[16];
    std::snprintf(actual, sizeof actual, "%08" PRIx32, fnv1a(text.substr(0, lastStart)));
    if (expected != actual) {
        error = "checksum mismatch";
        return false;
    }
    Table parsed;
    size_t start = header.size();
    for (int number = 2; start < lastStart; ++number) {
        size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::string where = "line " + std::to_string(number) + ": ";
        size_t first = line.find(' ');
        size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        // Exactly two spaces are allowed, which works because escaped keys contain none. In "int
        // KEY_AD_COUNT 4" they are at 3 and 16.
        if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos) {
            error = where + "expected 'TYPE KEY VALUE'";
            return false;
        }
        std::string type = line.substr(0, first);
        std::string key;
        if (!unescapeKey(line.substr(first + 1, second - first - 1), key)) {
            error = where + "bad key";
            return false;
        }
        std::string value = line.substr(second + 1);
        Value entry;
        if (type == "int") {
            if (!parseInt(value, entry.number)) {
                error = where + "bad integer";
                return false;
            }
        } else if (type == "bool") {
            entry.isBool = true;
            if (value == "true") entry.number = 1;
            else if (value == "false") entry.number = 0;
            else {
                error = where + "bad boolean";
                return false;
            }
        } else {
            error = where + "unknown type " + quoteForMessage(type);
            return false;
        }
        // Keys are compared after unescaping, so "a" and "%61" count as the same key.
        if (!parsed.emplace(key, entry).second) {
            error = where + "duplicate key";
            return false;
        }
    }
    table = std::move(parsed);
    return true;
}

}  // namespace tt
