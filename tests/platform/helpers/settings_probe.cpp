// Child program of the settings-store tests.
//   settings_probe write FILE   writes one value of every type and exits
//   settings_probe dump FILE    prints each key, its type name and its value
//   settings_probe churn FILE   rewrites a large value forever (the parent kills it)
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = argv[1];
    const QString file = argv[2];
    SettingsStore store(file, CredentialStore::createFileStore(QFileInfo(file).absolutePath() + "/cred.plist"));

    if (mode == "write") {
        store.setValue("text", QString("中文 text"));
        store.setValue("empty", QString(""));
        store.setValue("flag", true);
        store.setValue("integer", qint64(-42));
        store.setValue("big", qint64(1) << 40);
        store.setValue("real", 2.5);
        store.setValue("data", QByteArray("\x00\x01\xfe", 3));
        store.setValue("date", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58), QTimeZone::utc()));
        store.setValue("array", QVariantList{QString("a"), 1, false});
        store.setValue("dict", QVariantMap{{"k", QString("v")}, {"n", 7}});
        store.setValue("xvpsw", QString("secret"));
        return 0;
    }
    if (mode == "dump") {
        for (const QString& key : store.keys() + QStringList{"xvpsw"}) {
            const QVariant v = store.value(key);
            std::printf("%s\t%s\t%s\n", qPrintable(key), v.typeName(),
                        qPrintable(v.typeId() == QMetaType::QByteArray ? QString(v.toByteArray().toHex())
                                   : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toUTC().toString(Qt::ISODate)
                                   : v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QVariantMap
                                       ? QString::number(v.toList().size() + v.toMap().size())
                                       : v.toString()));
        }
        return 0;
    }
    if (mode == "churn") {
        for (qint64 i = 0;; ++i) {
            const QString payload = QString("generation-%1:").arg(i).repeated(2000);
            store.setValue("payload", payload);
            store.setValue("generation", i);
            // Told once it is on disk (the store writes on a thread of its own).
            store.flush();
            std::printf("%lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    return 2;
}
