/*
 * Decides what a page key, page code, address or link leads to: a tab, a pushed or presented
 * screen, another program, an alert or nothing. An inline link is decoded to a key, the key is
 * looked up to a code, and routePageCode settles the special codes before it asks PageJumpManger
 * for a screen, which openScreen then shows. The flag routingHandedOverLink_ is set while a link
 * from outside is followed and keeps the later steps from piling up screens and alerts. The
 * alerts' action buttons enter the same path again with a page key.
 */
#include "app/shell/PageRouter.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PageJumpManger.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/RichTextLabel.h"
#include "app/views/WebsiteViewController.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDelegate)

using namespace ui;

namespace {

// Both prefixes are searched for literally, with case and "param=" included, so a link with
// another parameter ahead of param is not recognised.
constexpr const char* kAdPrefix = "adspace://ad?param=";
constexpr const char* kInlinePrefix = "adspace://inline?param=";

using Resources::localized;

// Parses everything from the position to the end of the text, so the JSON must come last in the
// link. Anything that is not a JSON object gives an empty map.
QVariantMap jsonAfter(const QString& text, qsizetype at)
{
    return QJsonDocument::fromJson(text.mid(at).toUtf8()).object().toVariantMap();
}

} // namespace

int PageRouter::pageCodeForKey(const QString& key)
{
    // Read for each routing: the table is package data.
    const QVariantMap table = Resources::propertyList(QStringLiteral("LocalPageInfo")).toMap();
    // An entry must be a list, and its first element is the code. A missing key, another type and
    // an empty list all give -1.
    const QVariant entry = table.value(key);
    if (!entry.isValid() || entry.typeId() != QMetaType::QVariantList || entry.toList().isEmpty())
        return -1;
    return int(ReplyValue::integerValue(entry.toList().first()));
}

bool PageRouter::openOutside(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Other programs get web pages and telephone numbers only, never files or scripts; a
    // telephone address is a number and nothing else ("tel:10086;touch …" goes nowhere).
    if (!RichTextLabel::isWebAddress(url) && !RichTextLabel::isTelephoneAddress(url)) {
        qCWarning(lcDelegate).noquote() << "not opened outside the client: neither a web page nor a number, scheme"
                                        << (scheme.isEmpty() ? QStringLiteral("(none)") : scheme);
        return false;
    }
    // Only the scheme and host are logged, so a telephone number or the query of a web address
    // stays out of the log.
    qCInfo(lcDelegate).noquote() << "opening outside the client:" << scheme << url.host();
    return PavoApplication::shared().openURL(url);
}

void PageRouter::localPageJumpWithUrl(const QString& target, int jumpType, const QString& title)
{
    if (target.isEmpty())
        return;
    if (jumpType == 1) {
        openOutside(QUrl(target));
        return;
    }
    if (jumpType != 0) {
        openWebScreen(title, target);
        return;
    }
    const int code = pageCodeForKey(target);
    // An unknown key selects the first tab instead of doing nothing. The title plays no part for
    // jump type 0.
    if (code < 0) {
        selectTab(0);
        return;
    }
    routePageCode(code);
}

void PageRouter::openWebScreen(const QString& title, const QString& address)
{
    // The web screen shows web pages, never a file of this machine or a script.
    const QUrl url(address);
    if (!WebsiteViewController::isWebAddress(url)) {
        qCWarning(lcDelegate).noquote() << "not opened in the web screen: an address of scheme"
                                        << (url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme());
        return;
    }
    // Tested before the screen is built, because openScreen uses the navigation stack without
    // testing it.
    if (tabBarNavigation())
        openScreen(PageJumpManger::webScreen(title, address), false);
}

void PageRouter::pushScreen(const std::shared_ptr<ViewController>& screen)
{
    const auto nav = tabBarNavigation();
    if (!nav || !screen)
        return;
    // Done only on this path: web screens and presented screens call openScreen directly and leave
    // the bar as it is.
    nav->setNavigationBarHidden(false);
    openScreen(screen, false);
}

// The caller must have made sure of a navigation stack and a screen. Ordinary routing just pushes
// or presents, while a handed-over link first removes open screens with the same layoutClassName.
void PageRouter::openScreen(const std::shared_ptr<ViewController>& screen, bool present)
{
    const auto nav = tabBarNavigation();
    if (!routingHandedOverLink_) {
        if (present)
            nav->presentViewController(screen, true);
        else
            nav->pushViewController(screen, true);
        return;
    }
    const QString kind = screen->layoutClassName();
    // Presented: the screen of that kind goes with what it presents.
    for (ViewController* p = nav->presentedViewController(); p; p = p->presentedViewController()) {
        // The loop stops at the first match, since dismissing that screen also takes away the ones
        // it presents.
        if (p->layoutClassName() == kind) {
            p->dismissViewController(false);
            break;
        }
    }
    // Pushed: taken out of the stack, the root (a tab) staying.
    QList<std::shared_ptr<ViewController>> stack = nav->viewControllers();
    const qsizetype before = stack.size();
    // Running from the top down means a removal shifts only entries already looked at. With root,
    // A, B, A and a new A, indexes 3 and 1 go and root, B remain.
    for (qsizetype i = stack.size() - 1; i > 0; --i)
        if (stack[i]->layoutClassName() == kind)
            stack.removeAt(i);
    if (present) {
        if (stack.size() != before)
            nav->setViewControllers(stack, false);
        nav->presentViewController(screen, true);
    } else if (stack.size() != before) {
        // The removal and the new screen go in as one stack change with one animation: root, A, B
        // and a new A become root, B, A.
        stack.append(screen);
        nav->setViewControllers(stack, true);
    } else {
        nav->pushViewController(screen, true);
    }
}

// The order of the tests matters: codes with their own handling must return before the screen
// factory is asked, because most of them have no screen there.
void PageRouter::routePageCode(int code)
{
    // Integer division makes this true for 600 to 699, which are ignored without a log entry.
    if (code / 100 == 6)
        return;
    if (code == 100 || code == 200 || code == 300 || code == 400 || code == 500) {
        const auto nav = tabBarNavigation();
        const auto tabs = shell_.pavoTabBarController();
        if (!shell_.accountStored() || !nav || !tabs)
            return;
        nav->popToRootViewControllerAnimated(false);
        // 100 gives index 0 and 400 gives 3. 500 gives 4, which is no tab, so that code only goes
        // back to the root.
        const int index = code / 100 - 1;
        if (index != tabs->currentSelectedIndex())
            selectTab(index);
        else if (code == 100 && tabs->firstBtnFlag())
            selectTab(0);  // the dial plate is hidden: the tap opens it
        return;
    }
    if (code == 534 || code == 535)
        return;
    // Without a mobile number the user is asked to bind one, and the alert's button leads on to
    // the bind-phone page.
    if (code == 521 && settings::mobile.value().isEmpty()) {
        if (routingHandedOverLink_ && AlertView::visibleAlert(kBindPhoneAlertTag))
            return;  // asked already
        AlertView::showTagged(kBindPhoneAlertTag, QStringLiteral("提示"), QStringLiteral("绑定手机后才能签到，请先绑定手机"),
                              this, QStringLiteral("取消"), {QStringLiteral("立刻绑定")});
        return;
    }
    if (code == 518) {
        if (PavoShareService* share = PavoShareService::shared()) {
            share->shareWithShowType(0, tabBarNavigation().get());
            share->setSmsShareText(settings::shareTextSms.value());
        } else {
            qCInfo(lcDelegate) << "page 518: this build has no share service";
        }
        return;
    }
    const std::shared_ptr<ViewController> screen = PageJumpManger::jumpPageControllerWithJumpIndex(code);
    if (!screen) {
        qCInfo(lcDelegate) << "page" << code << "opens no screen";
        // For 507, no screen means the catalogue has no binding entry that applies now, so
        // activation is offered instead. A handed-over link does not add a second alert while one
        // is showing.
        if (code == 507 && !(routingHandedOverLink_ && AlertView::visibleAlert(kActivateAlertTag)))
            AlertView::showTagged(kActivateAlertTag, localized("tip"), localized("un_charge_account_bindNumber"), this,
                                  localized("canner"), {localized("active_now")});
        return;
    }
    if (ScreenCatalogue::presentationOf(*screen) == ScreenPresentation::Present) {
        if (tabBarNavigation())
            openScreen(screen, true);
        return;
    }
    pushScreen(screen);
}

void PageRouter::handleCommonJumpProtocol(const QString& link)
{
    if (link.isEmpty())
        return;
    // Decoded as a whole before the search, so the prefix and the JSON may both arrive
    // percent-encoded. An ad prefix wins if both kinds occur.
    const QString text = QUrl::fromPercentEncoding(link.toUtf8());
    const QString ad = QString::fromLatin1(kAdPrefix);
    const QString inlinePrefix = QString::fromLatin1(kInlinePrefix);
    const qsizetype adAt = text.indexOf(ad);
    if (adAt >= 0) {
        // Happens for an ad link of any type; only type "1" then goes on to the recharge call.
        if (const auto nav = tabBarNavigation())
            nav->popToRootViewControllerAnimated(false);
        const QVariantMap json = jsonAfter(text, adAt + ad.size());
        if (ReplyValue::text(json.value(QStringLiteral("type"))) == QLatin1String("1"))
            ScreenCatalogue::call(shellLinks::rechargeAdvertisedGoods, json);
        return;
    }
    const qsizetype inlineAt = text.indexOf(inlinePrefix);
    if (inlineAt < 0)
        return;
    const QVariantMap json = jsonAfter(text, inlineAt + inlinePrefix.size());
    // The number becomes text again because it is used as a key of the page table, not as a page
    // code. Page 2000 skips the table and selects the recharge tab.
    const QString code = QString::number(ReplyValue::integerValue(json.value(QStringLiteral("page"))));
    if (code == QLatin1String("2000"))
        selectTab(2);
    else
        localPageJumpWithUrl(code, 0, QString(""));
}

void PageRouter::handleHandedOverLink(const QString& link)
{
    // The former value is restored, not simply false, so a nested call does not clear the flag for
    // the outer one.
    const bool outer = routingHandedOverLink_;
    routingHandedOverLink_ = true;
    handleCommonJumpProtocol(link);
    routingHandedOverLink_ = outer;
}

void PageRouter::selectTab(int index)
{
    if (const auto tabs = shell_.pavoTabBarController())
        tabs->selectTabBarIndex(index);
}

int PageRouter::selectedTab() const
{
    const auto tabs = shell_.pavoTabBarController();
    return tabs ? tabs->currentSelectedIndex() : 0;
}

std::shared_ptr<ViewController> PageRouter::tabScreen(int index) const { return shell_.tabScreen(index); }

std::shared_ptr<CustomNavigationController> PageRouter::tabBarNavigation() const { return shell_.tabBarNavigation(); }

// ---- alerts ----

void PageRouter::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    if (buttonIndex == alert->cancelButtonIndex())
        return;
    // The tag tells which question was answered. Both answers go through the page table, so it
    // decides where they lead.
    if (alert->tag() == kBindPhoneAlertTag)
        localPageJumpWithUrl(QString::fromLatin1(pageCodes::bindPhone), 0, QString());
    else if (alert->tag() == kActivateAlertTag)
        localPageJumpWithUrl(QString::fromLatin1(pageCodes::moreTab), 0, QString());
}
