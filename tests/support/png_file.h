// Reads a PNG the player wrote (a screenshot) as 8-bit RGBA rows, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

bool readRgbaPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace test_support
