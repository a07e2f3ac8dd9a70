/*
 * Draws a push button, measures it and turns mouse input into control actions. Titles, title
 * colours, images and backgrounds sit in maps keyed by state bits, and painting, measuring and the
 * getters read them through one shared fallback lookup. The setters store a value and ask for a
 * repaint, so the look is worked out afresh in each paint from the state at that moment. Presses
 * and clicks arrive as QAbstractButton signals, a release outside is noticed in the mouse
 * handlers, and both end in the same dispatch of registered handlers. Layout files reach the same
 * setters by property name.
 */
#include "ui/Button.h"

#include "ui/Font.h"
#include "ui/LayoutLoader.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainterPath>
#include <QTextLayout>

namespace ui {

namespace {
// Used twice for the rounded style: as the normal title colour and as the fill while pressed, when
// the title turns white to stay readable.
const QColor kSystemBlue(50, 79, 133);
}

Button::Button(ButtonType type, QWidget* parent) : ViewBase<QAbstractButton>(parent), type_(type), font_(Font::boldSystem(15))
{
    // Without a focus policy a click or Tab doesn't move keyboard focus here, so a text field
    // being edited keeps it.
    setFocusPolicy(Qt::NoFocus);
    if (type_ == ButtonType::RoundedRect) {
        colours_[StateNormal] = kSystemBlue;
        colours_[StateHighlighted] = Qt::white;
    } else {
        colours_[StateNormal] = Qt::white;
    }
    // Going through the signals means that a click made by code with click() sends the same
    // actions as one made by mouse.
    connect(this, &QAbstractButton::pressed, this, [this] { sendActions(ControlEvent::TouchDown); });
    connect(this, &QAbstractButton::clicked, this, [this] { sendActions(ControlEvent::TouchUpInside); });
}

Button::Button(const QRectF& frame, ButtonType type, QWidget* parent) : Button(type, parent) { setFrame(frame); }

// Tries the exact combination of bits first. State 5 (selected and highlighted) tries 5, 4, then
// 0; state 3 (disabled and highlighted) tries 3, then 0, and doesn't look at 1 or 2. The fallback
// is returned only when there is no normal entry either.
template <typename T>
T Button::lookup(const QHash<int, T>& map, int state, T fallback) const
{
    auto it = map.constFind(state);
    if (it != map.constEnd())
        return *it;
    // Selected and highlighted together fall back to selected, then to normal.
    if (state & StateSelected) {
        it = map.constFind(StateSelected);
        if (it != map.constEnd())
            return *it;
    }
    it = map.constFind(StateNormal);
    return it != map.constEnd() ? *it : fallback;
}

// Builds the key for the state maps from live flags, so nothing has to be kept in step: a selected
// button held down gives 4 | 1 = 5.
int Button::state() const
{
    int s = StateNormal;
    if (!isEnabled())
        s |= StateDisabled;
    if (isDown())
        s |= StateHighlighted;
    if (selected_)
        s |= StateSelected;
    return s;
}

// An empty title stored for a state still counts as an entry: it hides the normal title in that
// state instead of falling back to it. The same holds for a null image.
void Button::setTitle(const QString& title, int state)
{
    titles_[state] = title;
    if (state == StateNormal)
        setText(title);  // for accessibility and tests
    update();
}

QString Button::titleForState(int state) const { return lookup(titles_, state, QString()); }

void Button::setTitleColor(const QColor& colour, int state)
{
    colours_[state] = colour;
    update();
}

// The constructor always stores a normal colour and nothing removes it, so the white fallback is
// only a formality.
QColor Button::titleColorForState(int state) const { return lookup(colours_, state, QColor(Qt::white)); }

void Button::setImage(const Image& image, int state)
{
    images_[state] = image;
    update();
}

Image Button::imageForState(int state) const { return lookup(images_, state, Image()); }

void Button::setBackgroundImage(const Image& image, int state)
{
    backgrounds_[state] = image;
    update();
}

Image Button::backgroundImageForState(int state) const { return lookup(backgrounds_, state, Image()); }

void Button::setTitleFont(const QFont& font)
{
    font_ = font;
    update();
}

// Negative counts become 0. Painting tells apart only 1, a single line shortened in the middle,
// and other values, which wrap within the content area.
void Button::setTitleNumberOfLines(int lines)
{
    titleLines_ = std::max(0, lines);
    update();
}

void Button::setContentHorizontalAlignment(HorizontalAlignment a)
{
    hAlign_ = a;
    update();
}

void Button::setContentVerticalAlignment(VerticalAlignment a)
{
    vAlign_ = a;
    update();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    contentInsets_ = insets;
    update();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    titleInsets_ = insets;
    update();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    imageInsets_ = insets;
    update();
}

void Button::setSelected(bool on)
{
    selected_ = on;
    update();
}

// Accepts the four touch events and returns false for others without storing the handler. Adding
// the same handler twice makes it run twice, and handlers of one event run in the order they were
// added.
bool Button::addTarget(ControlEvent event, std::function<void(QWidget*)> handler)
{
    if (event != ControlEvent::TouchDown && event != ControlEvent::TouchUpInside && event != ControlEvent::TouchUpOutside &&
        event != ControlEvent::TouchCancel)
        return false;
    targets_.emplace_back(event, std::move(handler));
    return true;
}

void Button::removeAllTargets() { targets_.clear(); }

// Sends the up-inside actions directly, so neither touch-down handlers nor the clicked signal run.
// Nothing of the button is read after the handlers, since one of them may have deleted it.
bool Button::pressAsDefault()
{
    if (!isVisible() || !isEnabled())
        return false;
    sendActions(ControlEvent::TouchUpInside);
    return true;
}

// Because the loop walks a copy, a handler added during the round first runs at the next send, and
// one removed during the round still runs in this one.
void Button::sendActions(ControlEvent event)
{
    // A handler may remove targets or delete the button: call a copy, guarded.
    auto targets = targets_;
    QPointer<QWidget> guard(this);
    for (auto& [e, fn] : targets) {
        if (!guard)
            return;
        if (e == event && fn)
            fn(this);
    }
}

void Button::mousePressEvent(QMouseEvent* e)
{
    // Set before the base call, which emits pressed and so runs touch-down handlers; one of those
    // may delete the button.
    tracking_ = e->button() == Qt::LeftButton && isEnabled();
    ViewBase<QAbstractButton>::mousePressEvent(e);
}

void Button::mouseReleaseEvent(QMouseEvent* e)
{
    // A touch that left the button lets it go up (not down): it ends "up outside".
    const bool tracked = tracking_ && e->button() == Qt::LeftButton;
    // Both flags are taken as locals before the base call, because a release inside runs the click
    // handlers there. Afterwards members are used only for a release outside.
    const bool inside = hitButton(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        tracking_ = false;
    ViewBase<QAbstractButton>::mouseReleaseEvent(e);
    if (tracked && !inside)
        sendActions(ControlEvent::TouchUpOutside);
}

// Measures the title on one line for the current state and ignores the size offered. With content
// insets of 5 + 5, a 20 wide image and a title 40.2 wide, the width is 70.2, rounded up to 71 so
// the title isn't cut.
QSizeF Button::sizeThatFits(const QSizeF&) const
{
    const QString title = currentTitle();
    const Image img = currentImage();
    const QFontMetricsF fm(font_);
    double w = contentInsets_.left + contentInsets_.right;
    double h = fm.height();
    if (!title.isEmpty())
        w += fm.horizontalAdvance(title) + titleInsets_.left + titleInsets_.right;
    if (!img.isNull()) {
        w += img.size().width();
        h = std::max(h, img.size().height());
    }
    const Image bg = currentBackgroundImage();
    if (!bg.isNull()) {
        w = std::max(w, bg.size().width());
        h = std::max(h, bg.size().height());
    }
    return {std::ceil(w), std::ceil(h + contentInsets_.top + contentInsets_.bottom)};
}

QSize Button::sizeHint() const { return sizeThatFits({}).toSize(); }

void Button::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e);
    QPainter p(this);
    paintBackground(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF b = bounds();
    const int st = state();
    const bool down = isDown();

    if (type_ == ButtonType::RoundedRect) {
        QPainterPath path;
        // A 1 pixel pen is centred on its path, so moving the path in by half a pixel keeps the
        // whole outline inside the widget.
        path.addRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, down ? kSystemBlue : QColor(Qt::white));
        p.setPen(QPen(QColor(170, 170, 170), 1));
        p.drawPath(path);
    }

    const Image bg = backgroundImageForState(st);
    if (!bg.isNull()) {
        bg.draw(p, b);
        // Darkens only when the pressed look has no background of its own, neither for highlighted
        // nor for the exact state, such as selected and highlighted (5).
        if (down && adjustsImage_ && !backgrounds_.contains(StateHighlighted) && !backgrounds_.contains(st)) {
            QPainterPath path;
            path.addRect(b);
            p.fillPath(path, QColor(0, 0, 0, 70));
        }
    }

    // Content: image then title, placed as one block.
    const QRectF content = contentInsets_.inset(b);
    const Image img = imageForState(st);
    const QString title = titleForState(st);
    const QFontMetricsF fm(font_);
    const QSizeF imgSize = img.isNull() ? QSizeF(0, 0) : img.size();
    // The title gets what the image and its own insets leave. In a content width of 100 with a 30
    // wide image and no insets, a 90 wide title is held to 70; the inner max keeps the room from
    // going negative.
    const double titleW = title.isEmpty() ? 0 : std::min(fm.horizontalAdvance(title), std::max(0.0, content.width() - imgSize.width() - titleInsets_.left - titleInsets_.right));
    const double imgW = imgSize.width() + imageInsets_.left + imageInsets_.right;
    const double titleBlockW = title.isEmpty() ? 0 : titleW + titleInsets_.left + titleInsets_.right;
    const double blockW = imgW + titleBlockW;
    double x = content.left();
    // Fill is placed like Center: a block 60 wide in a content width of 100 starts 20 from the
    // left.
    if (hAlign_ == HorizontalAlignment::Center || hAlign_ == HorizontalAlignment::Fill)
        x = content.left() + (content.width() - blockW) / 2;
    else if (hAlign_ == HorizontalAlignment::Right)
        x = content.right() - blockW;
    // Top edge for an item of height h; Fill falls in the default and is centred, so 20 high in 44
    // starts 12 down.
    auto yFor = [&](double h) {
        switch (vAlign_) {
        case VerticalAlignment::Top: return content.top();
        case VerticalAlignment::Bottom: return content.bottom() - h;
        default: return content.top() + (content.height() - h) / 2;
        }
    };

    if (!img.isNull()) {
        // The vertical insets shift the image rather than shrink it: top 4 and bottom 1 move it
        // down by 3.
        const QRectF r(x + imageInsets_.left, yFor(imgSize.height()) + imageInsets_.top - imageInsets_.bottom, imgSize.width(), imgSize.height());
        img.draw(p, r);
        if (down && adjustsImage_ && !images_.contains(StateHighlighted)) {
            QPainterPath path;
            path.addRect(r);
            p.fillPath(path, QColor(0, 0, 0, 70));
        }
    }
    if (!title.isEmpty()) {
        QColor colour = titleColorForState(st);
        // Without a disabled colour, the colour found by fallback is faded to 45% of its own
        // alpha.
        if (!isEnabled() && !colours_.contains(StateDisabled))
            colour.setAlphaF(colour.alphaF() * 0.45f);
        p.setPen(colour);
        p.setFont(font_);
        const double tx = x + imgW + titleInsets_.left;
        if (titleLines_ == 1) {
            // The extra half pixel keeps rounding from shortening a title that just fits.
            const QString shown = fm.elidedText(title, Qt::ElideMiddle, titleW + 0.5);
            const double ty = yFor(fm.height()) + titleInsets_.top - titleInsets_.bottom;
            // Drawing at a point takes the baseline, hence the ascent added to the top edge.
            p.drawText(QPointF(tx, ty + fm.ascent()), shown);
        } else {
            const QRectF tr(content.left() + titleInsets_.left, content.top() + titleInsets_.top,
                            content.width() - titleInsets_.left - titleInsets_.right, content.height() - titleInsets_.top - titleInsets_.bottom);
            p.drawText(tr, Qt::AlignCenter | Qt::TextWordWrap, title);
        }
    }
    // Drawn last so that backgrounds and images don't cover the border.
    if (borderWidth() > 0)
        paintBorder(p);
}

// Names not matched here go on to the base class, which decides whether they are known.
bool Button::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    // Per-state names: "title", "titleHighlighted", "titleSelected", "titleDisabled"; the
    // same suffixes for "titleColor", "image" and "backgroundImage".
    static const std::pair<const char*, int> suffixes[] = {
        {"Highlighted", StateHighlighted}, {"Selected", StateSelected}, {"Disabled", StateDisabled}, {"", StateNormal}};
    for (const auto& [suffix, st] : suffixes) {
        const QString sfx = QString::fromLatin1(suffix);
        // A plain copy for the lambdas, since C++17 doesn't let them capture a structured binding.
        const int state = st;
        if (name == "title" + sfx)
            return c.text(value, error, [this, state](const QString& t) { setTitle(t, state); });
        if (name == "titleColor" + sfx)
            return c.colour(value, error, [this, state](const QColor& col) { setTitleColor(col, state); });
        if (name == "image" + sfx)
            return c.image(value, error, [this, state](const Image& i) { setImage(i, state); });
        if (name == "backgroundImage" + sfx)
            return c.image(value, error, [this, state](const Image& i) { setBackgroundImage(i, state); });
    }
    if (name == "font" || name == "titleFont")
        return c.font(value, error, [this](const QFont& f) { setTitleFont(f); });
    if (name == "selected")
        return c.boolean(value, error, [this](bool b) { setSelected(b); });
    if (name == "enabled")
        return c.boolean(value, error, [this](bool b) { setEnabled(b); });
    if (name == "adjustsImageWhenHighlighted")
        return c.boolean(value, error, [this](bool b) { setAdjustsImageWhenHighlighted(b); });
    if (name == "contentEdgeInsets")
        return c.insets(value, error, [this](const EdgeInsets& i) { setContentEdgeInsets(i); });
    if (name == "titleEdgeInsets")
        return c.insets(value, error, [this](const EdgeInsets& i) { setTitleEdgeInsets(i); });
    if (name == "imageEdgeInsets")
        return c.insets(value, error, [this](const EdgeInsets& i) { setImageEdgeInsets(i); });
    if (name == "contentHorizontalAlignment") {
        static const QHash<QString, HorizontalAlignment> names = {
            {"center", HorizontalAlignment::Center}, {"left", HorizontalAlignment::Left},
            {"right", HorizontalAlignment::Right}, {"fill", HorizontalAlignment::Fill}};
        // Matching is case-sensitive, and a value that isn't a string reads as empty, so it fails
        // here too.
        if (!names.contains(value.toString()))
            return c.fail(error, "contentHorizontalAlignment must be center, left, right or fill");
        setContentHorizontalAlignment(names.value(value.toString()));
        return true;
    }
    return ViewBase<QAbstractButton>::setLayoutProperty(name, value, c, error);
}

} // namespace ui
