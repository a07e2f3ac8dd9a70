#pragma once

#include <QString>
#include <QVariantMap>

// Opening an account with a prepaid card, without a view: the checks, the card password's
// length, request type 6's data and what its reply stores.
class ActivatingFlow {
public:
    ActivatingFlow() = delete;

    // From this many characters on the card password field says "input_right_recharge_pwd"
    // and keeps only this many.
    static constexpr int kCardKeyLimit = 19;
    // The tip of the success reply lies on the window under this tag.
    static constexpr int kTipTag = 10003;
    static constexpr double kFailureSeconds = 2.0;

    // The number as registration checks it, then a card password ("input_pwd").
    static QString inputProblem(const QString& number, const QString& cardKey);

    // The card password field after an edit: what it keeps, and whether the message shows.
    struct CardKeyEdit {
        QString kept;
        bool tooLong;
    };
    static CardKeyEdit cardKeyEdited(const QString& text);

    // Type 6: "phone=%@&cardkey=%@", both as typed (each escaped on its own).
    static QString cardRegisterData(const QString& number, const QString& cardKey);

    struct Reply {
        enum class Kind { NoResult, Failed, Opened };
        Kind kind;
        QString text;  // the error's text, or the tip's
    };
    // A failure shows the reply's "reason" ("regist_fail" when it has none, or when the
    // reply has no "result": the indicator always ends); an opened account shows the
    // reason in the tip.
    static Reply reply(const QVariantMap& reply);
    // An opened account: the reply's "uid" under "xvid", the typed number (when there is
    // one) under "mobile". No password: the second step asks for the one the SMS brings.
    static void storeOpenedAccount(const QVariantMap& reply, const QString& number);
};
