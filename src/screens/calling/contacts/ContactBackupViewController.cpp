#include "screens/calling/contacts/ContactBackupViewController.h"

#include "contact/ContactManager.h"
#include "core/ReplyValue.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBackup, "pavo.screens.backup")

namespace {
QString localized(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

// A restore that wrote nothing the subscriber asked for must not read as a success.
const char kRecoveryWriteFailed[] = "通讯录恢复失败，请稍后重试";
} // namespace

ContactBackupViewController::ContactBackupViewController() : ui::ViewController(QStringLiteral("ContactBackupViewController")) {}

ContactBackupViewController::~ContactBackupViewController()
{
    removeObservers();
}

QString ContactBackupViewController::escapeBackupDocument(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '\'';
        if (keep) {
            out.append(QChar(c));
        } else {
            out.append(u'%');
            out.append(QChar(hex[c >> 4]));
            out.append(QChar(hex[c & 15]));
        }
    }
    return out;
}

void ContactBackupViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("backupView", backupView_);
    bindings.outlet("restoreView", restoreView_);
    bindings.outlet("backupLable", backupLable_);
    bindings.outlet("backupInfoLable", backupInfoLable_);
    bindings.outlet("restoreLable", restoreLable_);
    bindings.outlet("restoreInfoLable", restoreInfoLable_);
    bindings.outlet("lastBackupInfoLable", lastBackupInfoLable_);
    bindings.outlet("lastRestoreInfoLable", lastRestoreInfoLable_);
    bindings.outlet("lastBackupTimeLable", lastBackupTimeLable_);
    bindings.outlet("lastRestoreTimeLable", lastRestoreTimeLable_);
}

void ContactBackupViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    backupLable_->setText(localized("contact_backup_backuplable_title"));
    backupInfoLable_->setText(localized("contact_backup_backupinfolable_title"));
    restoreLable_->setText(localized("contact_backup_restorelable_title"));
    restoreInfoLable_->setText(localized("contact_backup_restoreinfolable_title"));
    lastBackupInfoLable_->setText(localized("contact_backup_lastbackupinfo_title"));
    lastRestoreInfoLable_->setText(localized("contact_backup_lastrestoreinfo_title"));
    lastBackupTimeLable_->setText(localized("contact_backup_lasttime_title"));
    lastRestoreTimeLable_->setText(localized("contact_backup_lasttime_title"));

    addObservers();
    contactBackupInfo();

    for (ui::View* panel : {backupView_, restoreView_}) {
        panel->setBackgroundColor(ui::clearColor());
        panel->setBorderWidth(0.5);
        panel->setBorderColor(ui::rgb(138, 138, 138));
    }
    // Each panel is one big button.
    backupButton_ = new ui::Button(QRectF(backupView_->frame().topLeft(), backupView_->frame().size()));
    viewProps()->addSubview(backupButton_);
    backupButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { backupAction(); });
    restoreButton_ = new ui::Button(QRectF(restoreView_->frame().topLeft(), restoreView_->frame().size()));
    viewProps()->addSubview(restoreButton_);
    restoreButton_->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { recoveryAction(); });
}

void ContactBackupViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

// ---- observers ----

void ContactBackupViewController::addObservers()
{
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto route = [this, weak](void (ContactBackupViewController::*handler)(const QVariantMap&)) {
        return [weak, handler](const Notification& note) {
            const QVariantMap reply = note.userInfo;
            auto run = [weak, handler, reply] {
                if (auto self = std::static_pointer_cast<ContactBackupViewController>(weak.lock()))
                    ((*self).*handler)(reply);
            };
            if (Scheduler::shared().isMainThread())
                run();
            else
                Scheduler::shared().runOnMain(run);
        };
    };
    auto& centre = NotificationCenter::defaultCenter();
    centre.addObserver(this, kBackUpFinish, route(&ContactBackupViewController::contactBackupFinish));
    centre.addObserver(this, kRecoveryFinish, route(&ContactBackupViewController::contactRecovery));
    centre.addObserver(this, kBackUpInfoFinish, route(&ContactBackupViewController::contactBackupInfoFinish));
}

void ContactBackupViewController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- confirmations ----

void ContactBackupViewController::backupAction()
{
    auto* alert = new ui::AlertView(localized("contact_backup_backup_tip"), QString(), this, localized("contact_backup_cancle"),
                                    {localized("contact_backup_sure")});
    alert->setTag(kBackupAlertTag);
    alert->show();
}

void ContactBackupViewController::recoveryAction()
{
    auto* alert = new ui::AlertView(localized("contact_backup_recovery_tip"), QString(), this, localized("contact_backup_cancle"),
                                    {localized("contact_backup_sure")});
    alert->setTag(kRecoveryAlertTag);
    alert->show();
}

void ContactBackupViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex)
{
    if (buttonIndex != 1)
        return;
    if (alert->tag() == kBackupAlertTag)
        contactBackupData();
    else if (alert->tag() == kRecoveryAlertTag)
        downloadContactData();
}

// ---- requests ----

void ContactBackupViewController::contactBackupData()
{
    const QString document = ContactManager::shareInstance().getRecoveryJsonString();
    const QString data = QStringLiteral("vcard_contacts=") + escapeBackupDocument(document);
    WebServerController::sharedInstance().requestHttpServer(0, kBackupRequestType, QVariantMap{{"data", data}});
    showProgress();
}

void ContactBackupViewController::downloadContactData()
{
    WebServerController::sharedInstance().requestHttpServer(0, kRecoveryRequestType, QVariantMap{});
    showProgress();
}

void ContactBackupViewController::contactBackupInfo()
{
    WebServerController::sharedInstance().requestHttpServer(0, kBackupInfoRequestType, QVariantMap{});
}

void ContactBackupViewController::showProgress()
{
    ui::ProgressHUD::showHUDAddedTo(view(), true, localized("data_input"), true);
}

void ContactBackupViewController::endProgress(bool success, const QString& text, double delay)
{
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(view());
    if (!hud)
        hud = ui::ProgressHUD::showHUDAddedTo(view(), false, QString(), true);
    if (success)
        hud->showSuccess(text, delay);
    else
        hud->showError(text, delay);
}

// ---- replies ----

void ContactBackupViewController::contactBackupFinish(const QVariantMap& reply)
{
    if (!reply.contains("result")) {
        // A reply that says nothing must not leave the box blocking the screen for good.
        const QString reason = ReplyValue::text(reply.value("reason"));
        endProgress(false, reason.isEmpty() ? QString::fromUtf8(WebServerController::kFailureReason) : reason, 1.0);
        return;
    }
    const QString reason = ReplyValue::text(reply.value("reason"));
    if (ReplyValue::integerValue(reply.value("result")) != 0) {
        endProgress(false, reason, 1.0);
        return;
    }
    contactBackupInfo();
    endProgress(true, reason, 1.0);
}

void ContactBackupViewController::contactRecovery(const QVariantMap& reply)
{
    const QString reason = ReplyValue::text(reply.value("reason"));
    if (!reply.contains("result")) {
        endProgress(false, reason.isEmpty() ? QString::fromUtf8(WebServerController::kFailureReason) : reason, 2.0);
        return;
    }
    const qint64 result = ReplyValue::integerValue(reply.value("result"));
    if (result == 0) {
        const QVariantList list = ReplyValue::list(reply.value("contactlist"));
        const ContactManager::RecoveryReport report = ContactManager::shareInstance().recoveryContactWithDataList(list, 1);
        if (!list.isEmpty() && !report.ok && report.added + report.updated + report.unchanged == 0) {
            qCWarning(lcBackup).noquote() << "restore wrote nothing:" << report.error;
            endProgress(false, QString::fromUtf8(kRecoveryWriteFailed), 2.0);
            return;
        }
        contactBackupInfo();
        endProgress(true, reason, 2.0);
    } else if (result == -3) {
        endProgress(false, localized("contact_backup_error"), 2.0);
    } else {
        endProgress(false, reason, 2.0);
    }
}

void ContactBackupViewController::contactBackupInfoFinish(const QVariantMap& reply)
{
    if (!ReplyValue::resultIs(reply, 0))
        return;
    const QVariant renew = reply.value("lastrenew");
    if (ReplyValue::isText(renew) && !renew.toString().isEmpty())
        lastRestoreTimeLable_->setText(renew.toString());
    const QVariant backup = reply.value("lastbackup");
    if (ReplyValue::isText(backup) && !backup.toString().isEmpty())
        lastBackupTimeLable_->setText(backup.toString());
}
