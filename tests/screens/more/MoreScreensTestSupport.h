#pragma once

// The world of a settings-screen test: the client launched (support/LaunchedClient.h) with
// every screen group registered, an account signed in (10001, Chinese, bound to
// 13800138000), message boxes as alerts on the window.
#include "support/LaunchedClient.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "core/PublicFunction.h"
#include "platform/AlertPresenter.h"
#include "platform/Analytics.h"
#include "app/shell/ScreenCatalogue.h"
#include "support/HarnessTour.h"
#include "support/LoopbackApi.h"
#include "support/ViewsOf.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/WindowAlertPresenter.h"

#include <gtest/gtest.h>

#include <memory>

namespace more_test {

using pavo::test::boxText;
using pavo::test::topAlert;
using pavo::test::viewNamed;
using pavo::test::viewsOf;

class MoreScreenTest : public pavo::test::LaunchedClientTest {
protected:
    void SetUp() override
    {
        LaunchedClientTest::SetUp();
        registerScreens();
        // Message boxes are alerts on the window, as in the client.
        ui::installWindowAlertPresenter();
        signIn();
        launch();
    }
    void TearDown() override
    {
        for (ui::AlertView* a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        LaunchedClientTest::TearDown();
        AlertPresenter::install(nullptr);
    }

    // A page of the packaged page table, as the router opens it.
    template <typename Screen>
    Screen* openPage(const char* code)
    {
        route(QString::fromLatin1(code));
        return top<Screen>();
    }
    bool tapAlert(int index) { return pavo::test::tapAlertButton(s.h, index); }
    void back()
    {
        s.h.key(Qt::Key_Escape);
        s.h.finishAnimations();
    }
    // Types into a field as a person does: a click on it, then the keys.
    void typeInto(ui::TextField* field, const QString& text)
    {
        s.h.tap(field);
        s.h.settle();
        s.h.type(text);
        s.h.finishAnimations();
    }
};

} // namespace more_test
