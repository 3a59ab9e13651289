// Whole files and tab-separated tables, as tests read them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The file's bytes; "" when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

// The rows of a tab-separated text, each split into its fields; empty lines and
// lines starting with '#' are left out.
std::vector<std::vector<std::string>> tsvRows(const std::string& text);

}  // namespace test_support
