/*
 * Turns a tap on a keypad button or a typed character into a key press of the call's DTMF keypad.
 * Both routes meet in clickKey, which works on a tag: a tapped button brings its own, a typed
 * character gets one from tagOfCharacter. keyText then gives the text that goes to the delegate
 * and on to the call.
 */
#include "screens/calling/call/NumberBoardView.h"

#include "call/CallManager.h"
#include "ui/LayoutLoader.h"

#include <QKeyEvent>

UI_REGISTER_VIEW_CLASS(NumberBoardView);

NumberBoardView::NumberBoardView(QWidget* parent) : View(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void NumberBoardView::bindLayout(ui::LayoutBindings& b)
{
    b.action(QStringLiteral("clickKey"), [this](QWidget* sender) {
        if (ui::AbstractView* v = ui::viewOf(sender))
            clickKey(v->tag());
    });
}

QString NumberBoardView::keyText(int tag)
{
    if (tag >= 0 && tag <= 9)
        return QString::number(tag);
    switch (tag) {
    case 10:
        return QStringLiteral("*");
    case 11:
        return QStringLiteral("0");
    case 12:
        return QStringLiteral("#");
    default:
        return QString();
    }
}

void NumberBoardView::clickKey(int tag)
{
    const QString text = keyText(tag);
    if (text.isEmpty())
        return;
    if (delegate_)
        delegate_->numberBoardViewDidFinish(text);
    CallManager::shareInstance().sp_send_DTMF(text.at(0).toLatin1());
}

int NumberBoardView::tagOfCharacter(QChar c)
{
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
        return c.digitValue();
    // "0" maps to tag 11 because a result of 0 means no key, which keyPressEvent tests for.
    if (c == QLatin1Char('0'))
        return 11;
    if (c == QLatin1Char('*'))
        return 10;
    if (c == QLatin1Char('#'))
        return 12;
    return 0;
}

void NumberBoardView::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    // Shift is left out of the test because many keyboard layouts need it for "*" and "#".
    const int tag = text.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                        ? tagOfCharacter(text.at(0))
                        : 0;
    if (!tag) {
        View::keyPressEvent(e);
        return;
    }
    // A held key counts once: its repeats are accepted but send no further tone.
    if (!e->isAutoRepeat())
        clickKey(tag);
    e->accept();
}
