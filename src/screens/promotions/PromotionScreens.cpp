#include "app/shell/ScreenCatalogue.h"
#include "screens/common/ScreenLinks.h"
#include "screens/common/SignRecord.h"
#include "screens/promotions/activities/LastedActivityViewController.h"
#include "screens/promotions/checkin/SignRecordViewController.h"
#include "screens/promotions/checkin/SignViewController.h"
#include "screens/promotions/invite/AwardAmountViewController.h"
#include "screens/promotions/invite/InviteFriendViewController.h"
#include "screens/promotions/messages/MessageViewController.h"
#include "screens/promotions/offers/FavoriableViewController.h"
#include "screens/promotions/share/PavoShareManager.h"

#include <memory>

// The screens of this group in the screen catalogue (see ScreenCatalogue.h), the share
// manager as the shell's share service (page 518, logout's clearShareAccount), and the daily
// check-in reminder's end at a logout.
void registerPromotionScreens()
{
    PavoShareManager::installAsShareService();
    ScreenCatalogue::offer(shellLinks::cancelSignReminder, [] { SignRecord::cancelNotice(); });
    // The daily check-in; the router asks for a bound phone first.
    ScreenCatalogue::add<SignViewController>({.pageCodes = {521}, .linkedAs = links::checkIn});
    // Its records and the daily reminder, opened from the check-in.
    ScreenCatalogue::add<SignRecordViewController>();
    // Inviting friends, and the award money, opened from the invitation.
    ScreenCatalogue::add<InviteFriendViewController>({.pageCodes = {517}});
    ScreenCatalogue::add<AwardAmountViewController>();
    // The system messages, and the offers (the More tab opens both too).
    ScreenCatalogue::add<MessageViewController>(
        {.pageCodes = {501}, .conditions = {ScreenCondition::featureSwitch()}, .linkedAs = links::messageCentre});
    ScreenCatalogue::add<FavoriableViewController>(
        {.pageCodes = {515}, .conditions = {ScreenCondition::featureSwitch()}, .linkedAs = links::offers});
    // The latest activities: the More tab's operator row opens them; no page code does.
    ScreenCatalogue::add<LastedActivityViewController>({.linkedAs = links::latestActivities});
}
