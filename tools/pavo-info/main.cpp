// Shows what the client knows of this machine and its stored state: the device identity,
// the network kind, the packaged operator configuration and the settings store.
//   pavo-info            print everything
//   pavo-info get KEY    print one setting
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    const char* usage = "usage: pavo-info           what the client knows of this machine and its stored state\n"
                        "       pavo-info get KEY   one stored setting (exit 1 when it is not set)\n";
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << usage;
        return 0;
    }
    // Just an empty command line or exactly "get KEY" passes, so two arguments further down always
    // mean get; a bare "get" ends here with 64.
    if (!args.isEmpty() && !(args.size() == 2 && args[0] == "get")) {
        QTextStream(stderr) << "pavo-info: unexpected arguments: " << args.join(' ') << "\n" << usage;
        return 64;
    }
    if (args.size() == 2) {
        // An invalid QVariant is what counts as not set. A stored empty string is valid: it prints
        // a blank line and exits with 0. "(not set)" goes to stdout too, so a script has to go by
        // the exit status.
        const QVariant v = PublicFunction::getLocalIdDataValue(args[1]);
        out << (v.isValid() ? v.toString() : QString("(not set)")) << "\n";
        return v.isValid() ? 0 : 1;
    }

    out << "Device\n";
    out << "  id:        " << PublicFunction::getDeviceID() << "\n";
    out << "  platform:  " << PublicFunction::getPlatformInfo() << "\n";
    const QString mode = PublicFunction::getCurrentPhoneNetMode();
    out << "  network:   " << (mode.isEmpty() ? QString("none") : mode) << " (type "
        << PublicFunction::getCurrentPhoneNetType() << ")\n";
    // Only a null string reads "none" here; an empty one that is not null prints as it is, unlike
    // the network mode above.
    const QString sim = PublicFunction::getSIMOperators();
    out << "  SIM:       " << (sim.isNull() ? QString("none") : sim) << "\n";

    out << "Operator configuration (" << Resources::rootPath() << ")\n";
    // toMap() gives an empty map for a value that is not a map, so a missing and a malformed list
    // end in the same message. The product line still prints then, with both names blank.
    const QVariantMap conf = Resources::propertyList("OEMConfigure").toMap();
    if (conf.isEmpty())
        out << "  missing or unreadable\n";
    for (auto it = conf.cbegin(); it != conf.cend(); ++it)
        out << "  " << it.key() << ": " << it.value().toMap().size() << " keys\n";
    const QVariantMap info = conf.value("ios_software_info").toMap();
    out << "  product:   " << info.value("ios_software_name").toString() << ", brand "
        << info.value("ios_software_brandid").toString() << "\n";

    SettingsStore& store = SettingsStore::standard();
    out << "Settings (" << store.filePath() << ")\n";
    const QStringList keys = store.keys();
    if (keys.isEmpty())
        out << "  empty\n";
    for (const QString& key : keys) {
        // A value with no text form, such as a map, prints blank after the colon; its type name
        // still shows what is stored.
        const QVariant v = store.value(key);
        out << "  " << key << " [" << v.typeName() << "]: " << v.toString() << "\n";
    }
    out << "  account: " << (settings::accountId.value().isEmpty() ? "logged out" : "stored")
        << "\n";
    return 0;
}
