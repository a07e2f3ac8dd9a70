#pragma once

#include "GifWriter.h"
#include "Picture.h"

namespace paint {

// The daily check-in, its records and the invitations (CheckInPictures.cpp): the month
// calendar's "left_arrow" and "right_arrow"; the check-in's top pictures (320 x 143)
// "checkin_wait_bg" (behind the wait counter), "checkin_success_bg" and
// "checkin_top_failed"; the beating heart "checkin_heart_small" and "checkin_heart_big"
// (67 x 60); the invitation's SMS row icon "invite_sms"; and the share panel's icons
// "share_sms", "share_mail", "share_copy".
std::vector<Picture> checkInPictures();

// The check-in's celebration "checkin_top.gif" (320 x 143, transparent, looping): coins
// rising and stars twinkling over the success picture.
QList<GifFrame> checkInAnimation();

} // namespace paint
