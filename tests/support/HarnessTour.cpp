#include "support/HarnessTour.h"

#include "support/UiHarness.h"
#include "support/WaitFor.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ProgressHUD.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <exception>

namespace pavo::test {

HarnessTour::HarnessTour(UiHarness& h, PavoTabBarController* tabs, QString pictures)
    : h_(h), tabs_(tabs), pictures_(std::move(pictures))
{
}

bool HarnessTour::step(const QString& name, const std::function<bool(QString* why)>& body)
{
    // As the tour's driver: a body that throws (what it needs is missing) fails with the text.
    QString why;
    bool ok = false;
    try {
        ok = body(&why);
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    return step(name, ok, why);
}

bool HarnessTour::step(const QString& name, bool ok, const QString& outcome)
{
    h_.settle();
    if (!pictures_.isEmpty())
        h_.grab().save(pictures_ + QStringLiteral("/") + name + QStringLiteral(".png"));
    lines << name + (ok ? QStringLiteral(": ok ") : QStringLiteral(": FAILED ")) + outcome;
    if (ok)
        passed << name;
    else
        failures << name + QStringLiteral(": ") + outcome;
    return ok;
}

void HarnessTour::tap(QWidget* view) { h_.tap(view); }
void HarnessTour::tap(const QPointF& windowPoint) { h_.tap(windowPoint); }

void HarnessTour::swipe(const QPointF& from, const QPointF& to, int steps)
{
    h_.press(from);
    for (int i = 1; i <= steps; ++i)
        h_.moveTo(from + (to - from) * (double(i) / steps));
    h_.release(to);
}

void HarnessTour::key(Qt::Key key, Qt::KeyboardModifiers modifiers) { h_.key(key, modifiers); }
void HarnessTour::type(const QString& text) { h_.type(text); }
void HarnessTour::settle() { h_.settle(); }
void HarnessTour::finishAnimations() { h_.finishAnimations(); }

bool HarnessTour::waitUntil(const std::function<bool()>& done, int realMs)
{
    // The screens' time follows the real time that passes while the events run.
    QElapsedTimer t;
    t.start();
    qint64 advanced = 0;
    return pavo::test::pumpEventsUntil(done, [&] {
        const qint64 now = t.elapsed();
        h_.advance(now - advanced);
        advanced = now;
    }, realMs);
}

void HarnessTour::wait(int ms)
{
    // Exactly `ms` of the screens' time, as much as passes on the real clock: waitUntil's time
    // lags the real time by its last turn, which a loaded machine makes long.
    QElapsedTimer t;
    t.start();
    qint64 advanced = 0;
    // Ends once `ms` passed on the real clock; the bound only guards a clock that stalls.
    pavo::test::pumpEventsUntil([&] { return advanced >= ms; }, [&] {
        const qint64 now = std::min<qint64>(t.elapsed(), ms);
        h_.advance(now - advanced);
        advanced = now;
    }, ms + 60000);
}

ui::Window& HarnessTour::window() { return h_.window(); }

ui::AlertView* topAlert()
{
    const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

QString boxText(QWidget* view)
{
    ui::ProgressHUD* box = view ? ui::ProgressHUD::HUDForView(view) : nullptr;
    return box ? box->labelText() : QString();
}

bool tapAlertButton(UiHarness& h, int buttonIndex)
{
    const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts();
    if (alerts.isEmpty())
        return false;
    ui::Button* button = alerts.last()->buttonAtIndex(buttonIndex);
    if (!button)
        return false;
    h.finishAnimations();
    h.tap(button);
    h.finishAnimations();
    return true;
}

} // namespace pavo::test
