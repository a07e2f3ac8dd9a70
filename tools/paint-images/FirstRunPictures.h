#pragma once

#include "Picture.h"

namespace paint {

// The first-run pages: "slidingscreen0N" (320 x 480) and "slidingscreen0N-os5" (320 x 568)
// for N = 1 to 3 (FirstRunPictures.cpp).
std::vector<Picture> firstRunPictures();

} // namespace paint
