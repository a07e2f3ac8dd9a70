// What goes to other programs, by mouse and keyboard: the invitation's message composer takes
// recipients typed into it, and a link followed on a desktop without a browser tells the person
// so, with the address to copy (nothing silent).
#include "XClient.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoApplication.h"
#include "app/views/RichTextLabel.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "support/ViewsOf.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/MessageComposeViewController.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QTemporaryDir>

#include <cstdlib>

using namespace xclient;

namespace {

// Both tests act on the signed-in window and then read what was handed over: the recipients the
// composer parsed, or the address an alert offers. Copying is checked through the pasteboard. The
// link test also needs an environment where no browser can be found, which a scoped object sets up
// and undoes however the test ends.
class OutsideProgramsInput : public XClientTest {
protected:
    // Returns the first alert among the window's overlays, or null when there is none, so it can
    // be polled until one appears.
    ui::AlertView* topAlert()
    {
        for (QWidget* w : window().overlays())
            if (auto* a = dynamic_cast<ui::AlertView*>(w))
                return a;
        return nullptr;
    }
};

// A desktop without a browser while it lives: no program at all on the search path.
struct NoBrowser {
    QTemporaryDir empty;
    // Member initializers run before the constructor's body, so these hold the values from before
    // the change.
    QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
    NoBrowser()
    {
        qputenv("PATH", empty.path().toLocal8Bit());
        qunsetenv("BROWSER");
    }
    // The search path is put back before the temporary directory member is destroyed. A BROWSER
    // that was unset stays unset instead of coming back as an empty variable.
    ~NoBrowser()
    {
        qputenv("PATH", path);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
    }
};

} // namespace

TEST_F(OutsideProgramsInput, TheInvitationsComposerTakesTypedRecipients)
{
    launchSignedIn();
    ASSERT_TRUE(selectTab(3));
    ASSERT_TRUE(clickRow(moreMenu(), MoreMenuFlow::kInviteRow));
    ui::MessageComposeViewController* composer = nullptr;
    // The composer is presented over the tabs, not pushed on a stack, so it is looked for there.
    // The cast gives null for any other screen and the wait goes on.
    ASSERT_TRUE(waitUntil([&] {
        auto* top = tabs().presentedViewController();
        composer = dynamic_cast<ui::MessageComposeViewController*>(top);
        return composer && composer->isViewLoaded() && composer->view()->isVisible();
    })) << "no message composer";
    settle();
    ASSERT_TRUE(click(composer->recipientsField()));
    settle();
    ASSERT_TRUE(type("13900001111,10086"));
    settle();
    EXPECT_EQ(composer->recipients(), (QStringList{"13900001111", "10086"}));
    if (!composer->copyNumbersButton()->isHidden()) {
        ASSERT_TRUE(click(composer->copyNumbersButton()));
        settle();
        // The comma typed above split the text into two recipients; the copy joins them again with
        // a comma and a space.
        EXPECT_EQ(ui::Pasteboard::string(), QStringLiteral("13900001111, 10086"));
    }
    ASSERT_TRUE(click(composer->cancelButton()));
}

TEST_F(OutsideProgramsInput, ALinkWithoutABrowserShowsItsAddressToCopy)
{
    launchSignedIn();
    PavoApplication::shared().setUrlOpener(nullptr);  // the desktop's own way out
    // Made after the launch and kept to the end of the test, so the click on the link happens
    // while the search path is empty.
    NoBrowser noBrowser;
    ASSERT_TRUE(selectTab(3));
    ASSERT_EQ(shownButtons(QStringLiteral("公告")).size(), 1);
    ASSERT_TRUE(click(shownButtons(QStringLiteral("公告")).first()));
    ASSERT_NE(waitForTop<MessageViewController>(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !tabStack()->isTransitioning(); }));
    settle();

    // A bubble's web address, found on the window and clicked.
    QPointF at;
    QUrl address;
    // A null point means nothing found yet; once a link is hit, the remaining labels are skipped.
    for (RichTextLabel* label : pavo::test::viewsOf<RichTextLabel>(&window())) {
        if (!label->isVisible() || label->detectedLinks().isEmpty() || !at.isNull())
            continue;
        const QRect inWindow(label->mapTo(&window(), QPoint(0, 0)), label->size());
        if (!window().rect().contains(inWindow.center()))
            continue;
        // Probes the label on a grid of 3 pixels starting at 2 (2, 5, 8 and so on) until a point
        // lies on a link.
        for (int y = 2; y < label->height() && at.isNull(); y += 3)
            for (int x = 2; x < label->width() && at.isNull(); x += 3)
                if (auto link = label->linkAtPoint(QPointF(x, y))) {
                    // The probe is in the label's coordinates, while the click needs the window's.
                    at = QPointF(label->mapTo(&window(), QPoint(x, y)));
                    address = link->url;
                }
    }
    ASSERT_FALSE(at.isNull()) << "no link in sight";
    ASSERT_TRUE(clickAt(at));
    ASSERT_TRUE(waitUntil([&] { return topAlert() != nullptr; }, 3000)) << "nothing told the person";
    settle();
    EXPECT_TRUE(topAlert()->message().contains(address.toString())) << topAlert()->message().toStdString();
    ASSERT_EQ(topAlert()->numberOfButtons(), 2);
    // The button at index 1 is the one that copies, as the pasteboard check after it shows.
    ASSERT_TRUE(click(topAlert()->buttonAtIndex(1)));
    settle();
    EXPECT_EQ(ui::Pasteboard::string(), address.toString());
}
