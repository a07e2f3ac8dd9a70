#pragma once

// The balance screens in the launched client (support/LaunchedClient.h): the recharge and
// settings groups in the catalogue, a signed-in account whose wallet the server answers,
// the hidden functions shown.
#include "support/LaunchedClient.h"

#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "support/HarnessTour.h"

#include <gtest/gtest.h>

namespace balance_test {

// The wallet reply of the demo account as the tests use it.
inline const char* kWalletReply = R"({"result":0,"reason":"ok","uid":"10001","phone":"13800138000","balance":"25.80",
 "valid_date":"2027-12-31","vip_validtime":"2027-06-30 23:59:59",
 "packagelist":[{"package_name":"每月100分钟","eff_time":"2026-12-01","exp_time":"2026-12-31","call_time":100,"prefix":"","month_left_time":3600},
                {"package_name":"周末畅聊","eff_time":"2026-12-05","exp_time":"2026-12-27","call_time":-1,"prefix":"","month_left_time":0}],
 "coupon_info":[{"name":"充50送10分钟","start_time":"2026-12-01","end_time":"2027-01-31","flag":"n","active_condition":50},
                {"name":"新用户通话券","start_time":"2026-11-01","end_time":"2026-12-31","flag":"y","active_condition":10},
                {"name":"周末优惠券","start_time":"2026-12-01","end_time":"2027-03-31","flag":"n","active_condition":30}]})";

class BalanceScreenTest : public pavo::test::LaunchedClientTest {
protected:
    void SetUp() override
    {
        LaunchedClientTest::SetUp();
        signIn();
        settings::showHiddenFunction.setValue(true);
        api.server().setReply("user/wallet", kWalletReply);
        registerRechargeScreens();
        registerMoreScreens();
    }
};

} // namespace balance_test
