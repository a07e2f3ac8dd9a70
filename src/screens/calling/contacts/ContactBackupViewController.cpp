/*
 * Runs the address book backup and restore and shows when each was last done. A tap on a panel's
 * button opens a confirmation, and the answer comes back through the shared alert callback, which
 * starts the matching job by the alert's tag. A backup builds its document on a worker and then
 * sends it; a restore sends its request first and then writes the returned contacts on a worker.
 * Both finish by asking the server again for the two times, so the labels show its values and not
 * a local clock.
 */
#include "screens/calling/contacts/ContactBackupViewController.h"

#include "app/kit/ScreenWork.h"
#include "contact/ContactManager.h"
#include "core/ReplyValue.h"
#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBackup, "pavo.screens.backup")

namespace {
using Resources::localized;

// A restore that wrote nothing the subscriber asked for must not read as a success.
const char kRecoveryWriteFailed[] = "通讯录恢复失败，请稍后重试";
} // namespace

ContactBackupViewController::ContactBackupViewController() {}

QString ContactBackupViewController::escapeBackupDocument(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    // Works byte by byte on the UTF-8 form, so one character may give several escapes: a space
    // becomes "%20" and "é", the bytes C3 A9, becomes "%C3%A9".
    for (const char ch : utf8) {
        // Where char is signed, a byte from 0x80 up would be negative and give a negative index
        // into hex; the cast keeps c >> 4 within 0 to 15.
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
    // viewDidLoad uses these pointers without a null test, so the layout has to supply each of
    // these names before it runs.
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
    // Both times start with the same placeholder, which stays until contactBackupInfoFinish gets a
    // non-empty text. It has to be set before the info request goes out, or it could overwrite an
    // answer.
    lastBackupTimeLable_->setText(localized("contact_backup_lasttime_title"));
    lastRestoreTimeLable_->setText(localized("contact_backup_lasttime_title"));

    recoveryRequest_.setEndingSeconds(2.0);
    contactBackupInfo();

    for (ui::View* panel : {backupView_, restoreView_}) {
        panel->setBackgroundColor(ui::clearColor());
        panel->setBorderWidth(style::rimWidth);
        panel->setBorderColor(style::muted.color());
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

// ---- confirmations ----

void ContactBackupViewController::backupAction()
{
    // Both confirmations report to this same delegate, so the tag is what tells a backup from a
    // restore.
    ui::AlertView::showTagged(kBackupAlertTag, localized("contact_backup_backup_tip"), QString(), this,
                              localized("contact_backup_cancle"), {localized("contact_backup_sure")});
}

void ContactBackupViewController::recoveryAction()
{
    ui::AlertView::showTagged(kRecoveryAlertTag, localized("contact_backup_recovery_tip"), QString(), this,
                              localized("contact_backup_cancle"), {localized("contact_backup_sure")});
}

void ContactBackupViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex)
{
    // Index 1 is the confirming button; any other answer leaves the address book and the server's
    // copy as they are.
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
    // The document of a large book takes seconds to make: it is made off the main thread,
    // behind the box, whose bar shows how far it came.
    QPointer<ui::ProgressHUD> box = backupRequest_.showBox(view());
    // The work and progress callbacks do not capture this, so neither touches the screen; the last
    // one does, and sends the finished document.
    ScreenWork::run<QString>(
        weak_from_this(),
        [](const ScreenWork::Progress& progress) {
            // The casts make this a floating-point division: 25 of 100 gives 0.25, where whole
            // numbers would give 0 until the very end.
            const QString document = ContactManager::shareInstance().getRecoveryJsonString(
                [&progress](qsizetype done, qsizetype total) { progress(double(done) / double(total)); });
            // The field name is joined on after the escaping, which would otherwise turn its "="
            // into "%3D". Escaping here also keeps that pass over a large document off the main
            // thread.
            return QStringLiteral("vcard_contacts=") + escapeBackupDocument(document);
        },
        [box](double done) {
            // The box may be deleted while the work is still running; the QPointer is then null
            // and the progress is dropped.
            if (box)
                box->setProgress(done);
        },
        [this](QString data) {
            backupRequest_.send(view(), QVariantMap{{"data", data}},
                                [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
                                    contactBackupFinish(reply, ending);
                                });
        });
}

void ContactBackupViewController::downloadContactData()
{
    recoveryRequest_.send(view(), QVariantMap{}, [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending) {
        contactRecovery(reply, ending);
    });
}

void ContactBackupViewController::contactBackupInfo()
{
    // Passes no view, where backup and restore pass the one their progress box belongs to.
    infoRequest_.send(nullptr, QVariantMap{},
                      [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) { contactBackupInfoFinish(reply); });
}

// ---- replies ----

void ContactBackupViewController::contactBackupFinish(const ScreenRequest::Reply& reply, ScreenRequest::Ending&)
{
    // A failed backup leaves the shown times alone, and the ending is not changed in either case.
    if (reply.succeeded())
        contactBackupInfo();
}

void ContactBackupViewController::contactRecovery(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending)
{
    // With no result code in the reply there is nothing to restore, and the ending stays as it was
    // handed in.
    if (!reply.hasResult)
        return;
    if (reply.result == 0) {
        // Tens of thousands of contacts take seconds to write: off the main thread, behind
        // the box, whose bar shows how far the restore came; the box ends when it is done.
        const QVariantList list = ReplyValue::list(reply.map.value("contactlist"));
        // The copy has to be taken before later is set: it is the ending that finally closes the
        // box, and it must not carry that flag. A copy is also needed because the reference
        // belongs to this callback, while the worker finishes after it has returned.
        const ScreenRequest::Ending written = ending;
        ending.later = true;
        QPointer<ui::ProgressHUD> box = recoveryRequest_.box();
        ScreenWork::run<ContactManager::RecoveryReport>(
            weak_from_this(),
            [list](const ScreenWork::Progress& progress) {
                // The list is captured by value, so the worker has its own copy after the reply is
                // gone.
                return ContactManager::shareInstance().recoveryContactWithDataList(
                    list, 1, [&progress](qsizetype done, qsizetype total) { progress(double(done) / double(total)); });
            },
            [box](double done) {
                if (box)
                    box->setProgress(done);
            },
            [this, written, empty = list.isEmpty()](const ContactManager::RecoveryReport& report) {
                ScreenRequest::Ending ending = written;
                // Counts as a failure when contacts were sent, the report is not ok and not one
                // was added, updated or found unchanged. With ok false but 5 unchanged the sum is
                // 5 and the restore keeps its normal ending; an empty list does so too.
                if (!empty && !report.ok && report.added + report.updated + report.unchanged == 0) {
                    qCWarning(lcBackup).noquote() << "restore wrote nothing:" << report.error;
                    ending.success = false;
                    ending.text = QString::fromUtf8(kRecoveryWriteFailed);
                } else {
                    contactBackupInfo();
                }
                // Reached from both branches, because the ending was put off above and the box
                // would otherwise stay up.
                recoveryRequest_.end(ending);
            });
    } else if (reply.result == -3) {
        // This code changes just the text; other non-zero results keep the ending they came with.
        ending.text = localized("contact_backup_error");
    }
}

void ContactBackupViewController::contactBackupInfoFinish(const ScreenRequest::Reply& reply)
{
    if (!reply.succeeded())
        return;
    // Each time is handled by itself: a value that is missing, empty or not text leaves its label
    // as it is, so one bad field does not hide the other.
    const QVariant renew = reply.map.value("lastrenew");
    if (ReplyValue::isText(renew) && !renew.toString().isEmpty())
        lastRestoreTimeLable_->setText(renew.toString());
    const QVariant backup = reply.map.value("lastbackup");
    if (ReplyValue::isText(backup) && !backup.toString().isEmpty())
        lastBackupTimeLable_->setText(backup.toString());
}
