#pragma once

#include "ui/TableViewCell.h"
#include "ui/TypeName.h"

// A row of the notice list: the title and the time on top, the text below.
class NoticeCell : public ui::TableViewCell {
public:
    explicit NoticeCell(ui::CellStyle style = ui::CellStyle::Default,
                        const QString& reuseIdentifier = ui::typeName<NoticeCell>());

    ui::Label* noticeTitleLab() const { return noticeTitleLab_; }
    ui::Label* noticeContentLab() const { return noticeContentLab_; }
    ui::Label* noticeTimeLab() const { return noticeTimeLab_; }
    // Keeps the labels within the content view, which the disclosure mark narrows.
    void layoutSubviews() override;

private:
    ui::Label* noticeTitleLab_ = nullptr;
    ui::Label* noticeContentLab_ = nullptr;
    ui::Label* noticeTimeLab_ = nullptr;
};
