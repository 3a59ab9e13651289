// The colour scenes' label: a colour's name drawn in that colour on the sky,
// ringed dark so that white, silver, yellow and aqua stay readable in every
// script. The ring is drawn by the text path under the letters.
#pragma once

#include <algorithm>
#include <cmath>

#include "tt/node.h"

namespace services {

inline constexpr tt::Color4B kColourLabelRim(0x14, 0x14, 0x20, 255);

// The ring's width for a label of `fontSize`: 0.045 em, at least a pixel.
inline int colourLabelOutline(float fontSize) {
    return std::max(1, static_cast<int>(std::lround(fontSize * 0.045f)));
}

inline void ringColourLabel(tt::Label& label, float fontSize) {
    label.setOutline(colourLabelOutline(fontSize), kColourLabelRim);
}

}  // namespace services
