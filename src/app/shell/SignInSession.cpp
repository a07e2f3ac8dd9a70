/*
 * Lays the login stack over the tabs, runs the shell's side of a logout, and serves the
 * configuration that results from merging the operator's file into the packaged one. A stack put
 * on the window is owned by a WindowResident, which gives it up when its view leaves; the session
 * keeps just a weak pointer to that resident. Logging out passes an adapter to LogoutFlow, which
 * turns the flow's requests into calls on the call bridge, the router, the screen links and this
 * session. setConfiguration() has to run before the instance lookup finds anything, while the
 * static lookup can also read the package directly.
 */
#include "app/shell/SignInSession.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/LogoutFlow.h"
#include "app/shell/PageRouter.h"
#include "app/shell/PavoShareService.h"
#include "app/shell/ScreenCatalogue.h"
#include "call/CallManager.h"
#include "core/SettingKeys.h"
#include "core/PublicFunction.h"
#include "core/WebServerController.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Resources.h"
#include "ui/Window.h"

#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDelegate)

using namespace ui;

namespace {

// Keeps a controller whose view lies on the window (the login stack) for as long as the
// view stays there, and lets it go when the view leaves the window or is deleted.
class WindowResident : public QObject {
public:
    // The view is taken from the member, as the parameter has already been moved from; this relies
    // on vc_ being declared before view_.
    WindowResident(std::shared_ptr<ViewController> vc, QWidget* window)
        : vc_(std::move(vc)), window_(window), view_(vc_->view())
    {
        view_->installEventFilter(this);
        connect(view_, &QObject::destroyed, this, [this] { release(); });
    }
    std::shared_ptr<ViewController> controller() const { return vc_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ParentChange after the new parent is set, so parentWidget() already tells where
        // the view went. A change that leaves it on the same window releases nothing.
        if (watched == view_ && event->type() == QEvent::ParentChange && view_->parentWidget() != window_)
            release();
        return QObject::eventFilter(watched, event);
    }

private:
    // Can be reached twice, by the view leaving the window and then by its destruction; the empty
    // vc_ makes the second call do nothing. When the view is being destroyed, view_ is already
    // null.
    void release()
    {
        if (!vc_)
            return;
        if (view_)
            view_->removeEventFilter(this);
        if (vc_->isVisible()) {
            vc_->beginAppearanceTransition(false, false);
            vc_->endAppearanceTransition();
        }
        // The reference is handed on rather than dropped here, because this runs inside the view's
        // own event or destruction. The reset guarantees the null that the guard above and
        // loginNavigation() depend on.
        releaseLater(std::move(vc_));
        vc_.reset();
        deleteLater();
    }
    std::shared_ptr<ViewController> vc_;
    QPointer<QWidget> window_;
    QPointer<QWidget> view_;
};

} // namespace

bool SignInSession::accountStored() const
{
    return !settings::accountId.value().isEmpty() && !settings::accountPassword.value().isEmpty();
}

bool SignInSession::presentLoginScreen()
{
    Window* window = shell_.window();
    std::shared_ptr<ViewController> login = ScreenCatalogue::make(shellScreens::login);
    if (!login || !window)
        return false;
    if (AbstractView* v = login->viewProps())
        v->setFrame(window->bounds());
    auto nav = std::make_shared<CustomNavigationController>(login);
    nav->setIsNeedPopActive(true);
    QWidget* navView = nav->view();
    if (AbstractView* v = viewOf(navView))
        v->setFrame(window->bounds());
    window->presentView(navView);
    // Esc goes back on the login stack, never in the tabs it covers.
    ui::setBackHandler(navView, [weak = std::weak_ptr<CustomNavigationController>(nav)] {
        // A strong pointer in the handler would keep the stack alive for as long as the handler
        // exists. Once the stack is gone, the key counts as not handled.
        auto stack = weak.lock();
        return stack && stack->handleBack();
    });
    nav->beginAppearanceTransition(true, false);
    nav->endAppearanceTransition();
    // From here the resident holds the stack, since the local pointer ends with this method. The
    // resident has no parent and deletes itself in release(), which also clears loginResident_.
    loginResident_ = new WindowResident(nav, window);
    return true;
}

std::shared_ptr<CustomNavigationController> SignInSession::loginNavigation() const
{
    // The member is a plain QObject pointer because the resident's class is local to this source
    // file, hence the cast. Without a resident, or after its release, the result is null.
    auto* resident = dynamic_cast<WindowResident*>(loginResident_.data());
    return resident ? std::dynamic_pointer_cast<CustomNavigationController>(resident->controller()) : nullptr;
}

void SignInSession::clearLastAccountInfo()
{
    ScreenCatalogue::call(shellLinks::clearDialInput);
}

// ---- logout ----

// Logout as the client runs it: the call bridge (CallManager), the API client's outstanding
// requests, the share service, the daily reminder (its group's link), and the session with
// the tab bar it lies over. The call in progress is ended by whoever offers to end it (the
// call screens, through shellLinks::endCallInProgress: its record and its screen go as after
// a hang-up), else by the bridge itself.
class SignInSession::Logout final : public LogoutShell {
public:
    explicit Logout(SignInSession& session) : session_(session) {}

    void endCallInProgress() override
    {
        // The link goes first so that the call's record and screen are dealt with; the bridge
        // hangs up just when a call is still running afterwards.
        ScreenCatalogue::call(shellLinks::endCallInProgress);
        CallManager& bridge = CallManager::shareInstance();
        if (bridge.isCalling())
            bridge.sp_hangup_call();
    }
    bool sipIsRegistered() override { return CallManager::shareInstance().sp_is_registered(); }
    void unregisterSip() override { CallManager::shareInstance().sp_unregister(); }
    void stopOutstandingRequests() override { WebServerController::sharedInstance().stopAllRequests(); }
    void clearShareAccount() override
    {
        if (PavoShareService* share = PavoShareService::shared())
            share->clearShareAccount();
    }
    void cancelSignReminder() override { ScreenCatalogue::call(shellLinks::cancelSignReminder); }
    void clearLastAccountInfo() override { session_.clearLastAccountInfo(); }
    void presentLoginScreen() override { session_.presentLoginScreen(); }
    void popTabBarNavigationToRoot() override
    {
        if (auto nav = session_.router_.tabBarNavigation())
            nav->popToRootViewControllerAnimated(false);
    }
    int selectedTab() const override { return session_.router_.selectedTab(); }
    void selectTab(int index) override { session_.router_.selectTab(index); }
    void setUserIsLogined(bool on) override { session_.setUserIsLogined(on); }

private:
    SignInSession& session_;
};

void SignInSession::logOut()
{
    // Holds a reference to this session and lives on the stack, so it is valid only until
    // onLogOut() returns.
    Logout shell(*this);
    LogoutFlow::onLogOut(shell);
}

QString SignInSession::operatorFilePath() { return Paths::configDir() + QStringLiteral("/operator.plist"); }

// Merges one level deep: a packaged {a: {x: 1, y: 2}} with a file of {a: {y: 3}, b: {z: 4}} gives
// {a: {x: 1, y: 3}, b: {z: 4}}. An entry that is itself a dictionary is replaced whole. The file
// is read again at each call.
QVariantMap SignInSession::withOperatorFile(QVariantMap packaged)
{
    if (!QFileInfo::exists(operatorFilePath()))
        return packaged;
    QString why;
    const QVariant delivered = PropertyList::readFile(operatorFilePath(), &why);
    if (delivered.typeId() != QMetaType::QVariantMap) {
        // The file may hold secrets: its path is named, never its text.
        qCWarning(lcDelegate).noquote() << "the operator's configuration file is not read:" << why;
        return packaged;
    }
    const QVariantMap sections = delivered.toMap();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        // A top-level value that is not a dictionary is no section and leaves the packaged one as
        // it was.
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap section = packaged.value(it.key()).toMap();
        const QVariantMap entries = it.value().toMap();
        for (auto e = entries.begin(); e != entries.end(); ++e)
            section.insert(e.key(), e.value());
        packaged.insert(it.key(), section);
    }
    return packaged;
}

void SignInSession::setConfiguration(const QVariant& packaged)
{
    // Anything but a dictionary clears the previous configuration too, and the operator's file is
    // then not consulted.
    hasConfiguration_ = packaged.isValid() && packaged.typeId() == QMetaType::QVariantMap;
    appConfiguration_ = hasConfiguration_ ? withOperatorFile(packaged.toMap()) : QVariantMap();
}

QVariantMap SignInSession::getClientConfigurationWithKey(const QString& key) const
{
    if (key.isEmpty() || !hasConfiguration_)
        return {};
    return appConfiguration_.value(key).toMap();
}

QVariantMap SignInSession::clientConfigurationWithKey(const QString& key)
{
    // The launched client answers from what it read at launch. Without one, the package and the
    // operator's file are read at each call, and the file's sections count even if the package
    // yields no dictionary.
    if (const auto launched = ScreenCatalogue::linked(shell::clientConfigurationWithKey))
        return launched(key);
    if (key.isEmpty())
        return {};
    return withOperatorFile(Resources::propertyList(QStringLiteral("OEMConfigure")).toMap()).value(key).toMap();
}
