// What the call starter shows: the call screen over the window, the daily direct-call tip
// and the call-type sheet. Its decisions are in CallWrapper.cpp.
#include "screens/calling/call/CallWrapper.h"

#include "app/dialogs/CustomPointView.h"
#include "platform/Resources.h"
#include "screens/calling/call/CallViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

#include <QLoggingCategory>

// The category is defined in CallWrapper.cpp; this only makes it usable here.
Q_DECLARE_LOGGING_CATEGORY(lcCallWrapper)

using Resources::localized;

// The delegate of the views the call starter shows; it lives as long as the starter.
struct CallWrapper::Views final : ui::ActionSheetDelegate, CustomPointViewDelegate {
    explicit Views(CallWrapper& starter) : starter(starter) {}
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet* sheet, int buttonIndex) override
    {
        starter.actionSheetDidDismissWithButtonIndex(sheet, buttonIndex);
    }
    void dismissCustomPointView() override { starter.dismissCustomPointView(); }

    // A plain reference is enough, because the starter owns this object through views_ and so
    // outlives it.
    CallWrapper& starter;
};

// Constructor and destructor are defined here because creating and deleting the Views object needs
// its full definition, which CallWrapper.cpp does not have.
CallWrapper::CallWrapper() : views_(std::make_unique<Views>(*this)) {}

CallWrapper::~CallWrapper() = default;

ui::Window* CallWrapper::window()
{
    return ui::Window::mainWindow();
}

bool CallWrapper::presentCallScreen(const CallInfoNodePtr& node)
{
    ui::Window* win = window();
    if (!win) {
        qCWarning(lcCallWrapper) << "no application window for the call screen";
        return false;
    }
    // Set only after the window check, so a failed presentation leaves the flag as it was.
    isCalling_ = true;
    auto screen = std::make_shared<CallViewController>();
    QWidget* view = screen->view();
    if (ui::AbstractView* v = ui::viewOf(view))
        v->setFrame(win->bounds());
    win->presentView(view);
    callViewController_ = screen;
    // This list holds the owning reference; callViewController_ is weak and would not keep the
    // screen alive after this function. Adding it before startCall means that a screen closing
    // during startCall is already found by callViewDidClose.
    shown_.append(screen);
    screen->startCall(node);
    return true;
}

void CallWrapper::showCallTipView()
{
    ui::Window* win = window();
    if (!win)
        return;
    auto* tip = new CustomPointView(win->bounds());
    // dismissCustomPointView finds the overlay by this tag alone, since no pointer to it is kept.
    tip->setTag(kCallTipViewTag);
    tip->setDelegate(views_.get());
    tip->setBackgroundColor(style::black.withOpacity(0.8));
    tip->tipLable()->setText(localized("directCall_tip_lableinfo"));
    tip->tipLable()->sizeToFit();
    tip->tipTitle()->setText(localized("directCall_tip_title"));
    tip->tipBackgroundImageView()->setImage(ui::Image::named(QStringLiteral("calldirect_tip_backview")));
    tip->backButton()->setTitle(localized("directCall_tip_btntitle"), ui::StateNormal);
    tip->backButton()->setBackgroundColor(style::attention.color());
    win->addOverlay(tip, ui::Window::LevelNormal);
}

void CallWrapper::dismissCustomPointView()
{
    if (ui::Window* win = window()) {
        // Each subview with the tag is disposed of, so a tip laid twice goes completely. The call
        // then continues from the stored request.
        for (QWidget* w : win->subviews())
            if (ui::AbstractView* v = ui::viewOf(w); v && v->tag() == kCallTipViewTag)
                v->dispose();
    }
    showCallView();
}

void CallWrapper::showSetUpCallModel()
{
    // The order of the two titles is fixed by callTypeChosen: index 0 is call-back, index 1
    // direct.
    auto* sheet = new ui::ActionSheet(QString(), views_.get(), localized("canner"), QString(),
                                      {localized("dial_assistant_call_type_back"), localized("dial_assistant_call_type_direct")});
    sheet->showInView(window());
}

void CallWrapper::actionSheetDidDismissWithButtonIndex(ui::ActionSheet* sheet, int buttonIndex)
{
    // Cancelling starts no call and leaves the stored request in place. With a null sheet there is
    // no cancel index to compare, and the index is taken as a choice.
    if (sheet && buttonIndex == sheet->cancelButtonIndex())
        return;
    callTypeChosen(buttonIndex);
}

void CallWrapper::callViewDidClose(CallViewController* screen)
{
    // The screen is matched by address; one that is not in the list is ignored, so a second report
    // of the same closing does nothing.
    for (int i = 0; i < shown_.size(); ++i) {
        if (shown_[i].get() == screen) {
            // Let go at the next turn: the screen is still on its way out of its own call.
            ui::releaseLater(shown_.takeAt(i));
            return;
        }
    }
}
