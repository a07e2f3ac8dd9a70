#pragma once

#include "screens/calling/dialtab/DialTabTestSupport.h"

#include "core/DialExplainObj.h"
#include "core/SettingKeys.h"
#include "screens/common/ThirtyMinutesTimerView.h"

namespace striptest {

inline const QString kAccount = QStringLiteral("80001234");

// The dial tab's world (DialTabTest) with the test address book loaded, no common contact,
// no stored notice, no account and no offer dates.
class StripTest : public dialtest::DialTabTest {
protected:
    void SetUp() override
    {
        DialTabTest::SetUp();
        for (const char* key : {settings::dialNewUserTipsInfo.name(), settings::dialTipsInfo.name(), settings::isRechargedAccount.name()})
            PublicFunction::setLocalIdDataValue(QVariant(), QString::fromLatin1(key));
        for (const char* key : {ThirtyMinutesTimerView::kThirtyMinutesEndDate, ThirtyMinutesTimerView::kThirtyEndTipsInfoEndDate})
            PublicFunction::setLocalIdDataValue(QVariant(), PublicFunction::userKey(kAccount, QString::fromLatin1(key)));
        CommonContactEngine& engine = contacts().myCommonContactEngine();
        for (int id : engine.commonContactList())
            engine.removeCommonContact(id);
        importVCard();
        contacts().refreshCommonContact();
        h.settle();
    }

    void markCommon(const QStringList& names)
    {
        for (const QString& n : names)
            ASSERT_TRUE(contacts().myCommonContactEngine().addCommonContact(idOf(n))) << n.toStdString();
        contacts().refreshCommonContact();
        h.settle();
    }

    static DialExplainObjPtr notice(const QString& title, const QString& content)
    {
        auto n = std::make_shared<DialExplainObj>();
        n->explainTitle = title;
        n->explainContent = content;
        n->msgTimeStr = QStringLiteral("2026-12-01 09:30");
        return n;
    }

    // Logs an account in whose offer period ends `seconds` from now.
    void newAccountWithOfferEndingIn(qint64 seconds)
    {
        settings::accountId.setValue(kAccount);
        PublicFunction::setLocalIdDataValue(h.clock().now().addSecs(seconds),
                                            PublicFunction::userKey(kAccount, QString::fromLatin1(ThirtyMinutesTimerView::kThirtyMinutesEndDate)));
    }
};

// StripTest with what the look tests share: the window's picture (also written as a PNG into
// the test artifacts folder, named with `prefix`, when PAVO_STRIP_PICTURES is set), a view's
// rectangle in the window, and the new account's stored notice.
class StripLookTest : public StripTest {
protected:
    QImage picture(const QString& prefix, const QString& name)
    {
        h.finishAnimations();
        if (qEnvironmentVariableIsSet("PAVO_STRIP_PICTURES"))
            h.savePng(prefix + name);
        return h.grab();
    }
    static QRectF inWindow(QWidget* w) { return ui::viewOf(w)->convertRect(ui::viewOf(w)->bounds(), nullptr); }
    void storeNotice()
    {
        DialExplainObj::storeNotices({notice(QStringLiteral("新用户福利"),
                                             QStringLiteral("首次充值送30分钟通话时长。把常用联系人放在下面，一点就能拨出。"))},
                                     settings::dialNewUserTipsInfo.key());
    }
};

} // namespace striptest
