// Stored settings: a small text file of typed keys in the data folder.
#include "tt/services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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

constexpr const char* kSettingsHeader = "tumbletot-settings 1";
constexpr const char* kSettingsFile = "settings.txt";

uint32_t fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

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

bool unescapeKey(const std::string& text, std::string& key) {
    key.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            key += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        key += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !key.empty();
}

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

// Writes `text` to `path` so that a crash leaves either the old file or the new one.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = "cannot flush " + temporary + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        error = "cannot close " + temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos
                                            ? 0
                                            : path.find_last_of('/'));
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    std::string partial;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos) slash = folder.size();
        partial = folder.substr(0, slash);
        if (!partial.empty()) {
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        start = slash + 1;
    }
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

UserDefault& UserDefault::instance() {
    static UserDefault defaults;
    return defaults;
}

std::string UserDefault::filePath() const {
    if (folder_.empty()) return {};
    return detail::joinPath(folder_, kSettingsFile);
}

void UserDefault::setDataFolder(const std::string& folder) {
    folder_ = folder;
    values_.clear();
    if (folder_.empty()) return;
    std::string path = filePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        warnOnce("settings-missing:" + path,
                 "no stored settings at " + path + "; starting from defaults");
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    Table table;
    std::string error;
    if (!parse(buffer.str(), table, error)) {
        warnOnce("settings-corrupt:" + path,
                 "stored settings at " + path + " are unreadable (" + error +
                     "); starting from defaults");
        return;
    }
    values_ = std::move(table);
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.isBool) return defaultValue;
    return it->second.number;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.isBool) return defaultValue;
    return it->second.number != 0;
}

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

void UserDefault::reset() {
    folder_.clear();
    values_.clear();
}

void UserDefault::save() {
    if (folder_.empty()) return;
    std::string error;
    if (!makeFolders(folder_)) {
        warnOnce("settings-folder:" + folder_, "cannot create the data folder " + folder_);
        return;
    }
    if (!writeFileAtomically(filePath(), serialise(values_), error))
        warnOnce("settings-write:" + filePath(), "stored settings not saved: " + error);
}

std::string UserDefault::serialise(const Table& table) {
    std::string body = std::string(kSettingsHeader) + "\n";
    for (const auto& entry : table) {
        if (entry.first.empty()) continue;
        if (entry.second.isBool)
            body += "bool " + escapeKey(entry.first) + (entry.second.number ? " true\n" : " false\n");
        else
            body += "int " + escapeKey(entry.first) + " " + std::to_string(entry.second.number) + "\n";
    }
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "checksum %08" PRIx32 "\n", fnv1a(body));
    return body + checksum;
}

bool UserDefault::parse(const std::string& text, Table& table, std::string& error) {
    table.clear();
    if (text.empty()) {
        error = "empty file";
        return false;
    }
    // Split into lines; every line, the last included, ends with '\n'.
    if (text.back() != '\n') {
        error = "truncated (no final line end)";
        return false;
    }
    std::vector<std::pair<size_t, std::string>> lines;  // offset, text
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        lines.emplace_back(start, text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.front().second != kSettingsHeader) {
        error = "line 1: not a settings file";
        return false;
    }
    const std::string& last = lines.back().second;
    if (lines.size() < 2 || last.compare(0, 9, "checksum ") != 0) {
        error = "truncated (no checksum line)";
        return false;
    }
    std::string expected = last.substr(9);
    char actual[16];
    std::snprintf(actual, sizeof actual, "%08" PRIx32, fnv1a(text.substr(0, lines.back().first)));
    if (expected != actual) {
        error = "checksum mismatch";
        return false;
    }
    Table parsed;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i].second;
        std::string where = "line " + std::to_string(i + 1) + ": ";
        size_t first = line.find(' ');
        size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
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
            error = where + "unknown type '" + type + "'";
            return false;
        }
        if (!parsed.emplace(key, entry).second) {
            error = where + "duplicate key";
            return false;
        }
    }
    table = std::move(parsed);
    return true;
}

}  // namespace tt
