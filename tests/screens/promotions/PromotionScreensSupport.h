#pragma once

// The promotion screens in the launched client (support/LaunchedClient.h): the promotion
// screens in the catalogue, a signed-in account with a bound phone, a notification schedule
// and share accounts of the test's own, no check-in records yet, and a clock at 10:00 in
// Shanghai.
#include "screens/promotions/PromotionsTestSupport.h"
#include "support/LaunchedClient.h"

#include "platform/LocalNotifications.h"
#include "platform/SocialShare.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "support/HarnessTour.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace promotions_test {

class PromotionScreenTest : public pavo::test::LaunchedClientTest {
protected:
    void SetUp() override
    {
        LaunchedClientTest::SetUp();
        forgetCheckIns();
        LocalNotificationService::install(std::make_shared<DesktopLocalNotifications>(dir.filePath("notifications.plist")));
        SocialShareService::install(std::make_shared<DesktopSocialShare>(dir.filePath("share-accounts.plist")));
        s.h.clock().setTimeZone(QTimeZone("Asia/Shanghai"));
        s.h.clock().setNow(QDateTime(QDate(2026, 3, 18), QTime(10, 0), QTimeZone("Asia/Shanghai")));
        signIn();
        registerPromotionScreens();
    }
    void TearDown() override
    {
        LaunchedClientTest::TearDown();
        PavoShareService::install(nullptr);
        SocialShareService::install(nullptr);
        LocalNotificationService::install(nullptr);
    }

    QTemporaryDir dir;
};

} // namespace promotions_test
