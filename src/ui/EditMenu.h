#pragma once

#include "ui/Window.h"

#include <QString>

#include <functional>

namespace ui {

// The system pasteboard (the desktop's clipboard).
class Pasteboard {
public:
    static QString string();
    static void setString(const QString& text);
};

enum class MenuArrowDirection { Default, Up, Down, Left, Right };

struct MenuItem {
    QString title;
    std::function<void()> action;
};

// The handset's shared edit menu: a dark bubble of items pointing at a target rectangle of
// a view. One menu at a time; showing it again replaces its items. A tap on an item hides
// the menu and runs the item; a tap elsewhere or Esc hides it.
class EditMenu {
public:
    static EditMenu& shared();

    void setMenuItems(const QList<MenuItem>& items) { items_ = items; }
    QList<MenuItem> menuItems() const { return items_; }
    void setTargetRect(const QRectF& rect, QWidget* inView);
    void setArrowDirection(MenuArrowDirection d) { arrow_ = d; }
    bool isMenuVisible() const;
    void setMenuVisible(bool visible, bool animated = true);
    // The bubble while it is shown (for tests and the gallery).
    QWidget* menuView() const;

private:
    EditMenu() = default;
    QList<MenuItem> items_;
    QRectF target_;
    QPointer<QWidget> targetView_;
    MenuArrowDirection arrow_ = MenuArrowDirection::Default;
    QPointer<QWidget> overlay_;
};

} // namespace ui
