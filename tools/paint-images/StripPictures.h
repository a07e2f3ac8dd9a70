#pragma once

#include "Picture.h"

namespace paint {

// The common-contact strip's buttons and call icon, and the thirty-minute banner's
// background (StripPictures.cpp).
std::vector<Picture> stripPictures();

} // namespace paint
