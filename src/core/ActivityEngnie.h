#pragma once

#include "core/ActivityObj.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

using ActivityList = QList<std::shared_ptr<ActivityObj>>;

// The activity store: activities in the table Activity of the global database (under the
// database's lock, as the other global stores) and each user's activity states in the
// settings store under "<user id>_kActivityStateFlagKey".
//
// States: 0 (no entry) not started, 1, 2 (finished) and 3 as the callers set them. An
// activity whose end date has passed (or does not parse) is expired whatever its state;
// dates are read in Clock::shared()'s zone and compared with its now().
class ActivityEngnie {
public:
    ActivityEngnie() = delete;

    // By ascending sort position; an empty list when the database cannot be opened;
    // nothing without a global database.
    static std::optional<ActivityList> allActivities();
    static std::shared_ptr<ActivityObj> activityWithID(int acID);
    static std::optional<ActivityList> activitiesWithType(int acType);
    // Updates the activity with the same id in place, or inserts it; NO for null.
    static bool modifyActivityWithID(const std::shared_ptr<ActivityObj>& activity);
    // Replaces the whole table in one transaction (an empty list empties it).
    static bool updateActivitiesWithList(const ActivityList& list);
    static bool deleteActivityWithID(int acID);
    static bool deleteAllActivities();

    // Records a user's state of an activity: 1, 2 and 3 are stored, any other state removes
    // the entry. NO for an empty user id or when the settings store cannot keep it.
    static bool modifyActivityWithID(int acID, int finishFlag, const QString& userID);
    // The recorded state; 0 when none (also for an empty user id).
    static int judgeActivityStateWithID(int acID, const QString& userID);
    // State 3: the expired activities; 0, 1, 2: those with that recorded state; any other
    // state: those with no state. Nothing for an empty user id.
    static std::optional<ActivityList> activitiesWithFinishFlag(int finishFlag, const QString& userID);
    // {"0", "1", "2": activities by recorded state, "3": expired ones}; an expired activity
    // is also listed under its state, a state-3 activity under no state key.
    static std::optional<QMap<QString, ActivityList>> activitiesWithUserID(const QString& userID);

    static bool isExpired(const ActivityObj& activity);
};
