/*
 * Reads a whole file in binary mode, so line endings and zero bytes arrive unchanged.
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

}  // namespace test_support
