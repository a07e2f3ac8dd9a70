/*
 * Turns a numeric page code into a screen object, or into null when there is nothing to open. A
 * switch picks one getter for each known code, and a getter asks the screen catalogue, builds a
 * web screen from a stored or computed address, or returns null. Settings are read at the time of
 * the call, so the same code can give a screen now and null later. Two getters also act: 514 opens
 * the review page outside the client, and 515 records a setting. The caller must test the result
 * for null and is the one that pushes or presents the screen.
 */
#include "app/shell/PageJumpManger.h"

#include "app/shell/PageRouter.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/shell/SignInSession.h"
#include "app/views/WebsiteViewController.h"
#include "core/ArchivedList.h"
#include "core/PavoCommonFun.h"
#include "core/RechargeCellNode.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"

#include <QUrl>

namespace {

using Screen = PageJumpManger::Screen;

// Read from the settings at each call and not kept, so a change of the switch takes effect at the
// next routing.
bool featureSwitch() { return settings::showHiddenFunction.value(); }
// The screen the catalogue has for the code now (its entry's conditions hold), or none.
Screen catalogued(int code) { return ScreenCatalogue::makeForPageCode(code); }
using Resources::localized;
// Percent-encoding works on the UTF-8 bytes and leaves only ASCII, so the Latin-1 conversion loses
// nothing. A plus sign becomes %2B and an ampersand %26, which keeps a value from being cut short
// or misread inside the query.
QString escaped(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }
// Two lookups, one inside the other: the configuration entry first, then the name in it. If the
// name is missing the result is an empty string.
QString softwareName()
{
    return SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"))
        .value(QStringLiteral("ios_software_name"))
        .toString();
}

} // namespace

// Shared by the getters below and by PageRouter::openWebScreen. It only prepares the screen;
// nothing shows until the caller opens it.
std::shared_ptr<WebsiteViewController> PageJumpManger::webScreen(const QString& title, const QString& address)
{
    auto web = std::make_shared<WebsiteViewController>();
    web->setTitle(title, address);
    return web;
}

// An unlisted code such as 526 gives null just as a listed code without a screen does, so the
// caller can't tell them apart. A new page needs a case here as well as its getter. The router
// settles some codes before it asks: the tab codes 100 to 500, 600 to 699, 518, 534 and 535.
Screen PageJumpManger::jumpPageControllerWithJumpIndex(int code)
{
    switch (code) {
    case 101: return getAssitantViewController();
    case 309: return getSendLoveViewController();
    case 401: return getRechargeDetailViewController();
    case 402: return getSellPhoneViewController();
    case 501: return getSystemNoticeViewController();
    case 502: return getSendFeeViewController();
    case 503: return getBackUpContactViewController();
    case 504: return getQueryBalanceViewController();
    case 505: return getQueryHuadanViewController();
    case 506: return getDialModelViewController();
    case 507: return getBindPhoneViewController();
    case 508: return getChangeAccountViewController();
    case 509: return getModifyPwdViewController();
    case 510: return getFindPwdViewController();
    case 511: return getDisplayPhoneViewController();
    case 512: return getFeeDetailViewController();
    case 513: return getHelpCenterViewController();
    case 514: return getEvaluateViewController();
    case 515: return getFavoriableViewController();
    case 516: return getVipViewController();
    case 517: return getInviteFriendViewController();
    case 518: return getShareViewController();
    case 519: return getDownloadAppViewController();
    case 520: return getQQSpecialViewController();
    case 521: return getSignViewController();
    case 522: return getBindRewardViewController();
    case 523: return getDianruWallViewController();
    case 524: return getAccountDetailViewController();
    case 525: return getPersonCenterViewController();
    case 527: return getSetUpViewController();
    case 528: return getAppWebViewController();
    case 529: return getServiceLineViewController();
    case 530: return getAboutUsViewController();
    case 531: return getGameViewController();
    case 532: return getUpgradeOnlineViewController();
    case 533: return getKeySoundViewController();
    case 534: return getFastMakeTelePhoneViewController();
    case 536: return getLittleKnowViewController();
    case 537: return getFeedBackViewController();
    case 538: return getAwardViewController();
    case 539: return getNoticeViewController();
    default: return nullptr;
    }
}

// The dial-assistant hub decides which explain items it shows (the registered screen
// reads them); the router hands it nothing.
Screen PageJumpManger::getAssitantViewController() { return catalogued(101); }
// A null result ends the routing: the router logs that the page opens no screen and leaves the
// navigation stack as it is.
Screen PageJumpManger::getSendLoveViewController() { return nullptr; }
Screen PageJumpManger::getRechargeDetailViewController() { return nullptr; }

// Gives a screen only for a stored advertisement whose jumpFlag is exactly "y". The four values go
// in through one arg() call, which fills the placeholders in a single pass. Chained calls would
// scan text already inserted, and an escaped value such as %2B86 contains %2, which a later call
// would take for a placeholder.
Screen PageJumpManger::getSellPhoneViewController()
{
    const QVariant stored = settings::rechargeAdViewInfo.value();
    // The advertisement is stored as archived bytes, and the result can be null, so it is tested
    // before its flag is read.
    const auto ad = ArchivedList::unarchive<RechargeCellNode>(stored.toByteArray());
    if (!ad || ad->jumpFlag != QLatin1String("y"))
        return nullptr;
    // The ad's address is the server's; the values added to it are escaped.
    const QString address = QStringLiteral("%1?uid=%2&phone=%3&pv=%4")
                                .arg(ad->jumpURL, escaped(settings::accountId.value()), escaped(settings::mobile.value()),
                                     escaped(settings::phoneType.value()));
    return webScreen(localized("send_phone_withMoney"), address);
}

// The feature switch is not tested here: conditions on this screen are left to its catalogue
// entry, whereas 512 and 515 test the switch themselves.
Screen PageJumpManger::getSystemNoticeViewController() { return catalogued(501); }

Screen PageJumpManger::getSendFeeViewController() { return nullptr; }
Screen PageJumpManger::getBackUpContactViewController() { return nullptr; }
Screen PageJumpManger::getQueryBalanceViewController() { return catalogued(504); }

Screen PageJumpManger::getQueryHuadanViewController()
{
    // The address is asked for at each call, so it is the one getCallLogUrl gives at that moment.
    return webScreen(localized("check_cost"), PavoCommonFun::getCallLogUrl());
}

Screen PageJumpManger::getDialModelViewController() { return catalogued(506); }

// A recharged account binds its phone; an account of a QQ sign-in without a phone binds
// one to its QQ account (the catalogue's two entries of 507).
Screen PageJumpManger::getBindPhoneViewController() { return catalogued(507); }

Screen PageJumpManger::getChangeAccountViewController() { return nullptr; }
Screen PageJumpManger::getModifyPwdViewController() { return catalogued(509); }
Screen PageJumpManger::getFindPwdViewController() { return catalogued(510); }

Screen PageJumpManger::getDisplayPhoneViewController() { return catalogued(511); }

// Three outcomes: null with the switch off, the tariff web page with the switch on and an address
// stored, and the catalogue's screen with the switch on and no address.
Screen PageJumpManger::getFeeDetailViewController()
{
    if (!featureSwitch())
        return nullptr;
    const QString tariff = settings::tariffWebUrl.value();
    if (!tariff.isEmpty())
        return webScreen(localized("tariff_info"), tariff);
    return catalogued(512);
}

Screen PageJumpManger::getHelpCenterViewController()
{
    // Unlike 512, the switch chooses between two forms of the page here; turning it off does not
    // take the page away.
    if (featureSwitch())
        return webScreen(localized("HelpCenter"), settings::helpWebUrl.value());
    return catalogued(513);
}

// Works by its side effect and always returns null, so the router's "opens no screen" log entry is
// normal for 514.
Screen PageJumpManger::getEvaluateViewController()
{
    // The id replaces %1 while the address is still text. Parsed as a QUrl first, the percent sign
    // would be treated as part of an escape.
    const QUrl review(QString::fromLatin1(kAppStoreReviewUrl).arg(QString::fromLatin1(kAppStoreId)));
    PageRouter::openOutside(review);
    return nullptr;
}

Screen PageJumpManger::getFavoriableViewController()
{
    if (!featureSwitch())
        return nullptr;
    // Set before the catalogue is asked, so the setting is recorded even if no screen comes back,
    // but never while the switch is off.
    settings::newBeforeFavourableTouch.setValue(true);
    return catalogued(515);
}

Screen PageJumpManger::getVipViewController() { return nullptr; }
Screen PageJumpManger::getInviteFriendViewController() { return catalogued(517); }
// The router answers 518 through the share service and returns before it would ask for a screen.
Screen PageJumpManger::getShareViewController() { return nullptr; }

Screen PageJumpManger::getDownloadAppViewController() { return catalogued(519); }

Screen PageJumpManger::getQQSpecialViewController() { return catalogued(520); }

// The router asks for this screen only when a mobile number is stored; otherwise it shows the
// bind-phone question.
Screen PageJumpManger::getSignViewController() { return catalogued(521); }
Screen PageJumpManger::getBindRewardViewController() { return nullptr; }
Screen PageJumpManger::getDianruWallViewController() { return nullptr; }

Screen PageJumpManger::getAccountDetailViewController()
{
    return webScreen(localized("account_detail"), PavoCommonFun::getAccountDetailUrl());
}

Screen PageJumpManger::getPersonCenterViewController() { return catalogued(525); }
Screen PageJumpManger::getSetUpViewController() { return catalogued(527); }

Screen PageJumpManger::getAppWebViewController()
{
    // The software name from the client configuration takes the place of %@, so the title follows
    // the configuration.
    return webScreen(Resources::fillTemplate(QStringLiteral("%@官网"), {softwareName()}), PavoCommonFun::getWebSiteUrl());
}

Screen PageJumpManger::getServiceLineViewController() { return nullptr; }
Screen PageJumpManger::getAboutUsViewController() { return catalogued(530); }
Screen PageJumpManger::getGameViewController() { return nullptr; }
Screen PageJumpManger::getUpgradeOnlineViewController() { return nullptr; }
Screen PageJumpManger::getKeySoundViewController() { return nullptr; }
// The router returns on 534 before it reaches the switch above, so routing by code never calls
// this getter.
Screen PageJumpManger::getFastMakeTelePhoneViewController() { return nullptr; }

Screen PageJumpManger::getLittleKnowViewController()
{
    return webScreen(Resources::fillTemplate(QStringLiteral("%@小常识"), {softwareName()}), settings::favorableTipUrl.value());
}

Screen PageJumpManger::getFeedBackViewController() { return catalogued(537); }
Screen PageJumpManger::getAwardViewController() { return nullptr; }
// The dial tab's notice list, with the account's stored notices.
Screen PageJumpManger::getNoticeViewController() { return catalogued(539); }
