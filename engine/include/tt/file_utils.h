// Resource lookup: where a named picture, font or sound lies in the content.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tt {

// A bare file name is looked up in the search paths in list order, then in the
// root; the first folder that holds it wins. Folder names may contain blanks.
// With an overlay (a folder of the root, such as "lang/es"), the same search
// paths inside the overlay are tried first, so a file the overlay lacks comes
// from the root's own folders.
class FileUtils {
public:
    static FileUtils& instance();

    void setRoot(const std::string& root);           // the packaged resources
    const std::string& root() const { return root_; }
    void setSearchPaths(const std::vector<std::string>& folders);  // relative to the root
    const std::vector<std::string>& searchPaths() const { return paths_; }
    void setOverlay(const std::string& folder);       // relative to the root; "" = none
    const std::string& overlay() const { return overlay_; }
    // Full path of an existing regular file, or "" when none holds it.
    std::string fullPathForFilename(const std::string& name) const;
    // Every existing regular file of that name, best first (the overlay's, then
    // the pack's own): a copy that turns out damaged gives way to the next.
    std::vector<std::string> allPathsForFilename(const std::string& name) const;
    // A found path relative to the root ("lang/es/sound/animal/lion.mp3"); a
    // path outside the root comes back as it is.
    std::string relativeToRoot(const std::string& fullPath) const;
    void reset();
    // Files can arrive while the game runs (a page fetching its content): a
    // picture asked for while missing is looked up again once this has moved.
    // Remembered hits are forgotten too: an overlay's copy that arrives after
    // the pack's own was found must win from then on.
    void noteFilesAdded() {
        ++arrivals_;
        cache_.clear();
    }
    unsigned arrivals() const { return arrivals_; }
    // Told each bare name that no folder holds when it is asked for (such a
    // page then fetches it first); null for none.
    void setMissingListener(std::function<void(const std::string& name)> listener) {
        missing_ = std::move(listener);
    }

private:
    std::vector<std::string> pathsFor(const std::string& name, bool all) const;
    std::string root_ = ".";
    std::string overlay_;
    std::vector<std::string> paths_;
    mutable std::map<std::string, std::string> cache_;
    unsigned arrivals_ = 0;
    std::function<void(const std::string&)> missing_;
};

}  // namespace tt
