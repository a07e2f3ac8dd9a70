#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class PavoTabBarController;
class QWidget;
namespace ui {
class AlertView;
class Window;
}

namespace pavo::test {

class UiHarness;

// The tour driver's calls (tools/pavo-tour/TourDriver.h) over the screen-test harness, so
// that a group's tests run its tour steps file as the tour does:
//
//   #include "screens/calling/contacts/ContactsTourSteps.h"
//   pavo::test::HarnessTour tour(h, tabs.get());
//   contactsTourSteps(tour, &api.server());
//   EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
//
// The client's time is the harness's virtual clock: waitUntil and wait move it on as the
// real time passes (replies of loopback servers arrive in real time). With a folder, each
// step's picture is saved there as "<name>.png".
class HarnessTour {
public:
    explicit HarnessTour(UiHarness& h, PavoTabBarController* tabs = nullptr, QString pictures = QString());

    bool step(const QString& name, const std::function<bool(QString* why)>& body);
    bool step(const QString& name, bool ok, const QString& outcome);

    void tap(QWidget* view);
    void tap(const QPointF& windowPoint);
    void swipe(const QPointF& from, const QPointF& to, int steps = 8);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);
    void settle();
    void finishAnimations();
    bool waitUntil(const std::function<bool()>& done, int realMs);
    void wait(int ms);

    ui::Window& window();
    PavoTabBarController* tabs() { return tabs_; }
    void setTabs(PavoTabBarController* tabs) { tabs_ = tabs; }

    QStringList passed;    // the steps that did what they should, in order
    QStringList failures;  // "name: why" of the others
    QStringList lines;     // "name: ok why" / "name: FAILED why", as the tour prints them

private:
    UiHarness& h_;
    PavoTabBarController* tabs_;
    QString pictures_;
};

// Taps the button of the newest alert on screen through the window, as a finger would, and
// lets the alert go; false when no alert is up or it has no such button.
bool tapAlertButton(UiHarness& h, int buttonIndex);
// The newest alert on screen; null when none is up.
ui::AlertView* topAlert();
// The text of the progress box over `view`; empty when there is none.
QString boxText(QWidget* view);

} // namespace pavo::test
