/*
 * Declares a search bar and a toolbar, two views that place their own child widgets in
 * layoutSubviews. The search bar hears from its text field through a privately inherited delegate
 * interface and has a separate public delegate for its own events. The toolbar works from a list
 * of small value items, each a view or a space, and keeps that list between layouts.
 */
#pragma once

#include "ui/TextField.h"
#include "ui/Weak.h"

namespace ui {

class Button;
class SearchBar;

// Each callback has an empty body, so a delegate overrides just the events it cares about.
class SearchBarDelegate : public Referent {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidBeginEditing(SearchBar* bar) { (void)bar; }
    virtual void searchBarTextDidEndEditing(SearchBar* bar) { (void)bar; }
    virtual void searchBarTextDidChange(SearchBar* bar, const QString& text) { (void)bar, (void)text; }
    virtual void searchBarSearchButtonClicked(SearchBar* bar) { (void)bar; }
    virtual void searchBarCancelButtonClicked(SearchBar* bar) { (void)bar; }
};

// A search field on a tinted bar (44 points high), with a magnifier, a placeholder and an
// optional cancel button. Return is the search button.
class SearchBar : public View, private TextFieldDelegate {
public:
    explicit SearchBar(QWidget* parent = nullptr);
    explicit SearchBar(const QRectF& frame, QWidget* parent = nullptr);

    void setDelegate(SearchBarDelegate* d) { delegate_ = d; }
    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& text);
    // The tint has no field of its own: it is the view's background colour, so setting either one
    // changes both.
    QColor barTintColor() const { return backgroundColor(); }
    void setBarTintColor(const QColor& c) { setBackgroundColor(c); }
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool on, bool animated = false);
    TextField* textField() const { return field_; }
    Button* cancelButton() const { return cancel_; }
    bool resignFirstResponder();

    void layoutSubviews() override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

private:
    // These stay private together with the inheritance, so code outside the class cannot pass a
    // SearchBar off as a TextFieldDelegate.
    void textFieldDidBeginEditing(TextField*) override;
    void textFieldDidEndEditing(TextField*) override;
    bool textFieldShouldReturn(TextField*) override;
    TextField* field_ = nullptr;
    Button* cancel_ = nullptr;
    bool showsCancel_ = false;
    Weak<SearchBarDelegate> delegate_;
};

// A bar of items (44 points): views, fixed spaces and flexible spaces, laid out left to
// right.
class Toolbar : public View {
public:
    struct Item {
        enum Kind { ViewItem, FixedSpace, FlexibleSpace } kind = ViewItem;
        QWidget* view = nullptr;
        double width = 0;
        // Views are compared by address and widths exactly, so two items are equal just when they
        // would be laid out alike.
        bool operator==(const Item& o) const { return kind == o.kind && view == o.view && width == o.width; }
    };
    static Item item(QWidget* view) { return {Item::ViewItem, view, 0}; }
    // Spaces carry a null view, so code that walks the items must check kind before it touches
    // view.
    static Item fixedSpace(double width) { return {Item::FixedSpace, nullptr, width}; }
    static Item flexibleSpace() { return {Item::FlexibleSpace, nullptr, 0}; }

    explicit Toolbar(QWidget* parent = nullptr);
    explicit Toolbar(const QRectF& frame, QWidget* parent = nullptr);
    // The toolbar owns the items' views.
    void setItems(const QList<Item>& items);
    // Returns a copy of the list: changing it leaves the toolbar as it is until it goes back
    // through setItems, though the view pointers are shared.
    QList<Item> items() const { return items_; }
    void layoutSubviews() override;

private:
    QList<Item> items_;
};

} // namespace ui
