/*
 * Builds the record screen from one read of the sign store and writes a newly chosen reminder time
 * back to it. viewDidLoad places the calendar before the reminder text, because that read also
 * fills signLastNoticeDate_, which the text and the time chooser start from. A chosen time comes
 * back through dateChooser, which saves it, remembers it, arranges the notice and rewrites the
 * tip.
 */
#include "screens/promotions/checkin/SignRecordViewController.h"

#include "platform/Clock.h"
#include "platform/Resources.h"
#include "screens/promotions/calendar/QmCalendarView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"

namespace {
using Resources::localized;
} // namespace

SignRecordViewController::SignRecordViewController()
{
    // Known before the push: the navigation stack titles a screen it pushes by its title.
    setTitle(QString::fromUtf8(kTitle));
}

void SignRecordViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("recordCalendarView", recordCalendarView_);
    bindings.outlet("buttomView", buttomView_);
    bindings.outlet("dateChooseBtn", dateChooseBtn_);
    bindings.outlet("signTipsTitleLab", signTipsTitleLab_);
    bindings.outlet("signTipsDescLab", signTipsDescLab_);
    bindings.action("showDateChoose:", [this](QWidget*) { showDateChoose(); });
}

// Besides returning the dates, a successful read overwrites signLastNoticeDate_ with the stored
// notice date, even if that one is invalid.
std::optional<QList<QDateTime>> SignRecordViewController::signRecordInfo()
{
    const std::optional<SignRecord::Info> info = SignRecord::signRecordInfo();
    if (!info)
        return std::nullopt;
    signLastNoticeDate_ = info->noticeDate;
    return info->signDates;
}

void SignRecordViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    placeCalendar();
    showReminder();
    setTitle(QString::fromUtf8(kTitle));
}

void SignRecordViewController::placeCalendar()
{
    // A failed read becomes an empty list, so the calendar is still built, only without dates.
    const QList<QDateTime> dates = signRecordInfo().value_or(QList<QDateTime>{});
    // The origin is (0, 0) because the rectangle is in the coordinates of recordCalendarView_,
    // which becomes the parent; only its size is taken over.
    myCalendar_ = new QmCalendarView(1, QRectF(QPointF(0, 0), recordCalendarView_->frame().size()), dates);
    myCalendar_->setCanSelectedDate(false);
    recordCalendarView_->addSubview(myCalendar_);
}

void SignRecordViewController::showReminder()
{
    signTipsTitleLab_->setText(localized("signNotice_set_title"));
    signTipsTitleLab_->setFont(ui::Font::named(QStringLiteral("Helvetica-Bold"), 18));
    signTipsTitleLab_->setTextColor(Qt::black);
    signTipsDescLab_->setFont(ui::Font::named(QStringLiteral("Helvetica-Light"), 15));
    signTipsDescLab_->setTextColor(Qt::black);
    // An invalid date means no reminder time is known, so the default wording stands in for a
    // template that would have no time to fill in.
    if (signLastNoticeDate_.isValid())
        finishedNoticeSetting(SignRecord::noticeTimeText(signLastNoticeDate_));
    else
        signTipsDescLab_->setText(localized("signNotice_set_default_desc"));
}

void SignRecordViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void SignRecordViewController::showDateChoose()
{
    const double height = viewProps()->bounds().height();
    // The chooser sits flush with the bottom edge: in a view 600 high, with kChooserHeight 250,
    // its top is at 350.
    auto* chooser = new QmDateChooseView(QRectF(0, height - kChooserHeight, style::windowWidth, kChooserHeight),
                                         QmDateChooseView::Time, this);
    chooser->setDate(signLastNoticeDate_.isValid() ? signLastNoticeDate_ : Clock::shared().now());
    viewProps()->addSubview(chooser);
    chooser->show();
}

bool SignRecordViewController::handleBack()
{
    if (BaseViewController::handleBack())
        return true;
    if (!isViewLoaded())
        return false;
    // A chooser already on its way out is skipped, so a second back during the dismissal returns
    // false here instead of cancelling the same chooser again.
    for (QWidget* w : view()->findChildren<QWidget*>())
        if (auto* chooser = dynamic_cast<QmDateChooseView*>(w); chooser && !chooser->isDismissing()) {
            chooser->cancelChoose();
            return true;
        }
    return false;
}

void SignRecordViewController::dateChooser(QmDateChooseView* chooser, const QDateTime& chooseDate, const QString& dateFormatter)
{
    (void)chooser;
    // The chooser's own format counts hours 1 to 24; the tip shows midnight as "00:00".
    (void)dateFormatter;
    if (!chooseDate.isValid())
        return;
    const QString timeText = SignRecord::noticeTimeText(chooseDate);
    // A refused save ends here, so the remembered date, the arranged notice and the tip all keep
    // their former time.
    if (!settingLastSignNotice(chooseDate))
        return;
    signLastNoticeDate_ = chooseDate;
    arrangeSignNoticeWithDate(chooseDate);
    finishedNoticeSetting(timeText);
}

void SignRecordViewController::finishedNoticeSetting(const QString& timeText)
{
    signTipsDescLab_->setText(Resources::fillTemplate(localized("signNotice_set_desc"), {timeText}));
}
