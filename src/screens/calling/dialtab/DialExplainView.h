#pragma once

#include "app/views/DialExplainItemView.h"
#include "core/DialExplainObj.h"
#include "screens/common/ThirtyMinutesTimerView.h"
#include "ui/LayoutLoader.h"
#include "ui/ScrollView.h"
#include "ui/TypeName.h"
#include "ui/Weak.h"

#include <QList>
#include <QPointer>

class DialCommonContactView;

// Hears which notice card was tapped.
class DialExplainViewDelegate : public ui::Referent {
public:
    virtual ~DialExplainViewDelegate() = default;
    virtual void clickedAtIndex(int index, const DialExplainObjPtr& notice) = 0;
};

// The scrolling notice pop-up: the thirty-minute banner of a new account (when it may show),
// one card per notice and, under the first card, the common-contact strip. Everything but
// the strip is rebuilt on each showWithStyle; the strip lives as long as the pop-up.
class DialExplainView : public ui::ScrollView,
                        public ui::LayoutOwner,
                        public DialExplanItemDelegate,
                        public ThirtyMinutesTimerDelegate {
public:
    static constexpr int kBannerTag = 99;
    static constexpr int kFirstCardTag = 100;
    static constexpr const char* kCardBackground = "explain_item_2.png";
    // The page the banner opens once its countdown is over.
    static constexpr const char* kBindPhonePage = "504";

    explicit DialExplainView(const QRectF& frame, QWidget* parent = nullptr);
    ~DialExplainView() override;

    void showWithStyle(int style, const QList<DialExplainObjPtr>& dataList, DialExplainViewDelegate* delegate);
    // Lays the pop-up out again with the same style, list and delegate.
    void explainViewChangedShowForThirtyMinutes();
    // The layout of cards with text only (the one in use).
    void createViewForIos7();
    // The older layout: cards with titles and buttons.
    void createView();

    DialExplainViewDelegate* explainDelegate() const { return explainDelegate_; }
    QList<DialExplainObjPtr> explainDataList() const { return explainDataList_; }
    int explainStyle() const { return explainStyle_; }
    QRectF fullRect() const { return fullRect_; }
    DialCommonContactView* dialCommonView() const { return dialCommonView_; }
    ThirtyMinutesTimerView* banner() const { return banner_; }
    // The cards on the pop-up, in order.
    QList<DialExplainItemView*> cards() const;

    // DialExplanItemDelegate
    void dialExplanItem(DialExplainItemView* item, int index) override;
    // ThirtyMinutesTimerDelegate
    void thirtyMinutes(ThirtyMinutesTimerView* banner, int index) override;
    // LayoutOwner (the banner's layout)
    QString layoutClassName() const override { return ui::typeName<DialExplainView>(); }

    // Lets go of the cards and the banner (the strip stays): a hidden pop-up holds no card
    // pictures; showWithStyle builds them anew.
    void clearOldViews();

private:
    double placeBanner(double y);

    ui::Weak<DialExplainViewDelegate> explainDelegate_;
    QList<DialExplainObjPtr> explainDataList_;
    int explainStyle_ = 0;
    QRectF fullRect_;
    DialCommonContactView* dialCommonView_ = nullptr;
    QPointer<ThirtyMinutesTimerView> banner_;
};
