// The application delegate: launch sequence, window and tabs, lifecycle. Its roles, each
// knowing it through an interface of its own: the requests and replies (ServerMessages), the
// page router (PageRouter), the session (SignInSession: sign-in state, login stack,
// configuration, logout) and the pushes (PushMessages).
#include "app/shell/PavoClientDelegate.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/SignInSession.h"
#include "app/shell/PageControlViewController.h"
#include "app/shell/PageJumpManger.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/shell/ShellStacks.h"
#include "app/navigation/PavoTabBarController.h"
#include "call/CallManager.h"
#include "call/SelectVPSController.h"
#include "contact/ContactManager.h"
#include "core/AccountRecord.h"
#include "core/ArchivedList.h"
#include "core/FMDataBaseManager.h"
#include "core/MakeTelePhoneCellDataNode.h"
#include "core/MutilPointDetectController.h"
#include "core/PublicFunction.h"
#include "core/PushChannel.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Clock.h"
#include "platform/HandsetServices.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "ui/AlertView.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <utility>

Q_LOGGING_CATEGORY(lcDelegate, "pavo.delegate")

using namespace ui;

namespace {

// The delegate that launched last, not owned. Its launch sets the pointer and its destructor
// clears it, so callers must expect null before and after.
PavoClientDelegate* gShared = nullptr;

// The four tabs' screens, and the title a missing one shows in its place.
struct TabScreen {
    // A reference, not a copy: the key has to outlive the table.
    const ScreenKey& key;
    const char* title;
};
// The order is the tab index: tabScreen(0) is the dial tab and tabScreen(3) is More.
const TabScreen kTabScreens[] = {
    {shellScreens::dialTab, "拨号"},
    {shellScreens::contactsTab, "联系人"},
    {shellScreens::rechargeTab, "充值"},
    {shellScreens::moreTab, "更多"},
};

// A tab whose screen this build does not have: its title, nothing else.
class MissingTabScreen : public ViewController {
public:
    explicit MissingTabScreen(const QString& title)
    {
        // The title is set in two places: title() feeds the label and the bar's title view, the
        // tab item keeps its own.
        setTitle(title);
        tabBarItem().title = title;
    }
    void loadView() override
    {
        auto* v = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
        v->setBackgroundColor(style::groupedBackground.color());
        auto* label = new Label(QRectF(0, 180, style::windowWidth, 40), v);
        label->setObjectName(QStringLiteral("missingTabTitle"));
        label->setText(title());
        label->setFont(Font::named(QStringLiteral("STHeitiSC-Medium"), 22));
        label->setTextColor(style::inactive.color());
        label->setTextAlignment(TextAlignment::Center);
        // The label's width follows the view, while a change in height goes into the space above
        // and below it.
        label->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);
        setView(v);
    }
    void viewWillAppear(bool animated) override
    {
        ViewController::viewWillAppear(animated);
        // The tabs whose bar shows (contacts, More) name themselves in it.
        if (ViewController* tabs = tabBarController())
            tabs->navigationItem().setTitleView(CustomNavigationController::createTitleView(title()));
    }
};

} // namespace

// ---- services ----

PavoClientServices PavoClientServices::inert()
{
    // Every function assigned here does nothing or answers false, so the delegate can run its
    // whole launch without network, calls or databases.
    PavoClientServices s;
    s.request = [](int, int, const QVariantMap&) {};
    s.startCallEngine = [](const QString&, const QString&, const QString&) {};
    s.stopCallEngine = [] {};
    s.isCalling = [] { return false; };
    s.selectOptimalVPS = [] {};
    s.loadRegionData = [](const QString&) {};
    s.createUserDatabase = [](const QString&) {};
    s.loadAllContact = [] {};
    s.stopContacts = [] {};
    s.createGloabDatabase = [](const QString&) {};
    s.closeDatabases = [] {};
    s.setDetectorDelegate = [](MutilPointDetectControllerDelegate*) {};
    s.findValidHttpServer = [] {};
    s.stopTestHttpServer = [] {};
    s.registerForRemoteNotifications = [] {};
    s.unregisterForRemoteNotifications = [] {};
    s.openContactShortcut = [](int) { return false; };
    s.shortVersion = s.bundleVersion = QStringLiteral("1.0.0");
    return s;
}

PavoClientServices PavoClientServices::real()
{
    PavoClientServices s;
    s.request = [](int method, int type, const QVariantMap& info) {
        WebServerController::sharedInstance().requestHttpServer(method, type, info);
    };
    // Shared by the start and stop functions below. Copies of the services hold the same flag, so
    // a stop through one copy sees a start made through another.
    auto started = std::make_shared<bool>(false);
    s.startCallEngine = [started](const QString& platform, const QString& name, const QString& version) {
        CallManager& cm = CallManager::shareInstance();
        cm.setPlatform(platform);
        cm.setName(name);
        cm.setVersion(version);
        // A failed start is only logged. The flag is set all the same, so that stopCallEngine
        // still takes the engine down.
        if (!cm.sp_start())
            qCWarning(lcDelegate) << "the call engine did not start";
        *started = true;
    };
    s.stopCallEngine = [started] {
        // Without a start before it, or when called a second time, the stop does not touch
        // CallManager.
        if (!*started)
            return;
        *started = false;
        CallManager& cm = CallManager::shareInstance();
        // A call in progress is hung up and the ring closed while the engine still exists;
        // sp_destory() comes last.
        if (cm.isCalling())
            cm.sp_hangup_call();
        cm.openOrCloseRing(false);
        cm.sp_destory();
    };
    // The call screen's flag covers a call-back too, which the call engine never sees.
    s.isCalling = [] {
        // The link is looked up at each call, so a screen may offer it after these services were
        // made. Without it only the call engine is asked.
        const auto callScreenShown = ScreenCatalogue::linked(shellLinks::callScreenShown);
        return (callScreenShown && callScreenShown()) || CallManager::shareInstance().isCalling();
    };
    s.openContactShortcut = [](int recordId) {
        const auto open = ScreenCatalogue::linked(shellLinks::openContactShortcut);
        return open && open(recordId);
    };
    s.selectOptimalVPS = [] { SelectVPSController::shareInstance().selectOptimalVPS(); };
    s.loadRegionData = [](const QString& path) {
        ContactManager::shareInstance().myPhoneOwnerShipEngine().loadDataWithFilePath(path);
    };
    s.createUserDatabase = [](const QString& uid) { ContactManager::shareInstance().createUserDataBaseWithUserID(uid); };
    s.loadAllContact = [] { ContactManager::shareInstance().loadAllContact(); };
    s.stopContacts = [] {
        // New loading is forbidden before the waits. The other way round, a load could begin once
        // the wait was over.
        ContactManager::shareInstance().setCanLoadData(false);
        ContactManager::shareInstance().waitUntilIdle();
        ContactManager::shareInstance().myPhoneOwnerShipEngine().waitUntilLoaded();
    };
    s.createGloabDatabase = [](const QString& path) { FMDataBaseManager::shareInstance().createGloabDatabase(path); };
    s.closeDatabases = [] {
        // The download is waited for first, so that it has ended before the user's database
        // closes.
        WebServerController::sharedInstance().waitForAdImageDownload();
        FMDataBaseManager::shareInstance().closeUserDatabase();
    };
    s.setDetectorDelegate = [](MutilPointDetectControllerDelegate* d) {
        MutilPointDetectController::shareInstance().setDelegate(d);
    };
    s.findValidHttpServer = [] { MutilPointDetectController::shareInstance().findValidHttpServer(); };
    s.stopTestHttpServer = [] { MutilPointDetectController::shareInstance().stopTestHttpServer(); };
    s.registerForRemoteNotifications = [] {
        // Neither callback holds a delegate. Each looks up the shared one when it runs, so a token
        // or push that comes after the delegate is gone is dropped.
        PushChannel::shared().start(
            [](const QByteArray& token) {
                // The desktop shows every push: in the window, or through its notifications.
                if (PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate())
                    d->push().didRegisterForRemoteNotificationsWithDeviceToken(token, true);
            },
            [](const QVariantMap& push) {
                if (PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate())
                    d->push().deliverRemoteNotification(push);
            });
    };
    s.unregisterForRemoteNotifications = [] { PushChannel::shared().stop(); };
    // A key missing from the list gives an empty version string, not an error.
    const QVariantMap info = Resources::propertyList(QStringLiteral("Info")).toMap();
    s.shortVersion = info.value(QStringLiteral("CFBundleShortVersionString")).toString();
    s.bundleVersion = info.value(QStringLiteral("CFBundleVersion")).toString();
    return s;
}

// ---- the delegate ----

PavoClientDelegate::PavoClientDelegate(PavoClientServices services) : services_(std::move(services)) {}

PavoClientDelegate::~PavoClientDelegate()
{
    // Links are withdrawn by key, whoever offered them. If a newer delegate has launched since,
    // the keys carry its functions, and withdrawing here would take those away.
    if (gShared == this)
        withdrawShellLinks();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (auto login = loginNavigation())
        if (AbstractView* v = login->viewProps())
            v->removeFromSuperview();
    // The window may have been handed in and outlive the delegate, so it must let go of the tab
    // stack.
    if (window_)
        window_->setRootViewController(nullptr);
    if (gShared == this)
        gShared = nullptr;
}

PavoClientDelegate* PavoClientDelegate::sharePavoClientDelegate() { return gShared; }

// ---- the shell's links ----

template <typename Signature>
void PavoClientDelegate::offerLink(const LinkKey<Signature>& key, std::type_identity_t<std::function<Signature>> fn)
{
    // Signature is deduced from the key alone, since type_identity_t keeps fn out of the
    // deduction. That is what lets callers pass a plain lambda.
    ScreenCatalogue::offer(key, std::move(fn));
    // The key is captured by reference, so it must outlive the delegate, whose destructor may
    // still run this.
    withdrawals_.append([&key] { ScreenCatalogue::withdraw(key); });
}

void PavoClientDelegate::offerShellLinks()
{
    // Offers of an earlier launch go first, or withdrawals_ would hold two entries for each key.
    // The functions offered below capture this, so they must not stay in the catalogue longer than
    // the delegate.
    withdrawShellLinks();
    offerLink(shell::localPageJumpWithUrl, [this](const QString& target, int jumpType, const QString& title) {
        router_.localPageJumpWithUrl(target, jumpType, title);
    });
    offerLink(shell::handleCommonJumpProtocol, [this](const QString& link) { router_.handleCommonJumpProtocol(link); });
    offerLink(shell::selectTab, [this](int index) { router_.selectTab(index); });
    offerLink(shell::userIsLogined, [this] { return session_.userIsLogined(); });
    // Goes through the delegate and not straight to the session, because the delegate's setter
    // also registers for pushes on a sign-in.
    offerLink(shell::setUserIsLogined, [this](bool on) { setUserIsLogined(on); });
    offerLink(shell::logOut, [this] { session_.logOut(); });
    offerLink(shell::clientConfigurationWithKey,
              [this](const QString& key) { return session_.getClientConfigurationWithKey(key); });
    offerLink(shell::getTempletConfigure, [this] { server_.getTempletConfigure(); });
    offerLink(shell::getRecharegeListData, [this] { server_.getRecharegeListData(); });
    offerLink(shell::checkRechargeState, [this] { server_.checkRechargeState(); });
    offerLink(shell::getSysMessage, [this] { server_.getSysMessage(); });
    offerLink(shell::getUserInfo, [this] { server_.getUserInfo(); });
    offerLink(shell::getAdInfoList, [this] { server_.getAdInfoList(); });
    offerLink(shell::handleTokenReport, [this] { server_.handleTokenReport(); });
    offerLink(shell::displayUpdateView, [this] { server_.displayUpdateView(); });
    // A plain pointer: the delegate keeps the ownership, and callers get null until buildTabBar()
    // has made the stack.
    offerLink(shell::tabBarStack, [this] { return tabBarNavigation_.get(); });
    offerLink(shell::loginStack, [this] { return loginNavigation().get(); });
}

void PavoClientDelegate::withdrawShellLinks()
{
    // The exchange empties the list before the first call, so a withdrawal that led back here
    // would find nothing to repeat.
    for (const auto& withdraw : std::exchange(withdrawals_, {}))
        withdraw();
}

// ---- the session's face ----

QString PavoClientDelegate::operatorFilePath() { return SignInSession::operatorFilePath(); }

QVariantMap PavoClientDelegate::withOperatorFile(QVariantMap packaged) { return SignInSession::withOperatorFile(std::move(packaged)); }

QVariantMap PavoClientDelegate::getClientConfigurationWithKey(const QString& key) const
{
    return session_.getClientConfigurationWithKey(key);
}

QVariantMap PavoClientDelegate::clientConfigurationWithKey(const QString& key)
{
    return SignInSession::clientConfigurationWithKey(key);
}

bool PavoClientDelegate::accountStored() const { return session_.accountStored(); }

bool PavoClientDelegate::presentLoginScreen() { return session_.presentLoginScreen(); }

std::shared_ptr<CustomNavigationController> PavoClientDelegate::loginNavigation() const { return session_.loginNavigation(); }

void PavoClientDelegate::clearLastAccountInfo() { session_.clearLastAccountInfo(); }

void PavoClientDelegate::setUserIsLogined(bool on)
{
    // Taken before the session changes. Only the step from signed out to signed in counts: setting
    // true twice registers once.
    const bool signingIn = on && !session_.userIsLogined();
    session_.setUserIsLogined(on);
    // Before the launch nothing is registered here; startCallEngineAndShare() does it then.
    if (signingIn && launched_ && services_.registerForRemoteNotifications)
        services_.registerForRemoteNotifications();
}

bool PavoClientDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions)
{
    (void)launchOptions;
    // Screens created during the launch reach the shell from the start.
    gShared = this;
    launched_ = true;
    offerShellLinks();
    resetLaunchState();
    // The settings come before the steps that read them: the call engine is started with brandId
    // and version, and the first-run pages depend on the configuration read here.
    seedSettings();
    // Comes before buildMainWindow(), which opens the user's database and starts loading the
    // contacts at its end.
    startContactServices();
    buildMainWindow();
    startCallEngineAndShare();
    followLaunchPush();
    startServerDetection();
    return true;
}

void PavoClientDelegate::resetLaunchState()
{
    settings::needReloadRechargeData.setValue(true);
    server_.setBShowUpdateView(false);
    mutilPointLblStr_ = QString("");
    HandsetServices::shared().setStatusBarStyle(HandsetServices::StatusBarStyleLightContent);
}

void PavoClientDelegate::seedSettings()
{
    // The package changed since the last run: ask for the whole default configuration.
    const QString storedVersion = settings::version.value();
    if (storedVersion != services_.shortVersion)
        settings::defaultSameFlag.setValue(QString());
    seedFirstLaunchSettings();
    readOperatorConfiguration();
    settings::newAccountFirstLoginFlag.setValue(QStringLiteral("0"));
    settings::version.setValue(services_.bundleVersion);
    makeSessionId();
    // Replies are observed before buildMainWindow() runs, since its check of an interrupted
    // password change may already send a login.
    server_.observeReplies();
}

void PavoClientDelegate::seedFirstLaunchSettings()
{
    // The defaults below are written once for a settings store. Later launches return here and
    // keep what has changed since.
    if (settings::firstLoadApp.value())
        return;
    settings::firstLoadApp.setValue(true);
    settings::autoRegist.setValue(true);
    settings::sendToFriendsHide.setValue(QStringLiteral("hide"));
    settings::rechargeTipText.setValue(Resources::localizedString(QStringLiteral("tip_Scroll_Text")));
    settings::rechargeTipShowTime.setValue(QStringLiteral("10"));
    settings::needShowRewardRules.setValue(true);
    MakeTelePhoneCellDataNode node;
    node.name = QString("");
    node.title = QStringLiteral("小智推荐");
    node.subtitle = QStringLiteral("最快赚花费");
    node.isshow = QStringLiteral("y");
    node.isRecommondCell = QStringLiteral("y");
    // Replaces the whole list with this one archived cell. The flag tested above keeps a later
    // launch from wiping cells added since.
    settings::makeTelephoneList.setValue(QVariantList{ArchivedList::archive(node)});
    HandsetServices::shared().setApplicationIconBadgeNumber(0);
}

void PavoClientDelegate::readOperatorConfiguration()
{
    const QVariant config = Resources::propertyList(QStringLiteral("OEMConfigure"));
    session_.setConfiguration(config);
    // Without this section nothing below is written, and the settings of the last run stay in
    // force.
    if (hasAppConfiguration() && appConfiguration().contains(QStringLiteral("ios_software_info"))) {
        const QVariantMap info = appConfiguration().value(QStringLiteral("ios_software_info")).toMap();
        // A key missing from the section gives an empty string. The number's test below and the
        // settings that are to be cleared depend on that.
        auto text = [&info](const char* key) { return info.value(QString::fromLatin1(key)).toString(); };
        const QString numbers = text(settings::appContactNumbers.name());
        // Filled in once: a stored number stays, and the name is written only together with the
        // number, so that the two remain a pair.
        if (!numbers.isEmpty() && settings::appContactNumbers.value().isEmpty()) {
            settings::appContactNumbers.setValue(numbers);
            settings::appContactName.setValue(text(settings::appContactName.name()));
        }
        settings::appStoreId.setValue(QString::fromLatin1(PageJumpManger::kAppStoreId));
        // A value missing from the section clears the setting.
        settings::webSiteUrl.setValue(text("ios_software_website"));
        settings::brandId.setValue(text("ios_software_brandid"));
        settings::publicKey.setValue(text("ios_software_server_key"));
        settings::inviteNumber.setValue(text("ios_software_invite_id"));
        settings::customerServicePhone.setValue(text("ios_software_service_phone"));
        settings::customerServiceQQ.setValue(text("ios_software_service_qq"));
        settings::paySource.setValue(text("ios_appstore_paysource"));
        settings::phoneType.setValue(QStringLiteral("iphone-app"));
        // A server address the client already uses (found by detection, or given at
        // start) stays.
        if (settings::mainServerAddress.value().isEmpty())
            settings::mainServerAddress.setValue(text("ios_software_server_address"));
        // Like the settings after it, this one gets its default only while empty, so a value set
        // since then survives the next launch.
        if (settings::agwAnType.value().isEmpty())
            settings::agwAnType.setValue(QStringLiteral("1"));
        if (settings::agwKnType.value().isEmpty())
            settings::agwKnType.setValue(QStringLiteral("1"));
        if (settings::invitedWay.value().isEmpty())
            settings::invitedWay.setValue(QStringLiteral("ad"));
        // The code decides for all three settings. A stored "+1" keeps its own country name and
        // account flag, while an empty code sets the three together.
        if (settings::currentCountryCode.value().isEmpty()) {
            settings::currentCountryCode.setValue(QStringLiteral("+86"));
            settings::currentCountryName.setValue(QStringLiteral("中国"));
            settings::isChinaAccount.setValue(true);
        }
        softwareName_ = text("ios_software_name");
    }
}

void PavoClientDelegate::makeSessionId()
{
    // The id is made once and kept over later launches; only an empty setting brings a new one.
    if (!settings::moPhoneSid.value().isEmpty())
        return;
    const qint64 seconds = Clock::shared().now().toSecsSinceEpoch();
    // The clock's second is the seed, so under a fixed clock the id comes out the same each time.
    QRandomGenerator random{quint32(seconds)};
    const quint32 r = random.generate();
    // The remainder plus 1000 lies between 1000 and 1999, so the tail has four digits whatever r
    // is. With 1700000000 seconds and r = 123456789 it is 789 + 1000 = 1789, and the id reads
    // "S17000000001789".
    settings::moPhoneSid.setValue(QStringLiteral("S%1%2").arg(seconds).arg(r % 1000 + 1000));
}

void PavoClientDelegate::startContactServices()
{
    // The region file loads on a thread of its own.
    const QString region = Resources::pathForResource(QStringLiteral("upbkAtt"), QStringLiteral("dat"));
    // A missing region file is no reason to stop the launch: it is logged and the rest goes on.
    if (!region.isEmpty())
        services_.loadRegionData(region);
    else
        qCWarning(lcDelegate) << "the package has no region data file";
    const QString gloab = FMDataBaseManager::gloabDatabasePath();
    if (!gloab.isEmpty())
        services_.createGloabDatabase(gloab);
}

void PavoClientDelegate::startCallEngineAndShare()
{
    // Reads settings that seedSettings() has written, so it must come after it.
    services_.startCallEngine(QStringLiteral("ios"), settings::brandId.value(), settings::version.value());
    // shared() may be null, and the launch then goes on without sharing.
    if (PavoShareService* share = PavoShareService::shared())
        share->initShare();
    // Registers whether or not an account is signed in. A sign-in after the launch registers again
    // through setUserIsLogined().
    services_.registerForRemoteNotifications();
}

void PavoClientDelegate::followLaunchPush()
{
    // A push that launched the client is acted on once launching has finished.
    NotificationCenter::defaultCenter().addObserver(this, PavoApplication::kDidFinishLaunchingNotification,
                                                    [this](const Notification& n) {
                                                        // userInfo holds the launch options.
                                                        // PavoApplication::launch() posts this after the
                                                        // delegate's launch method has returned, so the
                                                        // window, the tabs and the login decision are in
                                                        // place when the push is handled.
                                                        push_.didResponseNotifications(n.userInfo);
                                                    });
}

void PavoClientDelegate::startServerDetection()
{
    services_.selectOptimalVPS();
    // Only the receiver is set here. The search for a server begins with the first activation,
    // which follows the launch.
    services_.setDetectorDelegate(this);
}

QRectF PavoClientDelegate::dialPlateRect(const QSizeF& navigationViewSize, bool tallScreen)
{
    // The handset's screen of 640 x 1136 pixels on system 7 and later; 86 for every other.
    const double g = tallScreen ? 72 : 86;
    // With a tall screen and a view 568 high, y is 568 - 225 - 69 - 44 - 86 + 72 = 216. Otherwise
    // g cancels the 86, and a view 480 high gives 480 - 225 - 69 - 44 = 142. The plate keeps to
    // the right edge: x is 0 when the view is as wide as style::windowWidth.
    return QRectF(navigationViewSize.width() - style::windowWidth, navigationViewSize.height() - 225 - 69 - 44 - 86 + g,
                  style::windowWidth, 225);
}

void PavoClientDelegate::buildMainWindow()
{
    // The steps build on each other: the tab bar takes the screens, the dial plate measures the
    // navigation view and the window, and showTabBar() puts the finished stack into the window.
    adoptWindow();
    placeTabScreens();
    buildTabBar();
    placeDialPlate();
    showTabBar();
    decideLogin();
    showFirstRunPages();
    server_.showUpdateReminder();
    // Comes after decideLogin(), which has by then opened the user's database for a stored
    // account.
    services_.loadAllContact();
}

void PavoClientDelegate::adoptWindow()
{
    // A window handed in with the services is only borrowed. Otherwise ownWindow_ owns one made
    // here, and window_ points to the window in use either way.
    window_ = services_.window;
    if (!window_) {
        ownWindow_ = std::make_unique<Window>(QSizeF(style::windowWidth, style::windowHeight));
        // The desktop's window may be made larger: the handset's screen scales with it.
        ownWindow_->placeOnStage();
        window_ = ownWindow_.get();
    }
}

void PavoClientDelegate::placeTabScreens()
{
    // A tab whose screen is missing shows its title.
    tabScreens_.clear();
    // Each table entry adds exactly one screen, found or not, so a missing one does not shift the
    // indexes of the others.
    for (const TabScreen& tab : kTabScreens) {
        std::shared_ptr<ViewController> screen = ScreenCatalogue::make(tab.key);
        if (!screen)
            screen = std::make_shared<MissingTabScreen>(QString::fromUtf8(tab.title));
        tabScreens_.append(screen);
    }
}

void PavoClientDelegate::buildTabBar()
{
    pavoTabBarController_ = std::make_shared<PavoTabBarController>();
    pavoTabBarController_->setViewControllers(tabScreens_);
    // The tab bar is built once its view lies in the navigation stack.
    tabBarNavigation_ = std::make_shared<CustomNavigationController>(pavoTabBarController_);
    tabBarNavigation_->setNavigationBarHidden(true);
    pavoTabBarController_->customTabBar();
}

void PavoClientDelegate::placeDialPlate()
{
    // Whether the screen is tall is judged by the window, while the plate's position comes from
    // the navigation view.
    const bool tall = style::isTallHeight(window_->frame().height());
    const QSizeF size = tabBarNavigation_->viewProps()->frame().size();
    // A navigation view whose width or height is still zero cannot place the plate; the window's
    // size is used instead.
    ScreenCatalogue::call(shellLinks::placeDialPlate, dialPlateRect(size.isEmpty() ? window_->frame().size() : size, tall));
}

void PavoClientDelegate::showTabBar()
{
    // The theme is applied before the window shows, so the bar does not appear unthemed first.
    CustomNavigationController::applyTheme(tabBarNavigation_->navigationBar());
    window_->setRootViewController(tabBarNavigation_);
    window_->makeKeyAndVisible();
    // From here the window's focus and minimising drive the application state. launched_ is
    // already set in PavoApplication by now, so these events are not ignored.
    PavoApplication::shared().followWindow(window_->window());
}

void PavoClientDelegate::decideLogin()
{
    // A password change whose answer never came: signed in with the stored password for
    // now, the server is asked which of the two holds.
    if (server_.checkInterruptedPasswordChange())
        qCInfo(lcDelegate) << "a password change ended without its answer: the server is asked which password holds";
    if (accountStored()) {
        // The session's setter is used and not the delegate's: launched_ is already true, so the
        // delegate's would register for pushes here and startCallEngineAndShare() would do it
        // again.
        session_.setUserIsLogined(true);
        services_.createUserDatabase(settings::accountId.value());
    } else {
        session_.setUserIsLogined(false);
        // Done before the login screen is presented, so that no half-opened account is left when
        // it appears.
        if (AccountRecord::dropUnfinishedSignIn())
            qCInfo(lcDelegate) << "an account opened without its second step: the login screen, no account id";
        presentLoginScreen();
    }
}

void PavoClientDelegate::showFirstRunPages()
{
    const QVariantMap start = getClientConfigurationWithKey(QStringLiteral("ios_function_start"));
    // The switch is the text "1". Any other value, or a missing section, leaves the pages off.
    if (start.value(QStringLiteral("ios_function_open")).toString() == QLatin1String("1") &&
        !settings::showSlidScreenFlag.value()) {
        // Without a page to show there is nothing to swipe past: the pages stay unshown.
        if (PageControlViewController::configuredPageCount() >= 1) {
            // Marked as shown before they appear, not when the last one is passed: a client closed
            // halfway through does not show them again.
            settings::showSlidScreenFlag.setValue(true);
            PageControlViewController::showOn(window_);
        } else {
            // The flag stays unset here, so pages that a later configuration brings will still be
            // shown.
            qCWarning(lcDelegate) << "first-run pages switched on without pages";
        }
    }
}

// An index outside the list, or a call before placeTabScreens(), gives a null pointer.
std::shared_ptr<ViewController> PavoClientDelegate::tabScreen(int index) const { return tabScreens_.value(index); }

// ---- the server messages' shell ----

void PavoClientDelegate::sendRequest(int type, const QVariantMap& info)
{
    // The first argument, the method, is 0 for whatever type is sent from here.
    if (services_.request)
        services_.request(0, type, info);
}

void PavoClientDelegate::showLoginScreen()
{
    // The state changes first, so the login screen opens with the session already signed out.
    session_.setUserIsLogined(false);
    presentLoginScreen();
}

// ---- lifecycle ----

void PavoClientDelegate::applicationDidBecomeActive()
{
    if (PavoShareService* share = PavoShareService::shared())
        share->becomeActive();
    // The lambda carries a weak pointer to life_, which goes when the delegate goes. A run that
    // comes too late finds it expired and does not touch this.
    Scheduler::shared().runOnMain([this, life = std::weak_ptr<int>(life_)] {
        if (life.lock())
            services_.findValidHttpServer();
    });
    // Each activation schedules its own run.
    Scheduler::shared().after(kActivationDelayMs, [this, life = std::weak_ptr<int>(life_)] {
        if (life.lock())
            server_.runActivationRequests();
    });
}

// Ends the server search that the activation started; the next activation starts another.
void PavoClientDelegate::applicationWillResignActive() { services_.stopTestHttpServer(); }

void PavoClientDelegate::applicationDidEnterBackground()
{
    // One short background task. Its wait is a timer: the main thread never blocks.
    auto task = std::make_shared<PavoApplication::TaskId>(PavoApplication::kInvalidTask);
    *task = PavoApplication::shared().beginBackgroundTask([task] {
        // The id sits in a shared cell because it is not known yet when this handler is made.
        // Resetting the cell tells the timers below that the task is over.
        PavoApplication::shared().endBackgroundTask(*task);
        *task = PavoApplication::kInvalidTask;
    });
    if (*task == PavoApplication::kInvalidTask)
        return;
    Scheduler::shared().after(kBackgroundDelayMs, [task] {
        // The task expired during the first wait: there is nothing left to hold or to end.
        if (*task == PavoApplication::kInvalidTask)
            return;
        Scheduler::shared().after(kBackgroundHoldMs, [task] {
            // If the task expired during the hold, the cell is kInvalidTask, for which
            // endBackgroundTask() finds no entry and does nothing.
            PavoApplication::shared().endBackgroundTask(*task);
            *task = PavoApplication::kInvalidTask;
        });
    });
}

void PavoClientDelegate::didReceiveLocalNotification(const QVariantMap& userInfo)
{
    // PavoApplication makes the state Inactive before it delivers a notification the person
    // opened. One that merely falls due while the client is Active or in Background ends here.
    if (PavoApplication::shared().applicationState() != ApplicationState::Inactive)
        return;
    // The badge ends at 0. The step over 1 makes that a change even when it was 0 before.
    HandsetServices::shared().setApplicationIconBadgeNumber(1);
    HandsetServices::shared().setApplicationIconBadgeNumber(0);
    // The page code it carries (the daily reminder's check-in) is not acted on: opening it
    // only brings the client to the front.
    (void)userInfo;
}

void PavoClientDelegate::shutdown()
{
    // Nothing may still run when the process ends: the call engine with its audio threads,
    // the contact threads, the downloads, and the databases.
    NotificationCenter::defaultCenter().removeObserver(this);
    server_.stopObserving();
    // The receiver is removed before the search is stopped, so a result that arrives during the
    // shutdown does not come back to this delegate.
    services_.setDetectorDelegate(nullptr);
    services_.stopTestHttpServer();
    if (services_.unregisterForRemoteNotifications)
        services_.unregisterForRemoteNotifications();
    services_.stopCallEngine();
    services_.stopContacts();
    // Comes after stopContacts(), whose real version waits for the contact work to end; closing
    // earlier could take a database away from a running load.
    services_.closeDatabases();
}

// ---- server detection ----

void PavoClientDelegate::startDetectPoint(int index)
{
    // The lambda holds only the number and not the delegate, so it needs no life_ check, unlike
    // netDidNormal().
    Scheduler::shared().runOnMain([index] { qCDebug(lcDelegate) << "detecting server" << index; });
}

void PavoClientDelegate::endDetectPoint(int index, int state)
{
    Scheduler::shared().runOnMain([index, state] { qCDebug(lcDelegate) << "server" << index << "state" << state; });
}

void PavoClientDelegate::failedDetectPoint()
{
    Scheduler::shared().runOnMain([] { qCInfo(lcDelegate) << "no server answered"; });
}

void PavoClientDelegate::netDidNormal()
{
    // Unlike the other reports, this one holds its caller until the main thread has run the lambda
    // and the new search has been asked for.
    Scheduler::shared().runOnMainAndWait([this, life = std::weak_ptr<int>(life_)] {
        if (life.lock())
            services_.findValidHttpServer();
    });
}

void PavoClientDelegate::appDidCloseWeb()
{
    Scheduler::shared().runOnMain([this, life = std::weak_ptr<int>(life_)] {
        if (!life.lock())
            return;
        // The alert is handed this, which is why an expired life_ has to return before it is made.
        AlertView::showTagged(0, Resources::localizedString(QStringLiteral("directCall_tip_title")),
                              Resources::localizedString(QStringLiteral("net_not_contact")), this,
                              Resources::localizedString(QStringLiteral("me_know")));
    });
}
