#pragma once

#include "ui/TableViewCell.h"

#include <QImage>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// The More tab's account card: the head photo with its edit label (a transparent control
// over the photo asks for a new one), the account id and the bound phone, and the VIP mark
// (kept hidden).
class UserInfoHeadView : public ui::TableViewCell {
public:
    static constexpr char kReuseIdentifier[] = "userInfoCell";
    static constexpr double kPhotoSide = 90;

    UserInfoHeadView();

    // The texts of the stored account; nothing while no account id is stored.
    void createValue(const QString& softwareName);
    // The photo, or the default head when null; the edit label says "编辑" or "求头像".
    void setHeadImageIcon(const QImage& photo);

    ui::ImageView* headImageView() const { return headImageView_; }
    ui::Button* headEditControl() const { return headEditControl_; }
    ui::Label* editLabel() const { return editLabel_; }
    ui::Label* accountLab() const { return accountLab_; }
    ui::Label* phoneLab() const { return phoneLab_; }
    ui::ImageView* vipImgView() const { return vipImgView_; }
    bool showsPhoto() const { return showsPhoto_; }

private:
    ui::ImageView* headImageView_ = nullptr;
    ui::Button* headEditControl_ = nullptr;
    ui::Label* editLabel_ = nullptr;
    ui::Label* accountLab_ = nullptr;
    ui::Label* phoneLab_ = nullptr;
    ui::ImageView* vipImgView_ = nullptr;
    bool showsPhoto_ = false;
};
