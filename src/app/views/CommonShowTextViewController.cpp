/*
 * Shows one text on a screen and answers its button. The six-argument setTitle stores what the
 * creator gives, and viewDidLoad copies it into the views once, so it has to run before the view
 * loads: a later call changes the stored values and the screen title, not the text or button
 * already shown. The back flag and the page key are read at the tap, so they may still change
 * until then.
 */
#include "app/views/CommonShowTextViewController.h"

#include "app/shell/ScreenCatalogue.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/LayoutOwners.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TextView.h"

#include <QFile>

UI_REGISTER_LAYOUT_OWNER(CommonShowTextViewController);

using namespace ui;

CommonShowTextViewController::CommonShowTextViewController() = default;

void CommonShowTextViewController::setTitle(const QString& title, const QString& filePath, const QString& content,
                                            const QString& btnTitle, const QString& btnJump, int type)
{
    viewTitle_ = title;
    // Also the screen's own title: the client's stack titles a screen it pushes by it.
    ui::ViewController::setTitle(title);
    filePath_ = filePath;
    content_ = content;
    btnTitle_ = btnTitle;
    btnJump_ = btnJump;
    type_ = type;
}

void CommonShowTextViewController::bindLayout(LayoutBindings& bindings)
{
    // An outlet the layout leaves unbound stays null, which is why viewDidLoad tests each view
    // before using it.
    bindings.outlet("bgView", bgView_);
    bindings.outlet("textView", textView_);
    bindings.outlet("btn", btn_);
    bindings.action("clickBtn", [this](QWidget*) { clickBtn(); });
}

void CommonShowTextViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    BaseViewController::setTitle(viewTitle_);
    if (textView_) {
        QString text;
        // With type 0 the given content is ignored; with another type the path is.
        if (type_ == 0) {
            QFile file(filePath_);
            // An unreadable file leaves the text empty; the button still works.
            if (!filePath_.isEmpty() && file.open(QIODevice::ReadOnly))
                text = QString::fromUtf8(file.readAll());
        } else {
            text = content_;
        }
        textView_->setText(text);
        textView_->setShowsVerticalScrollIndicator(true);
        textView_->setScrollEnabled(true);
        textView_->setEditable(false);
    }
    if (bgView_)
        bgView_->setBackgroundColor(Qt::white);
    if (btn_) {
        btn_->setTitle(btnTitle_, StateNormal);
        btn_->setTitle(btnTitle_, StateHighlighted);
        btn_->setTitleColor(Qt::white, StateNormal);
        btn_->setTitleColor(Qt::white, StateHighlighted);
        btn_->setTitleFont(Font::system(style::typeTitle));
    }
}

void CommonShowTextViewController::clickBtn()
{
    // The back flag wins over the page key; with the flag set and no navigation controller, the
    // tap does nothing.
    if (backFlag_) {
        if (NavigationController* nav = navigationController())
            nav->popViewControllerAnimated(true);
        return;
    }
    ScreenCatalogue::call(shell::localPageJumpWithUrl, btnJump_, 0, QString());
}
