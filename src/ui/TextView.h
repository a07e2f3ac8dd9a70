/*
 * Pairs a text view with the delegate that hears of its focus and edits. The view keeps the text
 * colour and the scrolling switch in fields of its own, but asks Qt for the text and for whether
 * it is editable, so those two have no second copy to keep in step.
 */
#pragma once

#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QPlainTextEdit>

namespace ui {

class TextView;

// The empty bodies let a delegate override just the calls it needs.
class TextViewDelegate : public Referent {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView* view) { (void)view; }
    virtual void textViewDidEndEditing(TextView* view) { (void)view; }
    virtual void textViewDidChange(TextView* view) { (void)view; }
};

// Scrolling text over QPlainTextEdit: read-only by default (rules, help texts), editable on
// request (feedback).
class TextView : public ViewBase<QPlainTextEdit> {
public:
    explicit TextView(QWidget* parent = nullptr);
    explicit TextView(const QRectF& frame, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // setPlainText() replaces the whole document and resets the undo history.
    void setText(const QString& text) { setPlainText(text); }
    QColor textColor() const { return textColour_; }
    void setTextColor(const QColor& c);
    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool on);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    void setShowsVerticalScrollIndicator(bool on);
    void setDelegate(TextViewDelegate* d) { delegate_ = d; }

    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QColor textColour_ = Qt::black;
    bool scrollEnabled_ = true;
    Weak<TextViewDelegate> delegate_;
};

} // namespace ui
