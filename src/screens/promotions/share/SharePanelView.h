#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <QList>
#include <QStringList>

#include <functional>

// The share service's icon sheet: over a dimmed screen, a white panel slides up with the
// title "分享到", one icon with its caption per platform, and "取消". A tap on an icon
// closes the panel and hands its platform to the owner; a tap beside the panel, "取消" or
// Esc closes it with nothing picked. It lies over the whole window, as the handset's sheets
// do, and deletes itself once closed.
class SharePanelView : public ui::View, public ui::OverlayKeyHandler {
public:
    struct Item {
        QString platform;
        QString title;
        QString imageName;
    };
    static constexpr char kTitle[] = "分享到";
    static constexpr char kCancel[] = "取消";
    static constexpr double kPanelHeight = 186;

    SharePanelView(QList<Item> items, std::function<void(const QString& platform)> picked);

    // Over the window `view` is in (else the main window).
    void showInView(QWidget* view);
    void dismiss(bool animated);

    QList<ui::Button*> itemButtons() const { return itemButtons_; }
    QStringList titles() const;
    ui::Button* cancelButton() const { return cancel_; }
    ui::View* panel() const { return panel_; }
    bool isDismissing() const { return dismissing_; }

    bool overlayBack() override;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void build();
    void slideIn();
    void pick(int index);

    QList<Item> items_;
    std::function<void(const QString&)> picked_;
    ui::View* panel_ = nullptr;
    QList<ui::Button*> itemButtons_;
    ui::Button* cancel_ = nullptr;
    bool dismissing_ = false;
};
