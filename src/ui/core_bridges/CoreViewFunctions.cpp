// The foundation's functions that make views or pictures of views. They are declared with
// their classes in src/core and built here, above the toolkit, so that the core itself
// needs no widgets.
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ViewController.h"

QImage PublicFunction::transformViewToImage(QWidget* view) { return ui::snapshotImage(view); }

ui::Button* PavoCommonFun::createCustomButtonText(const QString& title, const ui::Image& normalImage,
                                                  const ui::Image& highlightedImage)
{
    auto* b = new ui::Button(ui::ButtonType::Custom);
    if (!normalImage.isNull()) {
        const QSizeF s = normalImage.size();
        b->setFrame(QRectF(0, 0, s.width() / 2, s.height() / 2));
        b->setBackgroundImage(normalImage, ui::StateNormal);
        b->setBackgroundImage(highlightedImage, ui::StateHighlighted);
    } else {
        b->setFrame(QRectF(0, 10, 60, 20));
    }
    b->setTitleColor(Qt::white, ui::StateNormal);
    b->setTitleColor(ui::rgb(5, 55, 34), ui::StateHighlighted);
    b->setContentHorizontalAlignment(ui::HorizontalAlignment::Center);
    b->setTitleFont(ui::Font::named(QStringLiteral("STHeitiSC-Light"), 15));
    if (!title.isEmpty()) {
        b->setTitle(title, ui::StateHighlighted);
        b->setTitle(title, ui::StateNormal);
    }
    return b;
}
