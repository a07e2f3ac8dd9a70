#pragma once

#include "Picture.h"

namespace paint {

// The login screen: its backgrounds "reg_bg" (320 x 480) and "reg_bg_os5" (320 x 568) and
// the QQ button "regist_qqReg_btn_down" (AccountPictures.cpp).
std::vector<Picture> accountPictures();

} // namespace paint
