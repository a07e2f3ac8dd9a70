#pragma once

#include <QList>
#include <QString>

// The personal centre's menu, built from the stored account each time the screen comes into
// view: the account section (the account id in its title, the bound phone or "unbound") only
// for an account of China, and the security section (change and recover the password).
namespace PersonalCenterFlow {

constexpr int kBindPhoneRow = 1;
constexpr int kModifyPwdRow = 3;
constexpr int kFindPwdRow = 4;

struct Row {
    int tag;
    QString title;
    QString subTitle;
};
struct Section {
    QString title;
    QList<Row> rows;
};

// `softwareName`: the client's name ("ios_software_name" of the packaged configuration).
QList<Section> model(const QString& softwareName);

} // namespace PersonalCenterFlow
