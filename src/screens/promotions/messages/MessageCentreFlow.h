#pragma once

#include "core/SysMessageObj.h"

#include <QDate>
#include <QString>

// The message centre's decisions, without a view: the date a message's time text names,
// the date row's text, and where a message's button leads.
class MessageCentreFlow {
public:
    // The date of a time text "yyyy-MM-dd HH:mm:ss", read in the device's time zone as it
    // was written; invalid when the text is no such time.
    static QDate dateOfTimeText(const QString& text);
    // The date row's text: "yy-MM-dd ".
    static QString dateRowText(const QDate& date);

    // Where a message's button leads: another redirect kind than 0 opens the target outside
    // the client; kind 0 hands an "adspace" link (or no target) to the common jump, and any
    // other target, read as its leading integer, to the page router.
    struct Target {
        enum class Kind { Outside, CommonJump, Page } kind = Kind::Page;
        QString text;  // the address, the "adspace" link (or nothing), or the page code as text
    };
    static Target buttonTarget(const SysMessageObj& message);
};
