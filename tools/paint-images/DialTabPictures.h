#pragma once

#include "Picture.h"

namespace paint {

// The dial tab's pictures: the dial plate's keys and background, the call log's empty
// picture and the call summary's background and accessor (DialTabPictures.cpp).
std::vector<Picture> dialTabPictures();

} // namespace paint
