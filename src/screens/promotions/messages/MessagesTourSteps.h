#pragma once
// The message centre reached from a link on the desktop, after the check-in steps and signed in
// with the demo account (its system messages and ads have arrived by then): the marked-up
// bubble, the carousel of ads turning and one ad tapped, the message's button to the offers
// page with the day's tip over it; then back to the dial tab.
#include "tools/pavo-tour/steps/ScreenStack.h"
#include "tools/pavo-tour/steps/StepTable.h"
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

using tour_screens::backToFirstScreen;
using tour_screens::fail;
using tour_screens::firstBelow;
using tour_screens::openLink;
using tour_screens::stack;
using tour_screens::topScreen;

struct MessagesState {
    // The centre showed its message: the steps after it ran, and the group leaves the screens
    // it opened.
    bool centreShown = false;
    // The day's tip stood over the offers text; the text is read once it has gone.
    bool tipShown = false;
};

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

// Where the offers text's first line stands in the window.
inline QRectF heading(FavoriableViewController* offers)
{
    RichTextLabel* label = offers->offersLabel();
    if (!label || label->textLayout().lines().empty())
        return QRectF();
    const RichTextLayout::Line& first = label->textLayout().lines().front();
    return QRectF(label->mapTo(label->window(), QPoint(0, 0)), QSizeF(first.width, first.height())).translated(0, first.top);
}

// A link to the centre clicked on the desktop (the desktop hands it to the running client):
// the marked-up bubble with its colours, its picture drawn in its box and its link, under the
// carousel of the centre's ads.
template <typename Tour>
bool showCentre(Tour& tour, MessagesState& state, QString* why)
{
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
    state.centreShown = !label->customLinks().isEmpty();
    return state.centreShown;
}

// Two seconds on, the carousel has turned to its second ad.
template <typename Tour>
bool turnCarousel(Tour& tour, MessagesState&, QString* why)
{
    MessageViewController* centre = topScreen<MessageViewController>();
    AdCarouselView* ads = centre ? centre->adCarouselView() : nullptr;
    if (!ads || !tour.waitUntil([&] { return ads->adCarouselList().size() >= 2; }, 10000))
        return fail(why, QStringLiteral("fewer than two ads"));
    if (!tour.waitUntil([&] { return ads->curSelectedIndex() == 1; }, 8000))
        return fail(why, QStringLiteral("the carousel did not turn"));
    *why = QStringLiteral("page 2 of %1: %2").arg(ads->adCarouselList().size()).arg(ads->adCarouselList()[1]->adName);
    return true;
}

// That ad tapped: the page it leads to (the invitation).
template <typename Tour>
bool tapAd(Tour& tour, MessagesState&, QString* why)
{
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
}

// Back on the centre, the message's button tapped: the offers page.
template <typename Tour>
bool tapButton(Tour& tour, MessagesState&, QString* why)
{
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
}

// The day's tip slid in at the top, over the text's heading; the text stays where it is.
template <typename Tour>
bool showOffersTip(Tour& tour, MessagesState& state, QString* why)
{
    FavoriableViewController* offers = topScreen<FavoriableViewController>();
    if (!offers)
        return fail(why, QStringLiteral("no offers page"));
    // The tip of an account that never recharged slides in over the text's top, and goes
    // again after five seconds.
    tour.wait(1200);
    state.tipShown = !offers->tipBtn()->isHidden();
    if (!state.tipShown) {
        *why = QStringLiteral("no tip today");
        return true;
    }
    const QRectF tip(offers->tipBtn()->mapTo(offers->tipBtn()->window(), QPoint(0, 0)), QSizeF(offers->tipBtn()->size()));
    if (!heading(offers).intersects(tip))
        return fail(why, QStringLiteral("the tip is not over the text's top"));
    if (offers->contentView()->frame().top() != 0 || offers->offersLabel()->frame().top() != 20)
        return fail(why, QStringLiteral("the text moved for the tip"));
    *why = QStringLiteral("\"%1\" over \"%2\"")
               .arg(offers->tipBtn()->currentTitle(), offers->offersLabel()->plainText().section(QLatin1Char('\n'), 0, 0));
    return true;
}

// The operator's offers text with its link, once the tip has gone again.
template <typename Tour>
bool showOffers(Tour& tour, MessagesState& state, QString* why)
{
    FavoriableViewController* offers = topScreen<FavoriableViewController>();
    if (!offers)
        return fail(why, QStringLiteral("no offers page"));
    if (state.tipShown && !tour.waitUntil([&] { return offers->tipBtn()->isHidden(); }, 8000))
        return fail(why, QStringLiteral("the tip stays over the text"));
    tour.settle();
    RichTextLabel* label = offers->offersLabel();
    const QString first = label->plainText().section(QLatin1Char('\n'), 0, 0);
    *why = QStringLiteral("\"%1\", %2 link(s)%3")
               .arg(first)
               .arg(label->customLinks().size())
               .arg(state.tipShown ? QStringLiteral(", the tip shown and gone") : QString());
    return !label->plainText().isEmpty();
}

} // namespace messages_tour

template <typename Tour>
bool messagesTourSteps(Tour& tour)
{
    using namespace messages_tour;
    static constexpr TourStep<Tour, MessagesState> steps[] = {
        {"messages-centre", &showCentre<Tour>, OnFailure::StopsGroup},
        {"messages-carousel", &turnCarousel<Tour>},
        {"messages-ad-tapped", &tapAd<Tour>},
        {"messages-button", &tapButton<Tour>},
        {"messages-offers-tip", &showOffersTip<Tour>},
        {"messages-offers", &showOffers<Tour>},
    };
    MessagesState state;
    const bool ok = runTourSteps(tour, state, steps);
    if (state.centreShown)
        backToFirstScreen(tour);  // the dial tab, for whatever comes next
    return ok;
}
