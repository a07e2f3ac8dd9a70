#pragma once

#include <QString>

// The prepaid-card forms apart from their views: the operator-card form (a card number and
// password, several cards towards one goods) and the brand-card form (a password alone).
namespace CardFlow {

// ---- operator cards ("701" to "703") ----

inline constexpr char kOperatorCardSource[] = "56";
inline constexpr int kCardValue = 100;  // what one accepted card counts towards the goods

enum class CardField { Number, Password };

struct OperatorCardKind {
    QString titleKey, tipKey, okEvent;
    int numberLength = 0, passwordLength = 0;  // 0: no counter
};
// The kind's texts and counters; an unknown kind has no texts, no counters and the third
// operator's event.
OperatorCardKind operatorCardKind(const QString& payKind);

// The text without spaces.
QString withoutSpaces(const QString& text);
// A field's text regrouped as it is typed: groups of four separated by single spaces. A
// text that ends on a complete group has no trailing space while it grows, and keeps one
// after a deletion until the next.
QString regroup(const QString& typed);
// "卡号：13/15" (with the kind's expected length) or "卡号：" alone without a counter.
QString counterText(const QString& payKind, CardField field, const QString& fieldText);
// "tip_Format" with the goods amount text, the goods amount, the amount paid and missing.
QString progressText(const QString& moneyStr, int goods, int paid);

// What the cards paid so far towards one goods.
class CardPayment {
public:
    CardPayment(int goodsAmount, int paid) : goods_(goodsAmount), paid_(paid) {}
    int goods() const { return goods_; }
    int paid() const { return paid_; }
    int missing() const { return goods_ - paid_; }
    // One more card accepted; true when the goods amount is now covered (both amounts are
    // then 0).
    bool accept();

private:
    int goods_, paid_;
};

// ---- the brand's card ----

inline constexpr char kBrandCardPayType[] = "5";
inline constexpr char kBrandCardGoodsId[] = "40010";
inline constexpr char kBrandCardSource[] = "35";
inline constexpr int kBrandPasswordLimit = 19;
inline constexpr int kCountdownSeconds = 4;
inline constexpr char kCountdownFormat[] = ">>%1<<";
inline constexpr char kAccountFormat[] = "卡号:%@";

// A typed brand-card password: the text to keep and whether the length message shows. From
// the 19th character on the message shows; the field keeps the first 19.
struct LimitedText {
    QString text;
    bool tooLong = false;
};
LimitedText limitBrandPassword(const QString& typed);

} // namespace CardFlow
