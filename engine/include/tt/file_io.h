// Reading and writing whole files safely.
#pragma once

#include <cstddef>
#include <string>

namespace tt {

// True when `path` is a folder (or a link to one).
bool isFolder(const std::string& path);

// Writes `bytes` to `path` so that a crash or a kill leaves the old file or the
// new one, never a mix: a temporary file of a name no other writer uses, in the
// same folder, created exclusively without following links, flushed, renamed.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
// Reads a regular file of at most `limit` bytes. Anything else (a folder, a FIFO,
// a device, a larger file) is refused with the reason in `error`, without waiting
// or reading past the limit.
bool readSmallRegularFile(const std::string& path, size_t limit, std::string& bytes,
                          std::string& error);

}  // namespace tt
