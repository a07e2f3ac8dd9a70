#pragma once

#include "app/navigation/BaseViewController.h"

namespace ui {
class Button;
class TextView;
class View;
} // namespace ui

// A text of the package (type 0: the file at a path) or a given text (any other type),
// read-only and scrolling, with one button that goes back or routes a page key.
class CommonShowTextViewController : public BaseViewController {
public:
    CommonShowTextViewController();

    using BaseViewController::setTitle;
    void setTitle(const QString& title, const QString& filePath, const QString& content, const QString& btnTitle,
                  const QString& btnJump, int type);
    void setBackFlag(bool on) { backFlag_ = on; }
    bool backFlag() const { return backFlag_; }
    void clickBtn();

    QString viewTitle() const { return viewTitle_; }
    QString filePath() const { return filePath_; }
    QString content() const { return content_; }
    QString btnTitle() const { return btnTitle_; }
    QString btnJump() const { return btnJump_; }
    int type() const { return type_; }
    ui::View* bgView() const { return bgView_; }
    ui::TextView* textView() const { return textView_; }
    ui::Button* btn() const { return btn_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;

private:
    QString viewTitle_, filePath_, content_, btnTitle_, btnJump_;
    int type_ = 0;
    bool backFlag_ = false;
    ui::View* bgView_ = nullptr;
    ui::TextView* textView_ = nullptr;
    ui::Button* btn_ = nullptr;
};
