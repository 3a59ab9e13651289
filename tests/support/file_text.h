// Whole files and tab-separated tables, as tests read them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The file's bytes; "" when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

// Tab-separated tables: tt::tsvRows (tt/tsv.h), the program's own splitter.

}  // namespace test_support
