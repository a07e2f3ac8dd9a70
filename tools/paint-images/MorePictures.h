#pragma once

#include "Picture.h"

namespace paint {

// The More tab's settings pages: the new-version mark "more_new" and the dial mode's marks
// "more_dialmode_select_cell" and "more_dialmode_noselect_cell"; the More tab's
// "contact_default_head_more", "VIPIcon", "UnVIPIcon", "more_message_tip" and
// "checkin_hongbao"; the about page's "about_logo" (MorePictures.cpp).
std::vector<Picture> morePictures();

} // namespace paint
