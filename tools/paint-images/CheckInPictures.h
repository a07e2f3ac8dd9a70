#pragma once

#include "Picture.h"

namespace paint {

// The daily check-in, its records and the invitations (CheckInPictures.cpp): the month
// calendar's "left_arrow" and "right_arrow" (dark chevrons the calendar may tint).
std::vector<Picture> checkInPictures();

} // namespace paint
