#pragma once

#include "Picture.h"

namespace paint {

// The account screens: the backgrounds "reg_bg" (320 x 480) and "reg_bg_os5" (320 x 568),
// the QQ button "regist_qqReg_btn_down", and the registration buttons "regist_reg_btn_*",
// "regist_login_btn_*" and "regist_common_btn_*" ("_normal", "_down"; AccountPictures.cpp).
std::vector<Picture> accountPictures();

} // namespace paint
