/*
 * Keeps contact ids as rows of one table in the global database. Both writes go through one
 * helper, which refuses a missing database or the no-contact id and holds the database's mutex
 * while its statement runs.
 */
#include "contact/CommonContactEngine.h"

#include "contact/ContactNode.h"
#include "core/FMDataBaseManager.h"

namespace {

bool update(const QString& sql, int contactID)
{
    auto& manager = FMDataBaseManager::shareInstance();
    const auto db = manager.gloabDatabasehandle();
    if (!db || contactID == ContactNode::kNoContactID)
        return false;
    std::lock_guard lock(db->mutex());
    return manager.updataDatabase(db, sql, {contactID});
}

} // namespace

bool CommonContactEngine::addCommonContact(int contactID)
{
    return update(QStringLiteral("insert into CommonContact(contactID) values (?)"), contactID);
}

bool CommonContactEngine::removeCommonContact(int contactID)
{
    return update(QStringLiteral("delete from CommonContact where contactID = ?"), contactID);
}

QList<int> CommonContactEngine::commonContactList()
{
    // An id stored in several rows is listed once. A failed query gives an empty list, which
    // callers cannot tell from having no marks.
    auto& manager = FMDataBaseManager::shareInstance();
    return manager
        .queryRows<int>(manager.gloabDatabasehandle(), QStringLiteral("select distinct(contactID) from CommonContact"),
                        {}, [](const FMResultSet& rs) { return rs.intForColumn(QStringLiteral("contactID")); })
        .value_or(QList<int>{});
}
