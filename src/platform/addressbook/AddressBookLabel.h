#pragma once

#include <QString>

// The labels of the address book's numbers, e-mail addresses and postal addresses. A
// value carries either one of these standard labels or a label text of the user's own.
namespace AddressBookLabel {
inline const QString kMobile = QStringLiteral("mobile");
inline const QString kIPhone = QStringLiteral("iphone");
inline const QString kHome = QStringLiteral("home");
inline const QString kWork = QStringLiteral("work");
inline const QString kMain = QStringLiteral("main");
inline const QString kHomeFax = QStringLiteral("homefax");
inline const QString kWorkFax = QStringLiteral("workfax");
inline const QString kOtherFax = QStringLiteral("otherfax");
inline const QString kPager = QStringLiteral("pager");
inline const QString kOther = QStringLiteral("other");

// The text a Chinese-language handset shows for a label ("工作" for work, "住宅" for home,
// ...); a label of the user's own is shown as it is.
QString localizedLabel(const QString& label);
} // namespace AddressBookLabel
