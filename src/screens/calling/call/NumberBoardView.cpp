#include "screens/calling/call/NumberBoardView.h"

#include "call/CallManager.h"

NumberBoardView::NumberBoardView(QWidget* parent) : View(parent) {}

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
