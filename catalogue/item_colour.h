// The colour the colours theme shows for an item, shared by its learning
// scene, its slide show and its quiz.
#pragma once

#include <cstdint>

#include "catalogue/theme_catalogue.h"
#include "tt/geometry.h"

namespace catalogue {

// Only the low 8 bits of each stored value are a channel.
inline tt::Color3B toColour(const Rgb& rgb) {
    return tt::Color3B(static_cast<uint8_t>(rgb.red), static_cast<uint8_t>(rgb.green),
                       static_cast<uint8_t>(rgb.blue));
}

// Item 1..16 of colourTable().
inline tt::Color3B colourOf(int itemNumber) {
    return toColour(colourTable().at(itemNumber - 1));
}

}  // namespace catalogue
