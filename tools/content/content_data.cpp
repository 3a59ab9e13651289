#include "tools/content/content_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pack {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::vector<std::string>> readTsv(const std::string& path) {
    std::istringstream in(readFile(path));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

namespace {

std::vector<std::string> splitWords(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

std::string field(const std::vector<std::string>& row, size_t i) {
    return i < row.size() ? row[i] : std::string();
}

}  // namespace

Art parseArt(const std::string& recipe) {
    Art art;
    auto words = splitWords(recipe);
    if (words.empty() || words[0] == "none") return art;
    for (const auto& word : words) {
        auto colon = word.find(':');
        if (colon == std::string::npos) throw std::runtime_error("bad art recipe: " + recipe);
        std::string key = word.substr(0, colon), value = word.substr(colon + 1);
        if (key == "emoji") {
            art.kind = Art::Kind::Emoji;
            art.name = value;
        } else if (key == "drawn") {
            art.kind = Art::Kind::Drawn;
            art.name = value;
        } else if (key == "shape") {
            art.kind = Art::Kind::Shape;
            art.name = value;
        } else if (key == "text") {
            art.kind = Art::Kind::Text;
            art.name = value;
        } else if (key == "mark") {
            auto n = splitOn(value, ',');
            if (n.size() != 3) throw std::runtime_error("bad mark in art recipe: " + recipe);
            art.marked = true;
            art.markX = std::stod(n[0]);
            art.markY = std::stod(n[1]);
            art.markR = std::stod(n[2]);
        } else if (key == "recolour") {
            for (const auto& pair : splitOn(value, ',')) {
                auto eq = pair.find('=');
                if (eq == std::string::npos)
                    throw std::runtime_error("bad recolour in art recipe: " + recipe);
                art.recolour.emplace_back("#" + pair.substr(0, eq), "#" + pair.substr(eq + 1));
            }
        } else {
            throw std::runtime_error("unknown art key '" + key + "' in art recipe: " + recipe);
        }
    }
    return art;
}

std::string Art::describe() const {
    std::string out;
    switch (kind) {
        case Kind::None: return "none";
        case Kind::Emoji: out = "Twemoji " + name; break;
        case Kind::Drawn: out = "drawn for this pack (content-src/drawn/" + name + ".svg)"; break;
        case Kind::Shape: out = "exact geometry (" + name + ")"; break;
        case Kind::Text: out = "text \"" + name + "\""; break;
    }
    if (marked) out += ", ring marks the part";
    if (!recolour.empty()) out += ", recoloured";
    return out;
}

ContentData::ContentData(const std::string& dir) {
    for (const auto& row : readTsv(dir + "/items.tsv")) {
        if (row.size() < 4) throw std::runtime_error("items.tsv: short row for " + field(row, 1));
        ItemData d{row[2], parseArt(row[3]), field(row, 4), field(row, 5)};
        items_[{row[0], row[1]}] = std::move(d);
    }
    for (const auto& row : readTsv(dir + "/facts.tsv")) {
        if (row.size() != 6) throw std::runtime_error("facts.tsv: need 6 fields for " + field(row, 1));
        facts_[{row[0], row[1]}] = Facts{row[2], {row[3], row[4], row[5]}};
    }
    for (const auto& row : readTsv(dir + "/themes.tsv")) {
        if (row.size() < 5) throw std::runtime_error("themes.tsv: short row for " + field(row, 0));
        looks_[row[0]] = ThemeLook{row[1], row[2], parseArt(row[3]), row[4]};
    }
}

const ItemData* ContentData::item(const std::string& key, const std::string& name) const {
    auto it = items_.find({key, name});
    return it == items_.end() ? nullptr : &it->second;
}

const Facts* ContentData::facts(const std::string& key, const std::string& name) const {
    auto it = facts_.find({key, name});
    return it == facts_.end() ? nullptr : &it->second;
}

const ThemeLook* ContentData::look(const std::string& key) const {
    auto it = looks_.find(key);
    return it == looks_.end() ? nullptr : &it->second;
}

}  // namespace pack
