// Resource lookup in the content root, its overlay and search paths.
#include "tt/file_utils.h"

#include "engine_internal.h"

namespace tt {

// Turns a resource name into the path of an existing regular file. The search goes through the
// overlay first and then the root, trying the search folders in order within each, and falls back
// to the name directly under the root. Single lookups cache their hits, so each change to the
// root, overlay or search folders empties the cache. One shared instance holds this state.
FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

void FileUtils::setRoot(const std::string& root) {
    root_ = root.empty() ? "." : root;
    cache_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& folders) {
    paths_ = folders;
    cache_.clear();
}

void FileUtils::setOverlay(const std::string& folder) {
    overlay_ = folder;
    cache_.clear();
}

std::string FileUtils::relativeToRoot(const std::string& fullPath) const {
    // Joining with an empty name adds the trailing slash, so root "data" does not match
    // "database/x".
    std::string prefix = detail::joinPath(root_, "");
    if (fullPath.size() > prefix.size() && fullPath.compare(0, prefix.size(), prefix) == 0)
        return fullPath.substr(prefix.size());
    return fullPath;
}

std::vector<std::string> FileUtils::allPathsForFilename(const std::string& name) const {
    return pathsFor(name, true);
}

std::vector<std::string> FileUtils::pathsFor(const std::string& name, bool all) const {
    std::vector<std::string> found;
    if (name.empty()) return found;
    // An absolute path bypasses root, overlay and search folders.
    if (name.front() == '/') {
        if (detail::isRegularFile(name)) found.push_back(name);
        return found;
    }
    std::vector<std::string> bases;
    if (!overlay_.empty()) bases.push_back(detail::joinPath(root_, overlay_));
    bases.push_back(root_);
    for (const auto& base : bases) {
        for (const auto& folder : paths_) {
            std::string candidate = detail::joinPath(detail::joinPath(base, folder), name);
            if (detail::isRegularFile(candidate)) {
                found.push_back(candidate);
                break;  // one per base: the first folder that holds it
            }
        }
        // The overlay comes first in bases, so a single lookup stops there when it has the file.
        if (!all && !found.empty()) return found;
    }
    std::string candidate = detail::joinPath(root_, name);
    if (found.empty() && detail::isRegularFile(candidate)) found.push_back(candidate);
    return found;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    auto hit = cache_.find(name);
    if (hit != cache_.end()) {
        // The file may have been deleted since it was cached; a stale entry is dropped and the
        // search runs again.
        if (detail::isRegularFile(hit->second)) return hit->second;
        cache_.erase(hit);
    }
    const std::vector<std::string> first = pathsFor(name, false);
    const std::string found = first.empty() ? std::string() : first.front();
    // Only hits are remembered: a file that appears later is still found.
    if (!found.empty()) cache_[name] = found;
    else if (missing_) missing_(name);
    return found;
}

void FileUtils::reset() {
    root_ = ".";
    overlay_.clear();
    paths_.clear();
    cache_.clear();
    missing_ = nullptr;
}

}  // namespace tt
