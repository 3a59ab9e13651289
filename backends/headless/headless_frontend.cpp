/*
 * Sizes the offscreen drawing surface and the view from the same pixel width and height, so the
 * two agree from the start.
 */
#include "headless/headless_frontend.h"

namespace tt_headless {

HeadlessFrontend::HeadlessFrontend(int widthPixels, int heightPixels)
    : width_(widthPixels), height_(heightPixels), device_(widthPixels, heightPixels) {}

tt::Ptr<tt::View> HeadlessFrontend::createView(const std::string& title) {
    return tt::make<tt::View>(title, tt::Size(static_cast<float>(width_),
                                              static_cast<float>(height_)));
}

}  // namespace tt_headless
