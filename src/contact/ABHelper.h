#pragma once

#include "contact/ContactNode.h"

#include <QString>
#include <QStringList>

// Keeps the operator's call-back contact in the address book: one person whose first
// name is the configured contact name ("ios_software_app_contact_name") and whose numbers
// are the configured call-back numbers ("ios_software_app_contact_numlist", separated by
// ","), so that an incoming call-back shows a name. The contact engine's load records
// where it is under "callBackContactNode".
class ABHelper {
public:
    static ABHelper& shareControl();

    // Refreshes the recorded contact, or adds a new one; YES when it was written. An
    // empty name or number list writes nothing.
    static bool addCallBackContactName(const QString& name, const QString& phoneNum, const QString& label,
                                       const QString& headerImage);
    // Removes the call-back contact only: the recorded person when it still carries the
    // configured name, and persons of that name holding nothing but call-back numbers.
    // A user's own contact that shares a number stays. An empty configuration removes
    // nothing. Answers how many persons were removed, or -1 on failure.
    static int deleteContactPerson();

    bool updateOneContact(const ContactNode& node);
    bool addContactName(const QString& name, const QString& phoneNum, const QString& label,
                        const QString& headerImage);
    // 1 when some person has the number (exact text), 2 when none has, 0 when the address
    // book cannot be opened.
    int existPhone(const QString& phone);

    static QStringList splitNumbers(const QString& numbers);

private:
    ABHelper() = default;
    bool addNewContact(const QString& name, const QStringList& numbers, const QString& label,
                       const QString& headerImage);
};
