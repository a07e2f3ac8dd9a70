/*
 * Turns the operator's configuration, the account and the version texts into plain values, keeping
 * no state between calls. The result of switches() is meant for rows(), which appends tags in the
 * order the table shows them. version() rests on compareVersions() to decide whether an announced
 * version wins.
 */
#include "screens/more/setup/SetupFlow.h"

#include <QStringList>

#include <algorithm>

namespace {

// Only text counts: a missing key, a number 1 or a boolean true all read as off.
bool on(const QVariantMap& section, const char* key)
{
    const QVariant v = section.value(QString::fromLatin1(key));
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("1");
}

} // namespace

SetupFlow::Switches SetupFlow::switches(const QVariantMap& functionMore)
{
    const QVariantMap s = functionMore.value(QStringLiteral("ios_reward_setting")).toMap();
    Switches out;
    out.outingDisplay = on(s, "ios_outing_display");
    out.calltypeSetup = on(s, "ios_calltype_setup");
    out.appUpdate = on(s, "ios_app_update");
    out.appAbout = on(s, "ios_app_about");
    out.appWebsite = on(s, "ios_app_website");
    out.appLogout = on(s, "ios_app_logout");
    return out;
}

QList<int> SetupFlow::rows(const Switches& on, const Account& account)
{
    QList<int> tags;
    if (on.outingDisplay && account.isChina && !account.mobile.isEmpty())
        tags << kDisplayPhoneRow;
    if (on.calltypeSetup && account.isChina)
        tags << kCallTypeRow;
    if (account.signedIn)
        tags << kSecretPwdRow;
    if (on.appUpdate)
        tags << kCheckVersionRow;
    if (on.appAbout)
        tags << kAboutRow;
    if (on.appWebsite)
        tags << kWebsiteRow;
    return tags;
}

int SetupFlow::compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The shorter version is padded with zeros: "2" against "2.0.1" ties twice, then 0 < 1
        // gives -1.
        const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

SetupFlow::Version SetupFlow::version(const QString& installed, const QString& announced)
{
    // An announced version that is not newer is dropped: installed "3.2" with announced "3.1"
    // yields "3.2" and false.
    const QString shown = announced.isEmpty() ? installed : announced;
    if (compareVersions(shown, installed) > 0)
        return {shown, true};
    return {installed, false};
}
