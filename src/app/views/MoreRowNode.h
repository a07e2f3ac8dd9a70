#pragma once

#include <QList>
#include <QString>

#include <memory>

// One row of a menu table: the screen switches on its tag when the row is shown and when it
// is selected. A new row's tag is -1, so that it matches none of a screen's actions.
class MoreRowNode {
public:
    MoreRowNode() = default;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    QString imageName() const { return imageName_; }
    void setImageName(const QString& name) { imageName_ = name; }
    // Shown in the cell's textLable.
    QString mainTitle() const { return mainTitle_; }
    void setMainTitle(const QString& title) { mainTitle_ = title; }
    // Shown in the cell's subTextLable where the screen uses one.
    QString subTitle() const { return subTitle_; }
    void setSubTitle(const QString& title) { subTitle_ = title; }

private:
    int tag_ = -1;
    QString imageName_, mainTitle_, subTitle_;
};

// One section of a menu table: its rows in display order (empty, never absent, when new).
class MoreSectionNode {
public:
    MoreSectionNode() = default;

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QList<std::shared_ptr<MoreRowNode>>& child() { return child_; }
    const QList<std::shared_ptr<MoreRowNode>>& child() const { return child_; }
    void setChild(const QList<std::shared_ptr<MoreRowNode>>& rows) { child_ = rows; }

private:
    QString title_;
    QList<std::shared_ptr<MoreRowNode>> child_;
};
