#pragma once

#include "contact/ContactNode.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class T9SearchEngine;

// Everything one address-book load produced. A snapshot never changes once published:
// the engine builds a new one off to the side and swaps it in, so a reader on any thread
// walks complete containers whose contacts, index, number map and search engines belong
// together.
struct ContactSnapshot {
    QHash<QString, ContactNodePtr> allContactDict;      // "%d" of the record id -> node
    QMap<QString, QList<ContactNodePtr>> sortContactDict;  // index key -> nodes in name order
    QStringList sortKeyList;                              // ascending, "#" last
    // Number -> record ids, first owner first. Most numbers have one owner: theirs is all
    // the first map holds; only numbers of several contacts are listed whole in the second.
    QHash<QString, int> numberOwner;
    QHash<QString, QList<int>> sharedNumberOwners;
    QList<int> ownersOfNumber(const QString& number) const
    {
        if (const auto shared = sharedNumberOwners.constFind(number); shared != sharedNumberOwners.constEnd())
            return *shared;
        const auto it = numberOwner.constFind(number);
        return it == numberOwner.constEnd() ? QList<int>() : QList<int>{*it};
    }
    int firstOwnerOfNumber(const QString& number) const { return numberOwner.value(number, ContactNode::kNoContactID); }
    QList<int> commonContactIDList;                       // marked contacts in index order
    int localContactCount = 0;
    // Built for dial-pad keys and for typed text; their own locks guard their key state.
    std::shared_ptr<T9SearchEngine> keySearchEngine;
    std::shared_ptr<T9SearchEngine> textSearchEngine;
};

using ContactSnapshotPtr = std::shared_ptr<const ContactSnapshot>;
