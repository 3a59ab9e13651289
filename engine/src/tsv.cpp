/*
 * Splits tab-separated text into rows of fields, skipping empty lines and those starting with '#'.
 */
#include "tt/tsv.h"

namespace tt {

std::vector<std::string> splitTabs(const std::string& line, size_t maxFields) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // The last permitted field takes the rest, tabs included: with maxFields 2, "a\tb\tc"
        // gives "a" and "b\tc".
        const size_t tab = fields.size() + 1 >= maxFields ? std::string::npos : line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Stripped before the empty test, so a blank line with a Windows ending is skipped too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        rows.push_back(splitTabs(line));
    }
    return rows;
}

}  // namespace tt
