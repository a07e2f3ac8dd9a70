// The message centre, its ad carousel and the offers page in the tour of the real client,
// run after the check-in steps, signed in with the demo account (whose system messages and
// ads have arrived by then):
//
//   1. "messages-centre":      a link to the message centre clicked on the desktop (the
//                              desktop hands it to the running client): the marked-up
//                              bubble with its colours, its picture drawn in its box and its
//                              link, under the carousel of the centre's ads;
//   2. "messages-carousel":    two seconds on: the carousel has turned to its second ad;
//   3. "messages-ad-tapped":   that ad tapped: the page it leads to (the invitation);
//   4. "messages-button":      back, and the message's button tapped: the offers page;
//   5. "messages-offers-tip":  the day's tip slid in at the top, the text's heading clear
//                              below it;
//   6. "messages-offers":      the offers text of the operator with its link, once the tip
//                              has gone again and the text is back in its place; then back
//                              to the dial tab.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "app/views/AdCarouselView.h"
#include "app/views/CSImageView.h"
#include "app/views/RichTextLabel.h"
#include "screens/promotions/messages/ChatCustomCell.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "ui/Button.h"

#include <QString>
#include <QUrl>

namespace messages_tour {

using tour_screens::fail;
using tour_screens::firstBelow;
using tour_screens::openLink;
using tour_screens::stack;
using tour_screens::topScreen;

// The newest message's bubble (the first bubble row) as the centre shows it.
inline QWidget* firstBubble(MessageViewController* centre)
{
    for (int row = 0; row < 2; ++row)
        if (auto* cell = dynamic_cast<ChatCustomCell*>(
                tour_screens::need(centre->chatTableView(), QStringLiteral("message table"))->cellForRowAtIndexPath({0, row})))
            if (firstBelow<RichTextLabel>(cell->content()))
                return cell->content();
    return nullptr;
}

} // namespace messages_tour

template <typename TourDriver>
bool messagesTourSteps(TourDriver& tour)
{
    using namespace messages_tour;
    bool ok = true;

    ok &= tour.step(QStringLiteral("messages-centre"), [&](QString* why) {
        openLink(501);
        tour.finishAnimations();
        MessageViewController* centre = topScreen<MessageViewController>();
        if (!centre)
            return fail(why, QStringLiteral("the link opened no message centre"));
        QWidget* bubble = firstBubble(centre);
        auto* label = firstBelow<RichTextLabel>(bubble);
        if (!label)
            return fail(why, QStringLiteral("no message"));
        int coloured = 0;
        for (const AttributedText::Run& run : label->attributedText().runs())
            coloured += run.style.color.isValid() && run.style.color != QColor(Qt::black) ? 1 : 0;
        if (coloured == 0)
            return fail(why, QStringLiteral("the bubble shows no colours: ") + label->plainText());
        auto* pictures = firstBelow<CSImageView>(label);
        if (!pictures || label->rects().isEmpty())
            return fail(why, QStringLiteral("no picture box"));
        if (!tour.waitUntil([&] { return pictures->pendingDownloads() == 0; }, 10000))
            return fail(why, QStringLiteral("the picture did not arrive"));
        tour_screens::need(centre->chatTableView(), QStringLiteral("message table"));
        if (!tour.waitUntil([&] { return centre->chatTableView()->tableHeaderView() != nullptr; }, 10000))
            return fail(why, QStringLiteral("no ads over the list"));
        tour.settle();
        *why = QStringLiteral("%1 coloured runs, a %2x%3 picture, %4 link(s); %5 ads above")
                   .arg(coloured)
                   .arg(label->rects().first().width())
                   .arg(label->rects().first().height())
                   .arg(label->customLinks().size())
                   .arg(centre->adCarouselView() ? centre->adCarouselView()->adCarouselList().size() : 0);
        return !label->customLinks().isEmpty();
    });
    if (!ok)
        return false;

    ok &= tour.step(QStringLiteral("messages-carousel"), [&](QString* why) {
        MessageViewController* centre = topScreen<MessageViewController>();
        AdCarouselView* ads = centre ? centre->adCarouselView() : nullptr;
        if (!ads || !tour.waitUntil([&] { return ads->adCarouselList().size() >= 2; }, 10000))
            return fail(why, QStringLiteral("fewer than two ads"));
        if (!tour.waitUntil([&] { return ads->curSelectedIndex() == 1; }, 8000))
            return fail(why, QStringLiteral("the carousel did not turn"));
        *why = QStringLiteral("page 2 of %1: %2").arg(ads->adCarouselList().size()).arg(ads->adCarouselList()[1]->adName);
        return true;
    });

    ok &= tour.step(QStringLiteral("messages-ad-tapped"), [&](QString* why) {
        MessageViewController* centre = topScreen<MessageViewController>();
        AdCarouselView* ads = centre ? centre->adCarouselView() : nullptr;
        AdCarouselItemView* page = ads ? ads->pageAt(ads->curSelectedIndex()) : nullptr;
        if (!page || ads->curSelectedIndex() < 0 || ads->curSelectedIndex() >= ads->adCarouselList().size())
            return fail(why, QStringLiteral("no ad page"));
        const QString name = ads->adCarouselList()[ads->curSelectedIndex()]->adName;
        tour.tap(page->tapControl());
        tour.finishAnimations();
        ui::ViewController* top = stack() ? stack()->topViewController() : nullptr;
        if (!top || top == centre)
            return fail(why, QStringLiteral("the ad led nowhere"));
        *why = QStringLiteral("\"%1\" opened %2").arg(name, top->layoutClassName());
        return true;
    });

    ok &= tour.step(QStringLiteral("messages-button"), [&](QString* why) {
        for (int i = 0; i < 3 && !topScreen<MessageViewController>(); ++i) {
            tour.key(Qt::Key_Escape);
            tour.finishAnimations();
        }
        MessageViewController* centre = topScreen<MessageViewController>();
        auto* button = centre ? firstBelow<ui::Button>(firstBubble(centre)) : nullptr;
        if (!button)
            return fail(why, QStringLiteral("not back on the message centre"));
        const QString title = button->currentTitle();
        tour.tap(button);
        tour.finishAnimations();
        if (!topScreen<FavoriableViewController>())
            return fail(why, QStringLiteral("the button \"%1\" did not open the offers page").arg(title));
        *why = QStringLiteral("\"%1\" opened the offers page").arg(title);
        return true;
    });

    // Where the text's first line stands in the window.
    auto heading = [](FavoriableViewController* offers) {
        RichTextLabel* label = offers->offersLabel();
        if (!label || label->textLayout().lines().empty())
            return QRectF();
        const RichTextLayout::Line& first = label->textLayout().lines().front();
        return QRectF(label->mapTo(label->window(), QPoint(0, 0)), QSizeF(first.width, first.height()))
            .translated(0, first.top);
    };
    bool tipShown = false;
    ok &= tour.step(QStringLiteral("messages-offers-tip"), [&](QString* why) {
        FavoriableViewController* offers = topScreen<FavoriableViewController>();
        if (!offers)
            return fail(why, QStringLiteral("no offers page"));
        // The tip of an account that never recharged slides in at the top (the text makes
        // room for it), and goes again after five seconds.
        tour.wait(1200);
        tipShown = !offers->tipBtn()->isHidden();
        if (!tipShown) {
            *why = QStringLiteral("no tip today");
            return true;
        }
        const QRectF tip(offers->tipBtn()->mapTo(offers->tipBtn()->window(), QPoint(0, 0)), QSizeF(offers->tipBtn()->size()));
        if (heading(offers).intersects(tip))
            return fail(why, QStringLiteral("the tip covers the heading"));
        *why = QStringLiteral("\"%1\" over \"%2\"")
                   .arg(offers->tipBtn()->currentTitle(),
                        offers->offersLabel()->plainText().section(QLatin1Char('\n'), 0, 0));
        return true;
    });

    ok &= tour.step(QStringLiteral("messages-offers"), [&](QString* why) {
        FavoriableViewController* offers = topScreen<FavoriableViewController>();
        if (!offers)
            return fail(why, QStringLiteral("no offers page"));
        if (tipShown && !tour.waitUntil([&] { return offers->tipBtn()->isHidden(); }, 8000))
            return fail(why, QStringLiteral("the tip stays over the text"));
        tour.settle();
        RichTextLabel* label = offers->offersLabel();
        const QString first = label->plainText().section(QLatin1Char('\n'), 0, 0);
        *why = QStringLiteral("\"%1\", %2 link(s)%3")
                   .arg(first)
                   .arg(label->customLinks().size())
                   .arg(tipShown ? QStringLiteral(", the tip shown and gone") : QString());
        return !label->plainText().isEmpty();
    });

    // Back to the dial tab for whatever comes next.
    for (int i = 0; i < 4 && stack() && stack()->viewControllers().size() > 1; ++i) {
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
    }
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entry (TourGroups.def).
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool messagesTour(TourDriver& tour, const TourContext&)
{
    messagesTourSteps(tour);
    return true;
}
#endif
