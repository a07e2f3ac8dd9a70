#include "app/shell/ScreenCatalogue.h"
#include "screens/ScreenRegistry.h"
#include "screens/promotions/activities/LastedActivityViewController.h"
#include "screens/promotions/checkin/SignRecordViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "screens/promotions/invite/AwardAmountViewController.h"
#include "screens/promotions/invite/InviteFriendViewController.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/promotions/share/PavoShareManager.h"

#include <memory>

namespace {

template <typename Screen>
std::shared_ptr<ui::ViewController> makeNew()
{
    return std::make_shared<Screen>();
}

} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h), and the share
// manager as the shell's share service (page 518, logout's clearShareAccount).
void registerPromotionScreens()
{
    PavoShareManager::installAsShareService();
    ScreenCatalogue::add({
        // The daily check-in; the router asks for a bound phone first.
        {.className = QStringLiteral("SignViewController"), .pageCodes = {521}, .factory = makeNew<SignViewController>},
        // Its records and the daily reminder, opened from the check-in.
        {.className = QStringLiteral("SignRecordViewController"), .factory = makeNew<SignRecordViewController>},
        // Inviting friends, and the award money, opened from the invitation.
        {.className = QStringLiteral("InviteFriendViewController"),
         .pageCodes = {517},
         .factory = makeNew<InviteFriendViewController>},
        {.className = QStringLiteral("AwardAmountViewController"), .factory = makeNew<AwardAmountViewController>},
        // The system messages, and the offers (the More tab opens both too).
        {.className = QStringLiteral("MessageViewController"),
         .pageCodes = {501},
         .conditions = {ScreenCondition::featureSwitch()},
         .factory = makeNew<MessageViewController>},
        {.className = QStringLiteral("FavoriableViewController"),
         .pageCodes = {515},
         .conditions = {ScreenCondition::featureSwitch()},
         .factory = makeNew<FavoriableViewController>},
        // The latest activities: no page code or menu opens them; the screen stands ready.
        {.className = QStringLiteral("LastedActivityViewController"), .factory = makeNew<LastedActivityViewController>},
    });
}
