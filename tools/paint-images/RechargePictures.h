#pragma once

#include "Picture.h"

namespace paint {

// The recharge screens (RechargePictures.cpp): the goods rows' price tag "recharge_common"
// and the brand's card "SsRechargeCard" (70 x 28), the row line "recharge_line", the
// middle tip "recharge_MidTip_Bg", the pay types' table "recharge_payType_bg" (stretched
// from its caps), the rows' pay button "rechargeSelect_pay_normal" / "_down" (26 x 26),
// and the pay kinds' icons "yd", "lt", "dx", "zfb", "yl", "zfbWeb" (50 x 50, shown at half).
std::vector<Picture> rechargePictures();

} // namespace paint
