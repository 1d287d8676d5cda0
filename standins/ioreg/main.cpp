// Stand-in for macOS `ioreg`: prints the platform expert device with a configured serial
// number, as `ioreg -rd1 -c IOPlatformExpertDevice` does. See the README's "Stand-ins".

#include "standin_log.h"

#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    const QStringList args = standin::arguments(argc, argv);
    standin::appendLogLine("CADRO_IOREG_LOG", standin::toJson(args));

    // Lets a test see what a failing ioreg does to the pipeline around it.
    const int exitCode = qEnvironmentVariableIntValue("CADRO_IOREG_EXIT");
    if (exitCode != 0) {
        standin::write(stderr, QStringLiteral("ioreg: simulated failure\n"));
        return exitCode;
    }

    const qsizetype classOption = args.indexOf(QStringLiteral("-c"));
    if (classOption < 0 || classOption + 1 >= args.size() || args[classOption + 1] != QLatin1String("IOPlatformExpertDevice"))
        return 0; // no other class is known here: nothing matches, as ioreg answers then

    const QString serial = qEnvironmentVariableIsSet("CADRO_IOREG_SERIAL") ? qEnvironmentVariable("CADRO_IOREG_SERIAL")
                                                                            : QStringLiteral("C02STANDIN01");
    // Lines with quoted values come before and after the serial, so a reader must pick its line.
    const QString listing = QStringLiteral(
                                "+-o MacBookPro16,1  <class IOPlatformExpertDevice, id 0x100000110, registered, matched, "
                                "active, busy 0 (0 ms), retain 35>\n"
                                "  {\n"
                                "    \"IOPolledInterface\" = \"AppleSMCWatchdog is not serializable\"\n"
                                "    \"compatible\" = <\"MacBookPro16,1\">\n"
                                "    \"IOPlatformUUID\" = \"5A0E9C1B-7D2F-4E83-9B61-0C4D2F8A7E13\"\n"
                                "    \"IOPlatformSerialNumber\" = \"%1\"\n"
                                "    \"manufacturer\" = <\"Apple Inc.\">\n"
                                "    \"model\" = <\"MacBookPro16,1\">\n"
                                "  }\n")
                                .arg(serial);
    standin::write(stdout, listing);
    return 0;
}
