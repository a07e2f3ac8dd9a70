/*
 * Turns a call request into a call on screen. initiatingCall turns the request away or stores it
 * in myCallInfoNode_, rewrites its number, name and type, and then goes to showCallView, by way of
 * the call-type sheet when the type is still open. showCallView may stop at the daily tip, whose
 * button enters it again. Sheet and tip answer through later calls that carry no request, so the
 * stored one links the steps and must be set before them.
 */
#include "screens/calling/call/CallWrapper.h"

#include "contact/ContactManager.h"
#include "core/NotificationNames.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcCallWrapper, "pavo.callwrapper")

namespace {

using Resources::localized;


// The account id is read at each call, so after a change of account the same base key leads to the
// new account's value.
QString perUserKey(const char* baseKey)
{
    return PublicFunction::userKey(settings::accountId.value(), QString::fromLatin1(baseKey));
}

// The client's name, as the packaged operator configuration gives it.
QString clientName()
{
    // A missing list or key at any level falls through the empty maps to an empty string.
    return Resources::propertyList(QStringLiteral("OEMConfigure"))
        .toMap()
        .value(QStringLiteral("ios_software_info"))
        .toMap()
        .value(QStringLiteral("ios_software_name"))
        .toString();
}

bool isChineseCountryCode(const QString& code)
{
    return code == QLatin1String("+86") || code == QLatin1String("0086");
}

} // namespace

CallWrapper& CallWrapper::shareCallWrapper()
{
    // Created on first use and never deleted, so the destructor does not run at exit.
    static CallWrapper* instance = new CallWrapper();
    return *instance;
}

void CallWrapper::initiatingCall(const CallInfoNodePtr& node)
{
    if (!node)
        return;
    // Network type 0 ends the attempt before anything is stored: myCallInfoNode_ still holds the
    // previous request.
    if (PublicFunction::getCurrentPhoneNetType() == 0) {
        const QString message = Resources::fillTemplate(localized("call_net_error"), {clientName()});
        PublicFunction::ShowMessageBox(0, QStringLiteral(""), message, localized("sure"), this);
        return;
    }
    // A QQ subscriber who still has to bind a mobile number gets the binding tip elsewhere.
    if (settings::qqLoginFlag.value() && settings::mobile.value().isEmpty() && settings::showHiddenFunction.value()
        && settings::qqBindTipNeedShow.value())
        return;

    myCallInfoNode_ = node;

    const QString countryCode = settings::currentCountryCode.value();
    QString number = ContactManager::deleteCountryCodeFromPhoneNumber(node->calleePhone(), countryCode);
    // Outside the Chinese codes the number is rebuilt from the original calleePhone with the
    // country code. The customer phone is the exception and stays in its stripped form, which is
    // why the code is removed first and the comparison made on the result.
    if (!isChineseCountryCode(countryCode) && number != PavoCommonFun::getCustomerPhone())
        number = ContactManager::addCountryCodeForPhoneNumber(node->calleePhone(), countryCode);

    // A request that brings both a name and a record id keeps them; if either is missing, both are
    // set again from the contact lookup.
    if (node->calleeName().isEmpty() || node->calleeRecordID() == CallInfoNode::kNoContactID) {
        const ContactNodePtr contact = ContactManager::shareInstance().contactInfoWithPhone(number);
        if (contact && contact->contactID() != CallInfoNode::kNoContactID) {
            node->setCalleeName(contact->getContactFullName());
            node->setCalleeRecordID(contact->contactID());
        } else {
            // Only the shown name gets the area code treatment; calleePhone receives the number
            // without it.
            node->setCalleeName(dealZoneWithPhoneNumbe(number));
            node->setCalleeRecordID(CallInfoNode::kNoContactID);
        }
    }
    node->setCalleePhone(number);

    // A missing dial mode reads as 0, call-back.
    switch (settings::dialModeType.value()) {
    case 0:
        node->setCalltype(CallInfoNode::CallBack);
        break;
    case 1:
        node->setCalltype(CallInfoNode::DirectCall);
        break;
    case 2:
        // Mode 2 decides by the network at this moment: type 1 gives a direct call, any other a
        // call-back.
        node->setCalltype(PublicFunction::getCurrentPhoneNetType() == 1 ? CallInfoNode::DirectCall
                                                                          : CallInfoNode::CallBack);
        break;
    default:
        node->setCalltype(CallInfoNode::AskCallType);
        break;
    }

    // showCallView is called directly for a settled type. For an open one the sheet comes first,
    // and callTypeChosen continues with the stored request.
    if (node->calltype() != CallInfoNode::AskCallType)
        showCallView();
    else
        Scheduler::shared().runOnMainAndWait([this] { showSetUpCallModel(); });
}

QString CallWrapper::dealZoneWithPhoneNumbe(const QString& number)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    QString t = number;
    // With the plus sign, spaces and dashes gone, "+86" is matched below as "86".
    t.remove(nonDigits);
    // A mobile number written with a leading 0.
    if (t.startsWith(QLatin1String("01")) && !t.startsWith(QLatin1String("010")) && t.size() == 12)
        t.remove(0, 1);
    // The length test leaves a number of up to 11 digits whole even if it begins with 86.
    // "8613900000000" has 13 digits and becomes "13900000000".
    if ((t.startsWith(QLatin1String("86")) || t.startsWith(QLatin1String("086")) || t.startsWith(QLatin1String("0086")))
        && t.size() > 11) {
        if (t.startsWith(QLatin1String("86")))
            t.remove(0, 2);
        if (t.startsWith(QLatin1String("086")))
            t.remove(0, 3);
        if (t.startsWith(QLatin1String("0086")))
            t.remove(0, 4);
    }
    // A local fixed-line number of a Chinese account gets the default area code in front.
    // A text without digits stays empty, so that dialling it fails as an empty number.
    if (!t.isEmpty() && settings::isChinaAccount.value() && !PublicFunction::isMobileNumber(t) && !t.startsWith('0')) {
        // With a stored zone of "010", "62345678" becomes "01062345678" if it does not count as a
        // mobile number; without a stored zone the digits go back unchanged.
        const QString zone = PublicFunction::getLocalStringDataValue(perUserKey("kUserDefaultZone"));
        if (!zone.isEmpty())
            return zone + t;
    }
    return t;
}

void CallWrapper::showCallView()
{
    const CallInfoNodePtr node = myCallInfoNode_;
    if (!node)
        return;
    const QString today = Clock::shared().now().toString(QStringLiteral("yyyy-MM-dd"));
    if (node->calltype() == CallInfoNode::DirectCall && today != settings::directCallDate.value()) {
        // The first direct call of the day shows the tip; its button brings us back here.
        showCallTipView();
        // With today's date stored, the call to showCallView from the tip's button passes this
        // branch and presents the screen.
        settings::directCallDate.setValue(today);
        return;
    }
    if (!presentCallScreen(node))
        return;

    // Reached only once a screen was presented, so a tip or a missing window does not count.
    // Call-backs and direct calls both add one.
    const QString experienceKey = perUserKey("kUserCallExperienceValue");
    const qint64 experience = PublicFunction::getLocalIdDataValue(experienceKey).toLongLong();
    PublicFunction::setLocalIdDataValue(QVariant::fromValue<qlonglong>(experience + 1), experienceKey);

    NotificationCenter::defaultCenter().post(notificationNames::dialTipsInfoChanged);
}

void CallWrapper::callTypeChosen(int buttonIndex)
{
    if (!myCallInfoNode_)
        return;
    // Index 0 is call-back and any other index direct, which relies on the order of the titles in
    // showSetUpCallModel. A direct choice can still meet the daily tip in showCallView.
    myCallInfoNode_->setCalltype(buttonIndex == 0 ? CallInfoNode::CallBack : CallInfoNode::DirectCall);
    Scheduler::shared().runOnMainAndWait([this] { showCallView(); });
}

void CallWrapper::alertClickedButtonAtIndex(int, int) {}
