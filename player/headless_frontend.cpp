/*
 * Gives the drawing surface and the view the same size, held as whole pixels and turned into
 * floats for the view.
 */
#include "player/headless_frontend.h"

namespace player {

HeadlessFrontend::HeadlessFrontend(int widthPixels, int heightPixels)
    : width_(widthPixels), height_(heightPixels), device_(widthPixels, heightPixels) {}

tt::Ptr<tt::View> HeadlessFrontend::createView(const std::string& title) {
    return tt::make<tt::View>(title, tt::Size(static_cast<float>(width_),
                                              static_cast<float>(height_)));
}

}  // namespace player
