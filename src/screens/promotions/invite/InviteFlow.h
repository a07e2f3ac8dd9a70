#pragma once

#include "core/NotificationNames.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The invitation and award screens without their views: the texts built from the server's
// stored invitation settings with the values to highlight, and the award query's reply as
// the money label shows it. Main thread only.
class InviteFlow {
public:
    static constexpr int kAwardRequestType = 42;
    static constexpr const char* kAwardFinish = notificationNames::awardMoneyTypeFinish;
    static constexpr char kQuerying[] = "正在查询";
    static constexpr char kQueryFailed[] = "查询失败";

    // A text with the ranges (start, length) of the values it highlights.
    struct Marked {
        QString text;
        QList<std::pair<int, int>> highlights;
    };
    // "invite_sub_title" filled with the stored money, commission and date; the first
    // occurrence of each non-empty value highlighted.
    static Marked offerText();
    // A row text with the first occurrence of the stored account id highlighted.
    static Marked descriptionText(const QString& text);
    // A string-table format filled with one stored value, the value highlighted.
    static Marked praiseText(const QString& formatKey, const QString& settingKey);

    // The award query's reply as the money label shows it: none for a reply without
    // "result" (the label keeps its text), "查询失败" for any other result than 0, else the
    // money in yuan ("12.50元") with the number's length (drawn larger).
    struct Award {
        QString text;
        int numberLength = 0;
        bool failed = false;
    };
    static std::optional<Award> awardOfReply(const QVariantMap& reply);
    // Hundredths of a yuan as yuan with two decimals, in whole numbers ("12.50", "-0.05").
    static QString yuanOfCents(qint64 cents);
};
