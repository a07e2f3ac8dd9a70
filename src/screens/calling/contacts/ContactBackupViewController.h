#pragma once

#include "app/kit/ScreenRequest.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

#include <QVariantMap>

// Copies the address book to the platform's server (request 38), brings the server's copy
// back and merges it into the address book (request 39), and shows when both were last
// done (request 40). A backup or restore waits behind a blocking progress box until its
// reply; every reply ends the wait, a malformed one included. The screen acts only on the
// replies to its own requests.
class ContactBackupViewController : public ui::ViewController, public ui::AlertViewDelegate {
public:
    static constexpr int kBackupRequestType = 38;
    static constexpr int kRecoveryRequestType = 39;
    static constexpr int kBackupInfoRequestType = 40;
    static constexpr int kBackupAlertTag = 1002;
    static constexpr int kRecoveryAlertTag = 1003;

    ContactBackupViewController();

    // Percent-escapes UTF-8 text for the "vcard_contacts" field: everything but letters,
    // digits, "-", ".", "_", "~" and the ASCII apostrophe (the right single quotation mark
    // U+2019 is escaped).
    static QString escapeBackupDocument(const QString& text);

    void backupAction();
    void recoveryAction();
    void contactBackupData();
    void downloadContactData();
    void contactBackupInfo();

    // The replies: each may change how the progress box ends.
    void contactBackupFinish(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void contactRecovery(const ScreenRequest::Reply& reply, ScreenRequest::Ending& ending);
    void contactBackupInfoFinish(const ScreenRequest::Reply& reply);

    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    ui::View* backupView() const { return backupView_; }
    ui::View* restoreView() const { return restoreView_; }
    ui::Label* lastBackupTimeLable() const { return lastBackupTimeLable_; }
    ui::Label* lastRestoreTimeLable() const { return lastRestoreTimeLable_; }
    ui::Label* backupLable() const { return backupLable_; }
    ui::Button* backupButton() const { return backupButton_; }
    ui::Button* restoreButton() const { return restoreButton_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ScreenRequest backupRequest_{kBackupRequestType};
    ScreenRequest recoveryRequest_{kRecoveryRequestType};
    ScreenRequest infoRequest_{kBackupInfoRequestType};
    ui::View* backupView_ = nullptr;
    ui::View* restoreView_ = nullptr;
    ui::Label* backupLable_ = nullptr;
    ui::Label* backupInfoLable_ = nullptr;
    ui::Label* restoreLable_ = nullptr;
    ui::Label* restoreInfoLable_ = nullptr;
    ui::Label* lastBackupInfoLable_ = nullptr;
    ui::Label* lastRestoreInfoLable_ = nullptr;
    ui::Label* lastBackupTimeLable_ = nullptr;
    ui::Label* lastRestoreTimeLable_ = nullptr;
    ui::Button* backupButton_ = nullptr;
    ui::Button* restoreButton_ = nullptr;
};
