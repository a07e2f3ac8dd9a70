#pragma once

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

// The background of a contact row: one light-grey line along the bottom, except on the last
// row of a section (whose header below draws the break).
class ContactListCellBgView : public ui::View {
public:
    ContactListCellBgView();
    bool lastCell() const { return lastCell_; }
    void setLastCell(bool on) { lastCell_ = on; }
    static QColor lineColor() { return QColor(211, 211, 211); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool lastCell_ = false;
};

// One contact of the list: its name in bold and, when the list chooses several contacts,
// a choose mark in front of it. Rows show no head image.
class ContactListCell : public ui::TableViewCell {
public:
    static constexpr int kNoPerson = -999;

    explicit ContactListCell(const QString& reuseIdentifier);

    ui::Label* nameLabel() const { return nameLabel_; }
    ui::ImageView* chooseIcon() const { return chooseIcon_; }
    ui::ImageView* headIconView() const { return headIconView_; }
    ContactListCellBgView* bgView() const { return bg_; }

    void setName(const QString& name) { nameLabel_->setText(name); }
    QString name() const { return nameLabel_->text(); }
    int personId() const { return personId_; }
    void setPersonId(int id) { personId_ = id; }
    bool isLastCell() const { return isLastCell_; }
    // Passes the flag to the background, which is asked to redraw.
    void setIsLastCell(bool on);
    // Shows the mark (list type 3) and moves the name clear of it.
    void setShowsChooseIcon(bool on);

private:
    ui::Label* nameLabel_ = nullptr;
    ui::ImageView* chooseIcon_ = nullptr;
    ui::ImageView* headIconView_ = nullptr;
    ContactListCellBgView* bg_ = nullptr;
    int personId_ = kNoPerson;
    bool isLastCell_ = false;
};
