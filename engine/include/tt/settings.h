// Stored settings.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "tt/limits.h"

namespace tt {

// Integers and booleans by key, kept in one file in the data folder. Every write
// goes to disk atomically (writeFileAtomically). A missing, empty or corrupt file,
// or one that is not a regular file, reads as defaults with one warning on the log.
inline constexpr size_t kLargestSettingsFile = limits::kSettingsFileBytes;
class UserDefault {
public:
    static UserDefault& instance();

    // Loads the file there. A missing folder is made at the first write, but
    // only below `base` when one is given (which must exist): a default folder
    // under a missing home folder is not made, nor is the home folder.
    void setDataFolder(const std::string& folder, const std::string& base = "");
    std::string filePath() const;

    int getIntegerForKey(const std::string& key, int defaultValue) const;
    bool getBoolForKey(const std::string& key, bool defaultValue) const;
    void setIntegerForKey(const std::string& key, int value);
    void setBoolForKey(const std::string& key, bool value);
    void reset();  // forget everything in memory; no folder
    // Writes of the file so far: a frontend that keeps the data folder
    // elsewhere too (the browser's storage) copies it after each one.
    unsigned long writeCount() const { return writes_; }

    // The serialisation, exposed for tests and the fuzzer.
    struct Value {
        bool isBool = false;
        int number = 0;
    };
    using Table = std::map<std::string, Value>;
    static std::string serialise(const Table& table);
    // False (and `table` empty) when the text is not a well-formed settings file.
    static bool parse(const std::string& text, Table& table, std::string& error);

private:
    void save();
    std::string folder_;
    std::string base_;
    Table values_;
    unsigned long writes_ = 0;
};

}  // namespace tt
