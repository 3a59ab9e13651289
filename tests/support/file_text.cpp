/*
 * Reads whole files into strings and cuts tab-separated text into rows of fields for the tests to
 * compare.
 */
#include "support/file_text.h"

#include <fstream>
#include <sstream>

namespace test_support {

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // No cell comes after a trailing tab: "a\tb\t" gives two fields, while "a\t\tb" gives
        // three with an empty middle one.
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace test_support
