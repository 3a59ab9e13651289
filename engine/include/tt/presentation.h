// Where the design area lands on a frame of pixels, for any shape of window.
// Pure geometry, shared by every frontend (window, offscreen surface, browser)
// and by the renderer, so drawing and touches go through the same mapping.
//
// Under NO_BORDER:
//   - portrait and square frames down to 9:16: the design area is scaled by the
//     larger of the two ratios so it covers the frame; the overflow is cropped
//     equally;
//   - a frame narrower than 9:16 shows what a 9:16 frame shows (for 768 x 1024,
//     the middle 576 x 1024), scaled to the frame's width, centred; the bands
//     above and below belong to no design point, as the side bands below do;
//   - a frame wider than high shows a portrait design area whole, centred, as
//     large as the height allows; the bands at its sides belong to no design
//     point (the renderer fills them, touches there reach nothing);
//   - a scene laid out sideways (its pictures turned a quarter counter-clockwise
//     inside the portrait area, for a phone held sideways) is shown on a frame
//     wider than high turned a quarter clockwise, upright, and then covers the
//     frame as on a turned phone (the 9:16 limit then applies to the turned
//     frame, so its bands lie at the sides of the screen).
// SHOW_ALL and EXACT_FIT are the plain fits (a sideways scene is turned too).
#pragma once

#include "tt/geometry.h"

namespace tt {

// The design area: the units every scene is laid out in (portrait), the
// default window's size and the size of a full-screen picture.
inline constexpr int kDesignWidth = 768;
inline constexpr int kDesignHeight = 1024;
inline constexpr Size kDesignSize{kDesignWidth, kDesignHeight};

enum class ResolutionPolicy { NO_BORDER, SHOW_ALL, EXACT_FIT };

// The narrowest shape the design area is cropped to (width over height); a
// narrower frame gets bands instead of losing more of the sides.
constexpr float kNarrowestShownAspect = 9.0f / 16.0f;

struct Presentation {
    Size frame;            // the target, pixels
    float scaleX = 1;      // design units to pixels
    float scaleY = 1;      // differs from scaleX only under EXACT_FIT
    Vec2 origin;           // design (0, 0) in pixels of the frame before the turn (top left, y down)
    bool turned = false;   // drawn a quarter turn clockwise
    // Parts of the frame outside the design area: at the sides of a frame wider
    // than high, above and below one narrower than 9:16.
    bool bands = false;
    Rect designArea;       // pixels (top left, y down) the design area covers, within the frame

    Vec2 designToPixels(Vec2 design) const;
    Vec2 pixelsToDesign(Vec2 pixels) const;
    // False for pixels outside the design area (the bands).
    bool shows(Vec2 pixels) const;
    // Design units on screen (Vw x Vh), as the layout of an upright scene sees them.
    Size visibleSize(Size design) const;
};

// `sideways`: the running scene is laid out sideways (Scene::setLaidOutSideways).
Presentation makePresentation(Size frame, Size design, ResolutionPolicy policy, bool sideways);

}  // namespace tt
