#pragma once

#include "ui/Image.h"
#include "ui/ViewBase.h"

#include <QAbstractButton>
#include <QFont>
#include <QHash>

#include <functional>
#include <vector>

namespace ui {

// Control states; a button looks up the combined state first, then Normal.
enum ControlState : int { StateNormal = 0, StateHighlighted = 1, StateDisabled = 2, StateSelected = 4 };

enum class ButtonType { Custom, RoundedRect };
enum class HorizontalAlignment { Center, Left, Right, Fill };
enum class VerticalAlignment { Center, Top, Bottom, Fill };

// A push button over QAbstractButton: per-state titles, title colours, images and
// background images; insets; touch-down and up-inside actions; selected and disabled.
// The image sits left of the title, both placed by the content alignment.
class Button : public ViewBase<QAbstractButton> {
public:
    explicit Button(ButtonType type = ButtonType::Custom, QWidget* parent = nullptr);
    explicit Button(const QRectF& frame, ButtonType type = ButtonType::Custom, QWidget* parent = nullptr);

    ButtonType buttonType() const { return type_; }

    void setTitle(const QString& title, int state = StateNormal);
    QString titleForState(int state) const;
    void setTitleColor(const QColor& colour, int state = StateNormal);
    QColor titleColorForState(int state) const;
    void setImage(const Image& image, int state = StateNormal);
    Image imageForState(int state) const;
    void setBackgroundImage(const Image& image, int state = StateNormal);
    Image backgroundImageForState(int state) const;

    // What is shown now.
    QString currentTitle() const { return titleForState(state()); }
    QColor currentTitleColor() const { return titleColorForState(state()); }
    Image currentImage() const { return imageForState(state()); }
    Image currentBackgroundImage() const { return backgroundImageForState(state()); }
    int state() const;

    QFont titleFont() const { return font_; }
    void setTitleFont(const QFont& font);
    void setTitleNumberOfLines(int lines);
    HorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(HorizontalAlignment a);
    VerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(VerticalAlignment a);
    void setContentEdgeInsets(const EdgeInsets& insets);
    void setTitleEdgeInsets(const EdgeInsets& insets);
    void setImageEdgeInsets(const EdgeInsets& insets);
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    // Darkens the image while pressed when no highlighted image is given (on by default).
    void setAdjustsImageWhenHighlighted(bool on) { adjustsImage_ = on; }

    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isHighlighted() const { return isDown(); }
    void setHighlighted(bool on) { setDown(on); }

    // Actions: touch-down, touch-up inside and outside.
    bool addTarget(ControlEvent event, std::function<void(QWidget* sender)> handler) override;
    void removeAllTargets();
    // Sends the actions of `event` as a tap would.
    void sendActions(ControlEvent event);
    // Enter on a form presses its submit button: a tap, when the button is shown and enabled
    // (false when it is not).
    bool pressAsDefault();

    QSizeF sizeThatFits(const QSizeF& size) const override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QSize sizeHint() const override;

private:
    template <typename T>
    T lookup(const QHash<int, T>& map, int state, T fallback) const;
    ButtonType type_;
    QHash<int, QString> titles_;
    QHash<int, QColor> colours_;
    QHash<int, Image> images_;
    QHash<int, Image> backgrounds_;
    QFont font_;
    int titleLines_ = 1;
    HorizontalAlignment hAlign_ = HorizontalAlignment::Center;
    VerticalAlignment vAlign_ = VerticalAlignment::Center;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool selected_ = false;
    bool adjustsImage_ = true;
    bool tracking_ = false;
    std::vector<std::pair<ControlEvent, std::function<void(QWidget*)>>> targets_;
};

} // namespace ui
