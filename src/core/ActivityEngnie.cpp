/*
 * Keeps activities as rows of the Activity table, and each user's progress on them as a dictionary
 * in the settings store, from activity id to state. Row access goes through query and update on
 * the shared database handle, while progress is read through states and stateOf and changed under
 * statesMutex. activitiesWithUserID joins the two sources into lists by state, and
 * activitiesWithFinishFlag picks one of those lists. The finish flag stored in a row plays no part
 * in that join.
 */
#include "core/ActivityEngnie.h"

#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SysMessageObj.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {
const QString kActivityStateFlagKey = QStringLiteral("kActivityStateFlagKey");

const QString kSelectAll = QStringLiteral(
    "select ac_ID,ac_type,ac_endDate,ac_finishFlag,ac_title,ac_desc,ac_tips,ac_jumpPage,ac_jumpButtonTitle,ac_"
    "showFlag,ac_sortIndex,ac_isNormal,ac_parentTitle from Activity order by ac_sortIndex asc");
const QString kSelectById = QStringLiteral(
    "select ac_ID,ac_type,ac_endDate,ac_finishFlag,ac_title,ac_desc,ac_tips,ac_jumpPage,ac_jumpButtonTitle,ac_"
    "showFlag,ac_sortIndex,ac_isNormal,ac_parentTitle from Activity where ac_ID = ?");
const QString kSelectByType = QStringLiteral(
    "select ac_ID,ac_type,ac_endDate,ac_finishFlag,ac_title,ac_desc,ac_tips,ac_jumpPage,ac_jumpButtonTitle,ac_"
    "showFlag,ac_sortIndex,ac_isNormal,ac_parentTitle from Activity where ac_type = ? order by ac_sortIndex asc");
// The thirteen placeholders are bound by position from insertValues, id first. A new column has to
// take the same place here, in the update below and in columnValues.
const QString kInsert = QStringLiteral(
    "insert into "
    "Activity(ac_ID,ac_type,ac_endDate,ac_finishFlag,ac_title,ac_desc,ac_tips,ac_jumpPage,ac_jumpButtonTitle,ac_"
    "showFlag,ac_sortIndex,ac_isNormal,ac_parentTitle)values(?,?,?,?,?,?,?,?,?,?,?,?,?)");
// The id is the last placeholder here, not the first, so it is appended after the other values.
const QString kUpdate = QStringLiteral(
    "update Activity set ac_type = ?,ac_endDate = ?,ac_finishFlag = ?,ac_title = ?,ac_desc = ?,ac_tips = "
    "?,ac_jumpPage = ?,ac_jumpButtonTitle = ?,ac_showFlag = ?,ac_sortIndex = ?,ac_isNormal = ?,ac_parentTitle = ? "
    "where ac_ID = ?");
const QString kDeleteOne = QStringLiteral("delete from Activity where ac_ID = ?");
const QString kDeleteAll = QStringLiteral("delete from Activity");

std::shared_ptr<FMDatabase> gloab()
{
    return FMDataBaseManager::shareInstance().gloabDatabasehandle();
}

// Columns are read by name, so their order in a select is free, but each select that feeds this
// function has to list all of them.
std::shared_ptr<ActivityObj> activityFromRow(const FMResultSet& rs)
{
    auto a = std::make_shared<ActivityObj>();
    a->setAcID(rs.intForColumn("ac_ID"));
    a->setAcType(rs.intForColumn("ac_type"));
    a->setAcEndDate(rs.stringForColumn("ac_endDate"));
    a->setAcFinishFlag(rs.intForColumn("ac_finishFlag"));
    a->setAcTitle(rs.stringForColumn("ac_title"));
    a->setAcDesc(rs.stringForColumn("ac_desc"));
    a->setAcTips(rs.stringForColumn("ac_tips"));
    a->setAcJumpPage(rs.stringForColumn("ac_jumpPage"));
    a->setAcJumpButtonTitle(rs.stringForColumn("ac_jumpButtonTitle"));
    // Only 1 counts as shown, whereas any value but 0 counts as normal below: a 2 in both columns
    // reads as not shown and normal. Writing the object back stores plain 0 or 1.
    a->setAcShowFlag(rs.longLongIntForColumn("ac_showFlag") == 1);
    a->setAcSortIndex(rs.intForColumn("ac_sortIndex"));
    a->setAcIsNormal(rs.longLongIntForColumn("ac_isNormal") != 0);
    a->setAcParentTitle(rs.stringForColumn("ac_parentTitle"));
    return a;
}

// The values of every column but the id, in the column order of the insert.
QVariantList columnValues(const ActivityObj& a)
{
    return {a.acType(),       a.acEndDate(),         a.acFinishFlag(),          a.acTitle(),
            a.acDesc(),       a.acTips(),            a.acJumpPage(),            a.acJumpButtonTitle(),
            a.acShowFlag() ? 1 : 0, a.acSortIndex(), a.acIsNormal() ? 1 : 0, a.acParentTitle()};
}

QVariantList insertValues(const ActivityObj& a)
{
    QVariantList values{a.acID()};
    // This append joins the two lists instead of nesting one in the other: 1 id and 12 column
    // values fill the 13 placeholders.
    values.append(columnValues(a));
    return values;
}

// Nothing when the database cannot be opened or read.
std::optional<ActivityList> query(const std::shared_ptr<FMDatabase>& db, const QString& sql,
                                  const QVariantList& arguments)
{
    return FMDataBaseManager::shareInstance().queryRows<std::shared_ptr<ActivityObj>>(db, sql, arguments, activityFromRow);
}

bool update(const std::shared_ptr<FMDatabase>& db, const QString& sql, const QVariantList& arguments)
{
    // The delete functions pass the handle on unchecked and rely on this test when the database is
    // not available.
    if (!db)
        return false;
    // modifyActivityWithID calls this with the same lock already held, so the database mutex has
    // to be a recursive one.
    std::lock_guard lock(db->mutex());
    return FMDataBaseManager::shareInstance().updataDatabase(db, sql, arguments);
}

// Two read-change-write sequences of the state dictionary must not interleave and lose one.
std::mutex& statesMutex()
{
    static std::mutex m;
    return m;
}

QString stateKey(const QString& userID)
{
    return PublicFunction::userKey(userID, kActivityStateFlagKey);
}

QVariantMap states(const QString& userID)
{
    return PublicFunction::getLocalIdDataValue(stateKey(userID)).toMap();
}

// States are stored as number texts: "2" gives 2. A missing entry or a text that is no number
// gives 0, the state of an activity nothing was recorded for.
int stateOf(const QVariantMap& states, int acID)
{
    const QVariant v = states.value(QString::number(acID));
    bool ok = false;
    const int state = v.toString().toInt(&ok);
    return ok ? state : 0;
}
} // namespace

std::optional<ActivityList> ActivityEngnie::allActivities()
{
    const auto db = gloab();
    if (!db)
        return std::nullopt;
    // Only a missing handle gives nullopt. A failed read becomes an empty list here, unlike in
    // activitiesWithType, which passes the failure on.
    return query(db, kSelectAll, {}).value_or(ActivityList{});
}

std::shared_ptr<ActivityObj> ActivityEngnie::activityWithID(int acID)
{
    const auto db = gloab();
    if (!db)
        return nullptr;
    const auto list = query(db, kSelectById, {acID});
    // Null stands for an unknown id as well as for a failed read, so callers cannot tell the two
    // apart.
    return list && !list->isEmpty() ? list->first() : nullptr;
}

std::optional<ActivityList> ActivityEngnie::activitiesWithType(int acType)
{
    const auto db = gloab();
    if (!db)
        return std::nullopt;
    return query(db, kSelectByType, {acType});
}

bool ActivityEngnie::modifyActivityWithID(const std::shared_ptr<ActivityObj>& activity)
{
    const auto db = gloab();
    if (!activity || !db)
        return false;
    // Held from the select to the write, so that no other holder of this lock can add or remove
    // the row after the choice between insert and update is made.
    std::lock_guard lock(db->mutex());
    const auto existing = query(db, kSelectById, {activity->acID()});
    // A failed read is not the same as no row: going on would insert an id that may already be
    // there.
    if (!existing)
        return false;
    if (existing->isEmpty())
        return update(db, kInsert, insertValues(*activity));
    QVariantList values = columnValues(*activity);
    // The id goes last, to fill the placeholder in the where clause.
    values.append(activity->acID());
    return update(db, kUpdate, values);
}

bool ActivityEngnie::updateActivitiesWithList(const ActivityList& list)
{
    const auto db = gloab();
    if (!db)
        return false;
    if (list.isEmpty())
        return update(db, kDeleteAll, {});
    // The delete comes first, so the inserts fill an emptied table and cannot meet the old rows
    // with the same ids.
    QList<FMStatement> statements{{kDeleteAll, {}}};
    for (const auto& activity : list) {
        // One null entry gives up the whole list. Nothing has been sent to the database yet, so
        // the old rows stay.
        if (!activity)
            return false;
        statements.append({kInsert, insertValues(*activity)});
    }
    std::lock_guard lock(db->mutex());
    return FMDataBaseManager::shareInstance().transactionUpdataDatabase(db, statements);
}

bool ActivityEngnie::deleteActivityWithID(int acID)
{
    return update(gloab(), kDeleteOne, {acID});
}

bool ActivityEngnie::deleteAllActivities()
{
    return update(gloab(), kDeleteAll, {});
}

bool ActivityEngnie::modifyActivityWithID(int acID, int finishFlag, const QString& userID)
{
    if (userID.isEmpty())
        return false;
    std::lock_guard lock(statesMutex());
    QVariantMap next = states(userID);
    // Flags 1 to 3 are recorded and any other removes the entry, which stateOf then reads as 0.
    // For activity 1003, flag 2 stores "1003" with "2", and flag 0 takes that entry out again.
    if (finishFlag >= 1 && finishFlag <= 3)
        next.insert(QString::number(acID), QString::number(finishFlag));
    else
        next.remove(QString::number(acID));
    // The settings store tells whether the change is on disk.
    return SettingsStore::standard().setValue(stateKey(userID), next);
}

int ActivityEngnie::judgeActivityStateWithID(int acID, const QString& userID)
{
    if (userID.isEmpty())
        return 0;
    return stateOf(states(userID), acID);
}

bool ActivityEngnie::isExpired(const ActivityObj& activity)
{
    const QDateTime end = SysMessageObj::dateFromTimeText(activity.acEndDate());
    // An end date that cannot be read counts as expired, and so does one equal to the present
    // moment.
    return !end.isValid() || end <= Clock::shared().now();
}

std::optional<ActivityList> ActivityEngnie::activitiesWithFinishFlag(int finishFlag, const QString& userID)
{
    // The lists by state are those of activitiesWithUserID; a flag outside 0 to 3 reads as 0.
    const auto byState = activitiesWithUserID(userID);
    if (!byState)
        return std::nullopt;
    return byState->value(QString::number(finishFlag >= 0 && finishFlag <= 3 ? finishFlag : 0));
}

std::optional<QMap<QString, ActivityList>> ActivityEngnie::activitiesWithUserID(const QString& userID)
{
    if (userID.isEmpty())
        return std::nullopt;
    const auto all = allActivities();
    if (!all)
        return std::nullopt;
    const QVariantMap recorded = states(userID);
    // All four keys are put in at the start, so a state without activities gives an empty list and
    // not a missing key.
    QMap<QString, ActivityList> out{{"0", {}}, {"1", {}}, {"2", {}}, {"3", {}}};
    for (const auto& a : *all) {
        if (isExpired(*a))
            out["3"].append(a);
        // List "3" is filled by the end date alone, the others by the recorded state. An expired
        // activity recorded as 2 is therefore in both "3" and "2". Each list keeps the sort order
        // of allActivities.
        const int state = stateOf(recorded, a->acID());
        if (state >= 0 && state <= 2)
            out[QString::number(state)].append(a);
    }
    return out;
}
