/*
 * Declares a table screen that is itself the data source and delegate of a table, so row, header,
 * index and tap callbacks all arrive at one object. The grouped countries and their titles are
 * kept together in one value, which the read accessors expose by reference. The opener is reached
 * through a weak delegate, and the code it passes in is plain state held beside it.
 */
#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/account/country/SelectCountryFlow.h"
#include "screens/account/country/SelectCountryViewDelegate.h"
#include "ui/StyleSheet.h"
#include "ui/TableView.h"
#include "ui/Weak.h"

#include <memory>

// The country choice: the common countries, then the others under the first letter of
// their pinyin, with a letter index at the side; a tap hands the country's name and "+"
// code to the opener and leaves.
class SelectCountryViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    static constexpr char kCellIdentifier[] = "BaseCell";
    static constexpr double kRowHeight = style::rowHeight;
    static constexpr double kHeaderHeight = 20;

    SelectCountryViewController();

    // Not owned; reads null once the opener is gone.
    void setDelegate(SelectCountryViewDelegate* delegate);
    // May return null at any time, so test the result before each use rather than keeping it.
    SelectCountryViewDelegate* delegate() const;
    // Stores the code and nothing more: a table already on screen is not reloaded by this call.
    void setChoosedCountryCode(const QString& code) { choosedCountryCode_ = code; }
    QString choosedCountryCode() const { return choosedCountryCode_; }

    ui::TableView* listView() const { return listView_; }
    // A reference into the screen's own data, as is realTitleArray: copy it to keep it beyond the
    // screen's life.
    const QList<QList<SelectCountryFlow::Country>>& sectionArray() const { return sections_.sectionArray; }
    const QStringList& realTitleArray() const { return sections_.realTitleArray; }

    void back();

    // ---- ViewController ----
    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView* table) override;
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    QStringList sectionIndexTitlesForTableView(ui::TableView* table) override;
    int sectionForSectionIndexTitle(ui::TableView* table, const QString& title, int index) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView* table, int section) override;
    double heightForFooterInSection(ui::TableView* table, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView* table, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    ui::TableView* listView_ = nullptr;
    SelectCountryFlow::Sections sections_;
    // ui::Weak can follow this delegate because SelectCountryViewDelegate derives from
    // ui::Referent.
    ui::Weak<SelectCountryViewDelegate> delegate_;
    QString choosedCountryCode_;
};
