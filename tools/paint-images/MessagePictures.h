#pragma once

#include "Picture.h"

namespace paint {

// The ads and messages screens (MessagePictures.cpp): the ad page's placeholder
// "play_top", the picture layer's stand-by "test", the message bubble
// "more_message_bubble" (stretched below 14 and right of 20 points, its tail at the bottom left) with its title strip
// "more_message_bubble_title". The button under messages and on the offers page is the
// registration screen's "regist_reg_btn_normal" (AccountPictures.cpp).
std::vector<Picture> messagePictures();

} // namespace paint
