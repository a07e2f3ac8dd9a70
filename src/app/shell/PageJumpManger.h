#pragma once

#include <QString>

#include <memory>

namespace ui {
class ViewController;
}
class WebsiteViewController;

// The page router's screen factory: a new screen for a page code, or none. The screens of
// the groups come from the screen catalogue (ScreenCatalogue) by page code, under their
// entries' conditions; until a group builds a screen, its code gives none. The web pages
// the codes name are built here. Screens marked "switch" exist only while the feature
// switch "kShowHiddenFunction" is on.
class PageJumpManger {
public:
    PageJumpManger() = delete;

    using Screen = std::shared_ptr<ui::ViewController>;

    // The client's application-store id and its review page (per-build values).
    static constexpr const char* kAppStoreId = "1000000001";
    static constexpr const char* kAppStoreReviewUrl = "https://store.pavo.example/app/%1/review";

    static Screen jumpPageControllerWithJumpIndex(int code);

    static Screen getAssitantViewController();         // 101
    static Screen getSendLoveViewController();         // 309
    static Screen getRechargeDetailViewController();   // 401
    static Screen getSellPhoneViewController();        // 402
    static Screen getSystemNoticeViewController();     // 501 switch
    static Screen getSendFeeViewController();          // 502
    static Screen getBackUpContactViewController();    // 503
    static Screen getQueryBalanceViewController();     // 504
    static Screen getQueryHuadanViewController();      // 505
    static Screen getDialModelViewController();        // 506
    static Screen getBindPhoneViewController();        // 507
    static Screen getChangeAccountViewController();    // 508
    static Screen getModifyPwdViewController();        // 509
    static Screen getFindPwdViewController();          // 510
    static Screen getDisplayPhoneViewController();     // 511 switch
    static Screen getFeeDetailViewController();        // 512 switch
    static Screen getHelpCenterViewController();       // 513
    static Screen getEvaluateViewController();         // 514
    static Screen getFavoriableViewController();       // 515 switch
    static Screen getVipViewController();              // 516
    static Screen getInviteFriendViewController();     // 517
    static Screen getShareViewController();            // 518
    static Screen getDownloadAppViewController();      // 519 switch
    static Screen getQQSpecialViewController();        // 520 switch
    static Screen getSignViewController();             // 521
    static Screen getBindRewardViewController();       // 522
    static Screen getDianruWallViewController();       // 523
    static Screen getAccountDetailViewController();    // 524
    static Screen getPersonCenterViewController();     // 525
    static Screen getSetUpViewController();            // 527
    static Screen getAppWebViewController();           // 528
    static Screen getServiceLineViewController();      // 529
    static Screen getAboutUsViewController();          // 530
    static Screen getGameViewController();             // 531
    static Screen getUpgradeOnlineViewController();    // 532
    static Screen getKeySoundViewController();         // 533
    static Screen getFastMakeTelePhoneViewController(); // 534
    static Screen getLittleKnowViewController();       // 536
    static Screen getFeedBackViewController();         // 537
    static Screen getAwardViewController();            // 538
    static Screen getNoticeViewController();           // 539

    // A new web screen with its title and address.
    static std::shared_ptr<WebsiteViewController> webScreen(const QString& title, const QString& address);
};
