// The shape rule and the quarter turn (see presentation.h).
#include "tt/presentation.h"

#include <algorithm>

namespace tt {

Presentation makePresentation(Size frame, Size design, ResolutionPolicy policy, bool sideways) {
    Presentation p;
    p.frame = frame;
    // Without a real area there is nothing to divide by: the scales keep their defaults and the
    // whole frame, never negative, becomes the design area.
    if (frame.width <= 0 || frame.height <= 0 || design.width <= 0 || design.height <= 0) {
        p.origin = Vec2(0, design.height > 0 ? design.height : 0);
        p.designArea = Rect(0, 0, std::max(frame.width, 0.0f), std::max(frame.height, 0.0f));
        return p;
    }
    const bool landscape = frame.width > frame.height;
    p.turned = sideways && landscape;
    // A turned scene is fitted to the frame as a turned phone would see it.
    const Size fitted = p.turned ? Size(frame.height, frame.width) : frame;
    const float rx = fitted.width / design.width;
    const float ry = fitted.height / design.height;
    switch (policy) {
        case ResolutionPolicy::NO_BORDER:
            // An upright design on a wide frame is fitted by height. For 720 by 1280 in 1920 by
            // 1080 the scale is 0.84375, the scene is 607.5 wide and bands fill the rest.
            if (landscape && !p.turned && design.height >= design.width) {
                p.scaleX = p.scaleY = ry;
                p.bands = fitted.width > design.width * ry;
            } else if (fitted.width < fitted.height * kNarrowestShownAspect &&
                       design.width > design.height * kNarrowestShownAspect) {
                // Cropping on to the narrowest shape would cut off the sides' buttons.
                p.scaleX = p.scaleY = fitted.width / (design.height * kNarrowestShownAspect);
                p.bands = true;
            } else {
                p.scaleX = p.scaleY = std::max(rx, ry);
            }
            break;
        case ResolutionPolicy::SHOW_ALL: p.scaleX = p.scaleY = std::min(rx, ry); break;
        case ResolutionPolicy::EXACT_FIT:
            p.scaleX = rx;
            p.scaleY = ry;
            break;
    }
    // The pixel of design point (0, 0), before any turn. Pixel y runs down and design y runs up,
    // so this is the scene's lower left corner.
    p.origin = Vec2((fitted.width - design.width * p.scaleX) * 0.5f,
                    (fitted.height + design.height * p.scaleY) * 0.5f);
    const Vec2 a = p.designToPixels(Vec2(0, 0));
    const Vec2 b = p.designToPixels(Vec2(design.width, design.height));
    // A turn swaps which corner is smaller, and a cropped scene reaches past the frame; hence the
    // sorting and clamping.
    const float x0 = std::max(0.0f, std::min(a.x, b.x)), x1 = std::min(frame.width, std::max(a.x, b.x));
    const float y0 = std::max(0.0f, std::min(a.y, b.y)), y1 = std::min(frame.height, std::max(a.y, b.y));
    p.designArea = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    return p;
}

Vec2 Presentation::designToPixels(Vec2 design) const {
    const Vec2 upright(origin.x + design.x * scaleX, origin.y - design.y * scaleY);
    // A quarter clockwise: the upright frame's top edge becomes the right edge.
    return turned ? Vec2(frame.width - upright.y, upright.x) : upright;
}

// Undoes designToPixels() in reverse order: first the turn, then origin and scale. Both must
// change together.
Vec2 Presentation::pixelsToDesign(Vec2 pixels) const {
    const Vec2 upright = turned ? Vec2(pixels.y, frame.width - pixels.x) : pixels;
    return Vec2((upright.x - origin.x) / scaleX, (origin.y - upright.y) / scaleY);
}

// The far edges are excluded, so a pixel exactly on maxX() belongs to the band.
bool Presentation::shows(Vec2 pixels) const {
    if (!bands) return true;
    return pixels.x >= designArea.minX() && pixels.x < designArea.maxX() && pixels.y >= designArea.minY() &&
           pixels.y < designArea.maxY();
}

// How much of the design fits the frame, in design units: at scale 2, a 1000 pixel width shows 500
// of 720. Bands never make it larger than the design.
Size Presentation::visibleSize(Size design) const {
    if (frame.width <= 0 || frame.height <= 0) return design;
    const Size fitted = turned ? Size(frame.height, frame.width) : frame;
    return Size(std::min(design.width, fitted.width / scaleX),
                std::min(design.height, fitted.height / scaleY));
}

}  // namespace tt
