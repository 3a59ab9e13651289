// Checks a content pack against everything the game asks for: each file must be
// found through the resource folders (in order, then the root) and must decode.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pack {

struct CheckReport {
    int checked = 0;
    int languages = 0;  // overlays checked
    std::vector<std::pair<std::string, std::string>> missing;  // bare file name, folder it belongs in
    std::vector<std::string> broken;   // "path: reason"
    bool ok() const { return missing.empty() && broken.empty(); }
};

CheckReport checkPack(const std::string& dir);
void printCheck(const CheckReport& report, std::ostream& out);

// Structural checks, also used on their own: "" when the bytes look whole, else the reason.
std::string pngProblem(const std::string& bytes);
std::string jpegProblem(const std::string& bytes);
std::string mp3Problem(const std::string& bytes);
std::string fontProblem(const std::string& bytes);

}  // namespace pack
