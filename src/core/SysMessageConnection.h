#pragma once

#include "core/SysMessageObj.h"

#include <QList>

#include <memory>
#include <optional>

using SysMessageList = QList<std::shared_ptr<SysMessageObj>>;

// The system-message store over the table SysMessage of the global database. Every
// operation holds the global database's lock for its whole open-run-close sequence, so
// operations from any thread are serialised with each other and with the other stores of
// that database. Without a global database, queries answer nothing and changes NO.
class SysMessageConnection {
public:
    SysMessageConnection() = delete;

    // The stored message with that server id (the newest when several share it), or null.
    static std::shared_ptr<SysMessageObj> sysMessageWithMsgID(int msgId);
    // Newest msg_time first; an empty list when there are none; nothing when the database
    // cannot be opened or read.
    static std::optional<SysMessageList> allSysMessage();
    static std::optional<SysMessageList> allSysMessageWithType(int type);
    // Updates the row with the message's server id, or inserts one when there is none.
    static bool updateOneSysMessage(const std::shared_ptr<SysMessageObj>& message);
    static bool updateOneSysMessage(int msgId, bool readFlag);
    // The read flag of several messages in one transaction (all or none); YES for none.
    static bool updateSysMessages(const QList<int>& msgIds, bool readFlag);
    static bool deleteOneSysMessage(int msgId);
    static bool deleteOneTypeSysMessages(int type);
    static bool deleteAllSysMessages();
};
