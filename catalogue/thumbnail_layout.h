// Where a strip scene puts its thumbnails.
#pragma once

#include <vector>

#include "catalogue/theme_catalogue.h"
#include "tt/geometry.h"

namespace catalogue {

// Centres of `count` thumbnails relative to the strip's lower-left corner. Every
// thumbnail is placed with the size of the first one. Each factor is applied in
// the precision the layout records for it and the result truncated toward zero,
// so odd sizes land on the same whole units as on the phone.
std::vector<tt::Vec2> thumbnailCentres(const StripLayout& layout,
                                       const tt::Size& firstThumbnail, int count);

}  // namespace catalogue
