/*
 * Walks a position along the strip, one step per thumbnail, and jumps to a new row start where the
 * layout has a break.
 */
#include "catalogue/thumbnail_layout.h"

#include <cmath>

namespace catalogue {

namespace {

double scaled(const catalogue::StripFactor& factor, float length) {
    if (factor.singlePrecision) return static_cast<float>(factor.value) * length;
    return factor.value * static_cast<double>(length);
}

double whole(double value) { return std::trunc(value); }

}  // namespace

std::vector<tt::Vec2> thumbnailCentres(const StripLayout& layout,
                                       const tt::Size& firstThumbnail, int count) {
    const float w = firstThumbnail.width;
    const float h = firstThumbnail.height;
    double x = whole(scaled(layout.startX, w));
    double y = whole(scaled(layout.startY, h));

    std::vector<tt::Vec2> centres;
    // A negative count would turn into a huge size here.
    centres.reserve(count > 0 ? count : 0);
    for (int index = 0; index < count; ++index) {
        // The step comes before the placing, after a break too: with a start factor of 1.2, a step
        // of 1.0 and w 100, the first centre is at 120 + 100 = 220.
        x = whole(x + layout.step * static_cast<double>(w));
        centres.emplace_back(static_cast<float>(x), static_cast<float>(y));
        for (const auto& rowBreak : layout.breaks) {
            if (rowBreak.afterIndex != index) continue;
            x = whole(scaled(rowBreak.x, w));
            y = whole(scaled(rowBreak.y, h));
        }
    }
    return centres;
}

}  // namespace catalogue
