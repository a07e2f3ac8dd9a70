#pragma once

#include "app/kit/ScreenRequest.h"
#include "app/navigation/BaseViewController.h"
#include "platform/QQSignIn.h"
#include "ui/TableView.h"

#include <QPointer>

#include <memory>

class MoreSectionNode;
namespace ui {
class Label;
class ProgressHUD;
class Switch;
} // namespace ui

// Binds the subscriber's QQ account to the platform account: one switch row. On: the QQ
// sign-in, the QQ nickname, request 32; results 0 and 28 count as bound and the row shows
// the nickname. Off: the local marks go, nothing is sent. A failure turns the switch back
// off.
class BindSocialWebViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public QQSignInDelegate {
public:
    static constexpr double kRowHeight = 40;

    BindSocialWebViewController();
    ~BindSocialWebViewController() override;

    ui::TableView* bindSocialWebTableView() const { return table_; }
    ui::Label* tipLabel() const { return tipLabel_; }
    // The switch of the QQ row, while the row is shown.
    ui::Switch* qqSwitch();
    ui::Label* nickNameLabel() const { return nickNameLabel_; }
    QString qqNickName() const { return qqNickName_; }
    QQSignIn* qqSignIn() const { return qq_.get(); }

    void handleBindSocialWeb(ui::Switch* sender);
    void receiveDataForThirdBind(const ScreenRequest::Reply& reply);
    void onSuccessForQQ();
    void onFailedForQQ();
    void buildBindSocialWebDataModel();

    // ---- QQSignInDelegate ----
    void qqSignInDidLogin() override;
    void qqSignInDidNotLogin(bool cancelled) override;
    void qqSignInDidNotNetWork() override;
    void qqSignInGetUserInfoResponse(const QQUserInfoResponse& response) override;

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    QString titleForHeaderInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void alert(const QString& text);
    QWidget* hudHost();
    void later(void (BindSocialWebViewController::*step)());

    ui::TableView* table_ = nullptr;
    ui::Label* tipLabel_ = nullptr;
    QPointer<ui::Label> nickNameLabel_;
    QPointer<ui::Switch> qqSwitch_;  // the switch of the QQ row now shown
    QList<std::shared_ptr<MoreSectionNode>> model_;
    QString qqNickName_;
    std::unique_ptr<QQSignIn> qq_;
    ScreenRequest bindRequest_;
    QPointer<ui::ProgressHUD> hud_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
