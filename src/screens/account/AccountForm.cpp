/*
 * Makes and styles the widgets that the account screens' forms share, so that they look alike.
 * Some functions build a new widget and return it for the caller to place, others set up a widget
 * the caller already has. Nothing is kept between calls: what a form needs comes in as arguments,
 * and cardCell builds its white card with box.
 */
#include "screens/account/AccountForm.h"

#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Gesture.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace AccountForm {

// The field comes back without a parent, so it shows nowhere until the caller adds it to a view,
// as a form does with its row's content view.
ui::TextField* field(const QRectF& frame, const FieldStyle& style, ui::TextFieldDelegate* delegate)
{
    auto* f = new ui::TextField;
    f->setFrame(frame);
    f->setFont(ui::Font::system(style::typeBody));
    f->setTextColor(kFieldGrey);
    f->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
    f->setPlaceholder(style.placeholder);
    f->setKeyboardType(style.keyboard);
    f->setReturnKeyType(style.returnKey);
    f->setSecureTextEntry(style.secure);
    f->setDelegate(delegate);
    return f;
}

void submitButton(ui::Button* button, const QString& title)
{
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setTitleFont(ui::Font::system(style::typeTitle));
    button->setBackgroundImage(ui::Image::named(QStringLiteral("regist_reg_btn_normal.png")), ui::StateNormal);
    button->setBackgroundImage(ui::Image::named(QStringLiteral("regist_reg_btn_down.png")), ui::StateHighlighted);
}

// Unlike title, this label is given its parent at once, so the caller only has to set the text.
ui::Label* headerLine(ui::View* header, double y)
{
    auto* l = new ui::Label(QRectF(15, y, 290, 22), header);
    l->setBackgroundColor(Qt::transparent);
    l->setFont(ui::Font::system(style::typeBody));
    l->setTextColor(style::primaryText.color());
    return l;
}

void formTable(ui::TableView* table, ui::TableViewDataSource* source, ui::TableViewDelegate* delegate)
{
    table->setBackgroundColor(Qt::transparent);
    table->setScrollEnabled(false);
    table->setSeparatorStyle(ui::SeparatorStyle::None);
    table->setDataSource(source);
    table->setDelegate(delegate);
    // Comes last, because filling the table asks the source for its rows; whatever the source
    // answers from has to be ready before this call.
    table->reloadData();
}

ui::Label* title(const QRectF& frame, const char* key)
{
    auto* l = new ui::Label(frame);
    l->setFont(ui::Font::system(style::typeBody));
    l->setTextColor(kFieldGrey);
    l->setBackgroundColor(Qt::transparent);
    l->setText(Resources::localized(key));
    return l;
}

ui::View* box(const QRectF& frame, const QColor& colour)
{
    auto* v = new ui::View;
    v->setFrame(frame);
    v->setBackgroundColor(colour);
    return v;
}

ui::TableViewCell* cardCell(const QRectF& card, bool rim)
{
    auto* cell = new ui::TableViewCell(ui::CellStyle::Default);
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);
    // The card goes in before anything else, so what a caller adds to the content view afterwards
    // lies over it.
    ui::View* white = box(card, Qt::white);
    if (rim) {
        white->setBorderWidth(style::rimWidth);
        white->setBorderColor(style::formLine.color());
    }
    cell->contentView()->addSubview(white);
    return cell;
}

double placeBackground(ui::ImageView* background, QWidget* view)
{
    // One flag picks both the height and the picture, which is drawn for just that height;
    // choosing them apart would stretch it.
    const bool tall = ui::Window::isTall(view);
    const double height = style::windowHeightFor(tall);
    background->setImage(ui::Image::named(tall ? QStringLiteral("reg_bg_os5.png") : QStringLiteral("reg_bg.png")));
    background->setFrame(0, 0, style::windowWidth, height);
    return height;
}

// `end` is stored and runs on later taps, so whatever it captures must still be alive then.
void endEditingOnTap(QWidget* view, QWidget* table, std::function<void()> end)
{
    new ui::TapGestureRecognizer(view, [view, table, end = std::move(end)](ui::GestureRecognizer& g) {
        if (g.state() != ui::GestureRecognizer::State::Ended)
            return;
        // What counts is where the touch began: a press on a field that is let go beside it
        // keeps the field.
        QWidget* began = g.pressTarget() ? g.pressTarget() : view->childAt(g.locationInView(view).toPoint());
        // The walk up the parents also catches a touch on something inside a button or the table.
        for (QWidget* w = began; w && w != view; w = w->parentWidget())
            if (w == table || dynamic_cast<ui::Button*>(w) || dynamic_cast<ui::TextField*>(w))
                return;
        end();
    });
}

} // namespace AccountForm
