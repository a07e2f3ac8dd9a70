// The shell's desktop services in a person's hands, on the demo operator: a push the
// platform sends reaches the running client through its push channel and, looked at, opens
// its page; the contacts tab's restore brings the demo account's address book back, and a
// contact's shortcut becomes a launcher whose address opens the client on that contact.
#include "XClient.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoClientDelegate.h"
#include "contact/ContactManager.h"
#include "platform/XdgApplications.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactDetailFoortView.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListCell.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "screens/recharge/balance/QueryBalanceViewController.h"
#include "support/ViewsOf.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ProgressHUD.h"
#include "ui/Window.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>

using namespace xclient;

namespace {

class ShellInput : public SignedInTest {
protected:
    static ui::AlertView* topAlert()
    {
        const auto alerts = ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
    const std::string uid = localplatform::demo_account().uid;
};

} // namespace

TEST_F(ShellInput, APushSentByThePlatformReachesTheClientAndOpensItsPage)
{
    localplatform::DemoPushes& pushes = demo->pushes();
    ASSERT_TRUE(waitUntil([&] { return pushes.channelsOf(uid) >= 1; }, 15000)) << "no push channel of the account";
    const std::string id = pushes.send("balance", uid);
    ASSERT_FALSE(id.empty());

    ASSERT_TRUE(waitUntil([&] { return ui::AlertView::visibleAlert(PushMessages::kPushAlertTag) != nullptr; }, 10000))
        << "the push did not arrive";
    settle();
    ui::AlertView* alert = ui::AlertView::visibleAlert(PushMessages::kPushAlertTag);
    EXPECT_EQ(alert->message(), QStringLiteral("您的话费账单已更新，点“查看”看看余额和有效期"));
    ASSERT_TRUE(click(alert->buttonAtIndex(1)));  // "查看"
    settle();
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<QueryBalanceViewController*>(topOfTabStack()) != nullptr; }, 5000))
        << "the push's page did not open";
    // The platform heard which push was opened.
    EXPECT_TRUE(waitUntil([&] {
        const auto opened = pushes.opened();
        return std::find(opened.begin(), opened.end(), id) != opened.end();
    }, 5000));
}

TEST_F(ShellInput, TheRestoredAddressBooksContactGetsALauncherThatOpensTheClientOnIt)
{
    // The contacts tab's backup screen, and the restore of what the platform keeps.
    ASSERT_TRUE(click(tabs().tabBarButtons().value(1)));
    settle();
    ui::Button* backupButton = nullptr;
    for (ui::Button* b : pavo::test::viewsOf<ui::Button>(&window()))
        if (b->isVisible() && b->currentTitle() == QStringLiteral("备份"))
            backupButton = b;
    ASSERT_TRUE(click(backupButton));
    settle();
    auto* backup = dynamic_cast<ContactBackupViewController*>(topOfTabStack());
    ASSERT_TRUE(backup);
    ASSERT_TRUE(click(backup->restoreButton()));
    settle();
    ASSERT_TRUE(topAlert());
    ASSERT_TRUE(click(topAlert()->buttonAtIndex(1)));
    settle();
    ContactManager& contacts = ContactManager::shareInstance();
    ASSERT_TRUE(waitUntil([&] { return contacts.localContactCount() >= 300; }, 30000))
        << contacts.localContactCount() << " contacts after the restore";
    ASSERT_TRUE(waitUntil([&] { return !ui::ProgressHUD::HUDForView(backup->view()); }, 10000));
    ASSERT_TRUE(key(Qt::Key_Escape));
    settle();

    // A contact's detail, from its row.
    ContactListCell* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ContactListCell* c : pavo::test::viewsOf<ContactListCell>(&window()))
            if (c->isVisible() && c->mapTo(&window(), QPoint(0, 0)).y() > 100)
                return (row = c) != nullptr;
        return false;
    }, 5000));
    ASSERT_TRUE(click(row));
    settle();
    auto* detail = dynamic_cast<ContactDetailViewController*>(topOfTabStack());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->contactInfo());
    const int id = detail->contactInfo()->contactID();
    const QString name = detail->contactInfo()->getContactFullName();
    ui::Button* shortcut = detail->footView()->shortcutbutton();
    ASSERT_TRUE(waitUntil([&] { return shortcut->isVisible(); }, 3000)) << "the shortcut button is not on the screen";
    ASSERT_TRUE(click(shortcut));
    settle();

    // The launcher: the contact's name, its icon, and the client with the contact's address.
    QFile entry(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/applications/pavo-contact-%1.desktop").arg(id));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
    QString exec, shownName, icon;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
        else if (line.startsWith(QLatin1String("Name=")))
            shownName = line.mid(5);
        else if (line.startsWith(QLatin1String("Icon=")))
            icon = line.mid(5);
    }
    EXPECT_EQ(shownName, name);
    EXPECT_TRUE(QFile::exists(icon)) << icon.toStdString();
    const QStringList command = XdgApplications::splitExec(exec);
    ASSERT_EQ(command.size(), 2) << exec.toStdString();
    EXPECT_EQ(command[1], QStringLiteral("pavossShortcut://contact?id=%1").arg(id));

    // Elsewhere in the client (back, and the dial tab), the launcher's address comes as a
    // second start hands it over.
    ASSERT_TRUE(waitUntil([&] { return !ui::ProgressHUD::HUDForView(detail->navigationController()->view()); }, 5000));
    ASSERT_TRUE(key(Qt::Key_Escape));
    settle();
    ASSERT_TRUE(waitUntil([&] { return topOfTabStack() == &tabs(); }, 3000));
    ASSERT_TRUE(click(tabs().tabBarButtons().value(0)));
    settle();
    ASSERT_FALSE(dynamic_cast<ContactDetailViewController*>(topOfTabStack()));
    EXPECT_TRUE(client.delegate->openURL(QUrl(command[1]), QString()));
    settle();
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ContactDetailViewController*>(topOfTabStack()) != nullptr; }, 5000));
    auto* opened = dynamic_cast<ContactDetailViewController*>(topOfTabStack());
    EXPECT_EQ(opened->contactInfo()->contactID(), id);
    EXPECT_EQ(tabs().selectedIndex(), 1);
}
