/*
 * Lays out, draws and tracks the state of a table row whose parts are child views. The setters
 * store a state, some of them making a button or control the first time it is needed, and then lay
 * out again, refresh the highlight or repaint. layoutSubviews and paintEvent read the same
 * accessory, editing and confirming flags, so the room kept by one has to match the marks drawn by
 * the other. Presses and taps are handed to the table through table_; the cell does not change its
 * own selection on a click.
 */
#include "ui/TableViewCell.h"

#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/StyleSheet.h"
#include "ui/TableView.h"

#include <QMouseEvent>
#include <QPainterPath>

namespace ui {

namespace {
const QColor kBlueSelection(5, 140, 245);
const QColor kGraySelection(200, 200, 200);
constexpr double kAccessoryWidth = 30;
constexpr double kEditIndent = 38;

// The red round minus of edit mode.
class DeleteControl : public View {
public:
    explicit DeleteControl(std::function<void()> tapped) : tapped_(std::move(tapped)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 22-point circle in the middle of the control: at 38 by 44 the centre is (19, 22) and
        // the circle runs from x 8 to 30.
        const QRectF c(bounds().center() - QPointF(11, 11), QSizeF(22, 22));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(c);
        p.fillRect(QRectF(c.center().x() - 6, c.center().y() - 1.5, 12, 3), Qt::white);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release outside the control does nothing, so a press can be called off by dragging
        // away.
        if (rect().contains(e->position().toPoint()) && tapped_)
            tapped_();
    }
    // Accepting the press brings the release to this widget and keeps the press from going on to
    // the cell, which would report it to the table as a press on the row.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    std::function<void()> tapped_;
};
} // namespace

TableViewCell::TableViewCell(CellStyle style, const QString& reuseIdentifier)
    : reuseIdentifier_(reuseIdentifier), style_(style)
{
    setFrame(QRectF(0, 0, style::windowWidth, style::rowHeight));
    setBackgroundColor(Qt::white);
    contentView_ = new View(bounds());
    addSubview(contentView_);
    imageView_ = new ImageView;
    contentView_->addSubview(imageView_);
    textLabel_ = new Label;
    textLabel_->setFont(Font::boldSystem(style == CellStyle::Subtitle ? 18 : 20));
    textLabel_->setHighlightedTextColor(Qt::white);
    contentView_->addSubview(textLabel_);
    detailTextLabel_ = new Label;
    detailTextLabel_->setFont(Font::system(style == CellStyle::Subtitle ? 14 : 17));
    detailTextLabel_->setTextColor(style == CellStyle::Value1 ? QColor(56, 84, 135) : QColor(128, 128, 128));
    detailTextLabel_->setHighlightedTextColor(Qt::white);
    contentView_->addSubview(detailTextLabel_);
    // The label is hidden rather than left out, so detailTextLabel() can be used whatever the
    // style.
    if (style == CellStyle::Default)
        detailTextLabel_->setHidden(true);
}

void TableViewCell::setAccessoryType(CellAccessory a)
{
    accessory_ = a;
    // The button is made on first use and afterwards only shown or hidden, so its tap handler is
    // added once.
    if (a == CellAccessory::DetailDisclosureButton && !detailButton_) {
        detailButton_ = new Button(QRectF(0, 0, 29, 31));
        detailButton_->setTitle(QStringLiteral("›"));
        detailButton_->setTitleFont(Font::boldSystem(20));
        detailButton_->setTitleColor(Qt::white);
        detailButton_->setBackgroundColor(QColor(36, 112, 216));
        detailButton_->setCornerRadius(14);
        // The table is looked up at the tap, so the accessory may be set before the cell has a
        // table.
        detailButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) {
            if (table_)
                table_->accessoryTapped(this);
        });
        addSubview(detailButton_);
    }
    if (detailButton_)
        detailButton_->setHidden(a != CellAccessory::DetailDisclosureButton);
    layoutSubviews();
    update();
}

void TableViewCell::setAccessoryView(QWidget* view)
{
    // Without this test, setting the same view again would dispose the very view that is to stay.
    if (accessoryView_ == view)
        return;
    if (accessoryView_)
        viewOf(accessoryView_)->dispose();
    accessoryView_ = view;
    if (view)
        addSubview(view);
    layoutSubviews();
}

void TableViewCell::setBackgroundView(QWidget* view)
{
    if (backgroundView_)
        viewOf(backgroundView_)->dispose();
    backgroundView_ = view;
    if (view) {
        // Index 0 is the bottom of the stack, behind the content view and a selected background.
        insertSubviewAtIndex(view, 0);
        viewOf(view)->setFrame(bounds());
    }
}

void TableViewCell::setSelectedBackgroundView(QWidget* view)
{
    if (selectedBackgroundView_)
        viewOf(selectedBackgroundView_)->dispose();
    selectedBackgroundView_ = view;
    if (view) {
        insertSubviewAbove(view, backgroundView_ ? backgroundView_.data() : nullptr);
        view->lower();
        // With a background present the selected view must lie between it and the content: lower()
        // alone would leave it hidden behind the background. If the background is set later, it
        // goes in at index 0 and the order comes out the same.
        if (backgroundView_)
            view->stackUnder(contentView_);
        viewOf(view)->setFrame(bounds());
    }
    updateHighlight();
}

void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    updateHighlight();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    highlighted_ = highlighted;
    updateHighlight();
}

void TableViewCell::updateHighlight()
{
    // With selection style None the flags are still kept and isSelected() still answers them; only
    // the look stays plain. paintEvent repeats this test, so change both together.
    const bool on = (selected_ || highlighted_) && selectionStyle_ != CellSelectionStyle::None;
    // findChildren goes down through all levels, so labels and images nested in custom content
    // follow the highlight too. Accessory and background views are children of the cell itself and
    // are not touched.
    for (QWidget* w : contentView_->findChildren<QWidget*>()) {
        if (auto* l = dynamic_cast<Label*>(w))
            l->setHighlighted(on);
        else if (auto* i = dynamic_cast<ImageView*>(w))
            i->setHighlighted(on);
    }
    if (selectedBackgroundView_)
        selectedBackgroundView_->setVisible(on);
    update();
}

void TableViewCell::setEditing(bool editing, bool)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    if (editing && !editControl_) {
        editControl_ = new DeleteControl([this] {
            if (table_)
                table_->deleteControlTapped(this);
        });
        addSubview(editControl_);
    }
    if (editControl_)
        editControl_->setHidden(!editing);
    // Leaving edit mode also takes back an open delete confirmation, which would otherwise keep
    // its button and its room on the right.
    if (!editing)
        showDeleteConfirmation(false, QString());
    layoutSubviews();
}

void TableViewCell::showDeleteConfirmation(bool on, const QString& title)
{
    confirming_ = on;
    if (on && !deleteButton_) {
        deleteButton_ = new Button;
        deleteButton_->setTitleFont(Font::boldSystem(15));
        deleteButton_->setBackgroundColor(QColor(220, 30, 30));
        deleteButton_->setCornerRadius(5);
        deleteButton_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) {
            if (table_)
                table_->deleteConfirmed(this);
        });
        addSubview(deleteButton_);
    }
    if (deleteButton_) {
        // The title has to be set before the layout below, which takes the button's width from it.
        deleteButton_->setTitle(title);
        deleteButton_->setHidden(!on);
    }
    layoutSubviews();
}

void TableViewCell::prepareForReuse()
{
    // Clears what the last row may have left in selection, highlight, confirmation, alpha and
    // transform. Texts, images, accessory and edit mode stay as they were, so whoever fills the
    // cell again must set them.
    setSelected(false);
    setHighlighted(false);
    showDeleteConfirmation(false, QString());
    setAlpha(1.0);
    setTransform(Transform::identity());
}

void TableViewCell::setSeparator(bool on, const QColor& colour)
{
    separator_ = on;
    separatorColour_ = colour;
    update();
}

void TableViewCell::setContentRightInset(double inset)
{
    if (rightInset_ == inset)
        return;
    rightInset_ = inset;
    layoutSubviews();
    update();
}

void TableViewCell::layoutSubviews()
{
    if (!contentView_)
        return;
    // The inset narrows only the content and the controls on the right; the background views
    // further down still get the full bounds.
    const QRectF b = bounds().adjusted(0, 0, -rightInset_, 0);
    const double left = editing_ ? kEditIndent : 0;
    double right = b.width();
    // One thing at most claims the right side, in this order: the delete button, a custom
    // accessory view, the standard accessory. The last gives way in edit mode, a custom view does
    // not.
    if (confirming_ && deleteButton_) {
        // At least 64 wide, else the title plus 20. In a 320-point row a fitted width of 70 gives
        // w = 90: the button starts at 222 and the content ends at 218, 4 points before it.
        const double w = std::max(64.0, deleteButton_->sizeThatFits({}).width() + 20);
        deleteButton_->setFrame(QRectF(b.width() - w - 8, (b.height() - 32) / 2, w, 32));
        right = b.width() - w - 12;
    } else if (accessoryView_) {
        AbstractView* v = viewOf(accessoryView_);
        const QSizeF s = v ? v->frame().size() : QSizeF(accessoryView_->size());
        if (v)
            v->setFrame(QRectF(b.width() - s.width() - 10, (b.height() - s.height()) / 2, s.width(), s.height()));
        right = b.width() - s.width() - 15;
    } else if (accessory_ != CellAccessory::None && !editing_) {
        if (detailButton_)
            detailButton_->setFrame(QRectF(b.width() - 39, (b.height() - 31) / 2, 29, 31));
        // The drawn marks take 30 points and the detail button 40. In a 320-point row the content
        // ends at 290 or 280, the button starting at 281.
        right = b.width() - kAccessoryWidth - (accessory_ == CellAccessory::DetailDisclosureButton ? 10 : 0);
    }
    // setAccessoryType shows the button by type alone; this adds the editing and confirming
    // states, so it must run after each change of them.
    if (detailButton_)
        detailButton_->setHidden(accessory_ != CellAccessory::DetailDisclosureButton || editing_ || confirming_);
    if (editControl_)
        editControl_->setFrame(QRectF(0, 0, kEditIndent, b.height()));
    // The content shrinks from both sides, and the clamp keeps a very narrow row from giving a
    // negative width.
    contentView_->setFrame(QRectF(left, 0, std::max(0.0, right - left), b.height()));
    if (backgroundView_)
        viewOf(backgroundView_)->setFrame(bounds());
    if (selectedBackgroundView_)
        viewOf(selectedBackgroundView_)->setFrame(bounds());

    // The standard labels, as the style places them.
    const QRectF c = contentView_->bounds();
    double x = 10;
    // An image pushes the labels right by its width plus 10: one 29 wide moves them from x = 10 to
    // 49. Without an image no gap is left.
    if (!imageView_->image().isNull()) {
        const QSizeF s = imageView_->image().size();
        imageView_->setFrame(QRectF(x, (c.height() - s.height()) / 2, s.width(), s.height()));
        x += s.width() + 10;
    }
    const double w = std::max(0.0, c.width() - x - 10);
    switch (style_) {
    case CellStyle::Default: textLabel_->setFrame(QRectF(x, 0, w, c.height())); break;
    case CellStyle::Subtitle:
        // In a 44-point row the title spans 2 to 26.2 and the detail 24.2 to 41.8, so the two
        // frames overlap by 2 points.
        textLabel_->setFrame(QRectF(x, 2, w, c.height() * 0.55));
        detailTextLabel_->setFrame(QRectF(x, c.height() * 0.55, w, c.height() * 0.4));
        break;
    case CellStyle::Value1:
        textLabel_->setFrame(QRectF(x, 0, w * 0.55, c.height()));
        detailTextLabel_->setFrame(QRectF(x + w * 0.55, 0, w * 0.45, c.height()));
        detailTextLabel_->setTextAlignment(TextAlignment::Right);
        break;
    case CellStyle::Value2:
        textLabel_->setFrame(QRectF(x, 0, 70, c.height()));
        textLabel_->setTextAlignment(TextAlignment::Right);
        // A fixed 70-point title column and a 10-point gap; the detail takes what is left, down to
        // nothing.
        detailTextLabel_->setFrame(QRectF(x + 80, 0, std::max(0.0, w - 80), c.height()));
        break;
    }
}

void TableViewCell::paintEvent(QPaintEvent* e)
{
    View::paintEvent(e);
    QPainter p(this);
    const QRectF b = bounds();
    const bool on = (selected_ || highlighted_) && selectionStyle_ != CellSelectionStyle::None;
    // Painted on the cell itself, so it lies beneath all child views; a selected background view
    // takes its place.
    if (on && !selectedBackgroundView_)
        p.fillRect(b, selectionStyle_ == CellSelectionStyle::Gray ? kGraySelection : kBlueSelection);
    if (accessory_ != CellAccessory::None && accessory_ != CellAccessory::DetailDisclosureButton && !accessoryView_ &&
        !editing_ && !confirming_) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = on ? QColor(Qt::white) : accessory_ == CellAccessory::Checkmark ? QColor(50, 79, 133) : QColor(128, 128, 128);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The mark's centre is 20 points in from the inset edge, within the 30 that layoutSubviews
        // keeps free: at 320 wide the checkmark runs from 293 to 306.
        const double cx = b.width() - rightInset_ - 20, cy = b.height() / 2;
        if (accessory_ == CellAccessory::DisclosureIndicator) {
            p.drawLine(QPointF(cx - 3, cy - 6), QPointF(cx + 3, cy));
            p.drawLine(QPointF(cx + 3, cy), QPointF(cx - 3, cy + 6));
        } else {
            p.drawLine(QPointF(cx - 7, cy), QPointF(cx - 2, cy + 5));
            p.drawLine(QPointF(cx - 2, cy + 5), QPointF(cx + 6, cy - 6));
        }
    }
    if (separator_) {
        p.setPen(QPen(separatorColour_, 1));
        // Half a point up puts the 1-point line wholly inside the bottom edge rather than half
        // outside it.
        p.drawLine(QPointF(0, b.height() - 0.5), QPointF(b.width(), b.height() - 0.5));
    }
}

void TableViewCell::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !table_) {
        e->ignore();
        return;
    }
    pressed_ = true;
    table_->cellPressed(this);
    e->accept();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a release that follows a press taken here counts; others go on to the parent.
    if (!pressed_ || !table_) {
        e->ignore();
        return;
    }
    pressed_ = false;
    // The table hears of a release outside the cell as well, so each cellPressed can be matched
    // and undone.
    table_->cellReleased(this, rect().contains(e->position().toPoint()));
    e->accept();
}

} // namespace ui
