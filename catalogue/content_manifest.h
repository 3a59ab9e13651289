// Every content file the game can ask for, enumerated from the catalogue and
// the user-interface table. The content tool builds and checks the pack from
// this list; nothing else lists file names.
#pragma once

#include <string>
#include <vector>

namespace content {

enum class Kind { Image, Sound, Font };

struct RequiredFile {
    std::string file;     // bare file name, as the game asks for it
    Kind kind;
    std::string folder;   // resource folder the pack puts it in
    std::string role;     // "big picture", "thumbnail", "info picture", "item sound",
                          // "prompt", "quiz picture", "home icon", "ui", ...
    int theme = 0;        // catalogue theme number, 0 for user-interface files
    int item = 0;         // item number within the theme, 0 when none
    std::string word;     // the word the item stands for (its name as stored)
    std::string what;     // for user-interface files: what it shows or says
};

// Deduplicated by file name (the first use decides folder and role), in a fixed order.
std::vector<RequiredFile> requiredContent();

}  // namespace content
