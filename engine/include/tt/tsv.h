// Tab-separated text, the one splitter of the program and its tools: the
// content's tables, the display names of a language, the tools' batch files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tt {

// The fields of one line, split at tabs; with `maxFields`, the last field
// holds the rest of the line, tabs and all. An empty line is one empty field.
std::vector<std::string> splitTabs(const std::string& line, size_t maxFields = std::string::npos);

// The rows of a table: one a line, a trailing '\r' dropped, empty lines and
// lines starting with '#' (comments, the header) left out.
std::vector<std::vector<std::string>> tsvRows(const std::string& text);

}  // namespace tt
