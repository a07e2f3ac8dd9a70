#pragma once

#include "Picture.h"

namespace paint {

// The balance screens and the earn-credit list (BalancePictures.cpp): the balance's footer
// buttons "more_btn_normal" / "_down" (133 x 36), its payment tip "more_tip" (300 x 58)
// and recharge button "more_recharge_normal" / "_down" (300 x 40); the earn-credit rows'
// icons "makeTelePhone_normal" and "makeTelephone_leMei" (60 x 60) and the badge
// "makeTelephone_recommand" (30 x 19), the picture under the list
// "makeTelephone_bottomTip" (255 x 46), the rules panel "rewardRulesBg" (stretched from its
// caps: 40 top, 50 left, 40 bottom, 10 right) and its close mark "rewardRulesClose" (24 x 24).
std::vector<Picture> balancePictures();

} // namespace paint
