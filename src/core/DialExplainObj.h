#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

// One dial notice: a title, a text, up to two button titles, link targets, a message key and
// the time shown in the notice list. Kept as keyed archives in the settings store, filled
// from the default configuration's "dial_tips"; the card background is set by whoever
// reads the notice (an image name) and is never archived.
class DialExplainObj {
public:
    static constexpr const char* kClassName = "DialExplainObj";
    // The settings keys of the two stored lists: notices for an account that has recharged,
    // and for a new account.
    static constexpr const char* kDialTipsInfo = "kDialTipsInfo";
    static constexpr const char* kDialNewUserTipsInfo = "kDialNewUserTipsInfo";
    static constexpr const char* kAssistantBackground = "explain_item_1.png";

    QString explainContent = QString("");
    QString explainTitle = QString("");
    QString explainNextTitle = QString("");
    QString explainCancelTitle = QString("");
    QString jumpUrlStr = QString("");
    QString leftUrlStr = QString("");
    QString msgKey = QString("");
    QString msgTimeStr = QString("");
    QString explainBgImg;  // the card background's image name

    // The keyed coding of the eight texts (in the order above); a missing key reads as an
    // empty text.
    QVariantMap encode() const;
    void decode(const QVariantMap& fields);

    QByteArray archived() const;
    // Null when the bytes are no archive of a notice.
    static std::shared_ptr<DialExplainObj> unarchived(const QByteArray& data);

    // The notices of the dial assistant: with the feature switch on, every notice of the
    // recharged list ("kIsRechargedAccount") or of the new-account list; with it off, only the
    // first of the new-account list. Each comes without button titles and with the
    // assistant's card background. A stored value that is not a list gives none.
    static QList<std::shared_ptr<DialExplainObj>> assistantNotices();
    // Stores `notices` as the list under `key` (one archive each).
    static void storeNotices(const QList<std::shared_ptr<DialExplainObj>>& notices, const QString& key);

    // One notice of the server's list: {"title", "content", "next_title", "cancel_title",
    // "url", "left_url", "key", "time"}, texts or numbers; null for an entry that is not an
    // object or has no content.
    static std::shared_ptr<DialExplainObj> fromReply(const QVariant& entry);
    // The server's lists of "dial_tips" ({"new_user": [...], "recharged": [...]}) stored as
    // "kDialNewUserTipsInfo" and "kDialTipsInfo"; a list that is missing stores none.
    static void storeReplyNotices(const QVariantMap& dialTips);
};

using DialExplainObjPtr = std::shared_ptr<DialExplainObj>;
