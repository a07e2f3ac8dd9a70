#pragma once

#include "screens/calling/dialtab/DialTabTestSupport.h"

#include "screens/calling/dialtab/DialExplainObj.h"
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
        for (const char* key : {"kDialNewUserTipsInfo", "kDialTipsInfo", "kIsRechargedAccount"})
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
        PublicFunction::setLocalDataString(kAccount, QStringLiteral("xvid"));
        PublicFunction::setLocalIdDataValue(h.clock().now().addSecs(seconds),
                                            PublicFunction::userKey(kAccount, QString::fromLatin1(ThirtyMinutesTimerView::kThirtyMinutesEndDate)));
    }
};

} // namespace striptest
