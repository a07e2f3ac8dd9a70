/*
 * Holds one activity in memory as plain values, one getter and setter per table column plus the
 * icon name. No setter checks or converts its argument, so an unparsable end date or an id already
 * in use is accepted here and only matters to the code that reads it. ActivityEngnie hands these
 * objects around as shared pointers, so a change made through one holder is seen by the others.
 */
#pragma once

#include <QString>

// One promotional activity as stored in the table Activity of the global database.
class ActivityObj {
public:
    int acID() const { return acID_; }
    void setAcID(int v) { acID_ = v; }
    int acType() const { return acType_; }
    void setAcType(int v) { acType_ = v; }
    // "yyyy-MM-dd HH:mm:ss"
    QString acEndDate() const { return acEndDate_; }
    void setAcEndDate(const QString& v) { acEndDate_ = v; }
    int acFinishFlag() const { return acFinishFlag_; }
    void setAcFinishFlag(int v) { acFinishFlag_ = v; }
    QString acTitle() const { return acTitle_; }
    void setAcTitle(const QString& v) { acTitle_ = v; }
    QString acDesc() const { return acDesc_; }
    void setAcDesc(const QString& v) { acDesc_ = v; }
    QString acTips() const { return acTips_; }
    void setAcTips(const QString& v) { acTips_ = v; }
    QString acJumpPage() const { return acJumpPage_; }
    void setAcJumpPage(const QString& v) { acJumpPage_ = v; }
    QString acJumpButtonTitle() const { return acJumpButtonTitle_; }
    void setAcJumpButtonTitle(const QString& v) { acJumpButtonTitle_ = v; }
    bool acShowFlag() const { return acShowFlag_; }
    void setAcShowFlag(bool v) { acShowFlag_ = v; }
    int acSortIndex() const { return acSortIndex_; }
    void setAcSortIndex(int v) { acSortIndex_ = v; }
    bool acIsNormal() const { return acIsNormal_; }
    void setAcIsNormal(bool v) { acIsNormal_ = v; }
    QString acParentTitle() const { return acParentTitle_; }
    void setAcParentTitle(const QString& v) { acParentTitle_ = v; }
    // Not stored in the table.
    QString acIconName() const { return acIconName_; }
    void setAcIconName(const QString& v) { acIconName_ = v; }

private:
    int acID_ = 0;
    int acType_ = 0;
    // Texts start empty but not null, so isEmpty() is true and isNull() is false before any setter
    // runs.
    QString acEndDate_ = QString("");
    int acFinishFlag_ = 0;
    QString acTitle_ = QString("");
    QString acDesc_ = QString("");
    QString acTips_ = QString("");
    QString acJumpPage_ = QString("");
    QString acJumpButtonTitle_ = QString("");
    // This flag and acIsNormal_ start as true, so code filling an object from a row has to set a
    // false explicitly.
    bool acShowFlag_ = true;
    int acSortIndex_ = 0;
    bool acIsNormal_ = true;
    QString acParentTitle_ = QString("");
    QString acIconName_ = QString("");
};
