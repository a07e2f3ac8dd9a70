/*
 * Takes a contact text, hands it to the delegate and closes the screen. The outlets have to be
 * bound before viewDidLoad() fills them in, and the save button it creates leads to save().
 */
#include "screens/more/feedback/FeedbackContactViewController.h"

#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TextView.h"

using Resources::localized;

FeedbackContactViewController::FeedbackContactViewController() {}

void FeedbackContactViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("textView", textView_);
    b.outlet("tipLabel", tipLabel_);
}

void FeedbackContactViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(localized("Your contact information"));
    tipLabel_->setText(QStringLiteral("留下QQ、邮箱或电话，方便客服联系您"));
    textView_->setEditable(true);
    saveButton_ = ui::makeBarButton(QStringLiteral("保存"), [this] { save(); });
    navigationItem().setRightBarButtonItem(saveButton_);
}

void FeedbackContactViewController::save()
{
    // A blank entry is still handed over, as an empty text.
    const QString text = textView_->text().trimmed();
    if (delegate_)
        delegate_->feedbackContactDidSave(this, text);
    // The delegate may have navigated already; popping only while this screen is on top avoids
    // closing another one.
    if (ui::NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewControllerAnimated(true);
}
