#pragma once

#include "core/DialExplainObj.h"
#include "screens/calling/dialtab/DialExplainView.h"
#include "ui/ScrollView.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class DialViewController;

// The dial tab's notices. While the call log is empty and nothing is typed, the notice
// pop-up (the stored notices of the account, the thirty-minute banner and the common-contact
// strip) takes the empty log's place in the dial tab's content area. A tapped card opens the
// notice list; dragging the pop-up puts the dial plate away, as the call log does. The call
// log's empty picture coming and going (a first record, the log cleared or its last row
// deleted) brings the pop-up or puts it away.
class DialNotices : public QObject, public DialExplainViewDelegate, public ui::ScrollViewDelegate {
public:
    explicit DialNotices(DialViewController& dial);
    ~DialNotices() override;
    DialNotices(const DialNotices&) = delete;
    DialNotices& operator=(const DialNotices&) = delete;

    // Shows, hides or rebuilds the pop-up for what the dial tab shows now.
    void refresh();
    bool isShown() const;
    DialExplainView* explainView() const { return explainView_; }

    // DialExplainViewDelegate: a card opens the notice list.
    void clickedAtIndex(int index, const DialExplainObjPtr& notice) override;
    // ScrollViewDelegate
    void scrollViewWillBeginDragging(ui::ScrollView* sv) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool wanted() const;

    DialViewController& dial_;
    QPointer<DialExplainView> explainView_;
    QList<QByteArray> shown_;  // the archives of the notices on the pop-up
};
