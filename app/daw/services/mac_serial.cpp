#include "daw/services/mac_serial.h"

#include "platform/platform.h"
#include "platform/process_runner.h"

#include <stdexcept>

namespace cadro {

namespace {

// A fixed command line: nothing from outside goes into it. Its exit status is awk's, so a
// failing ioreg alone gives an empty serial rather than a failure.
const QString serialCommand =
    QStringLiteral("ioreg -rd1 -c IOPlatformExpertDevice | awk -F'\"' '/IOPlatformSerialNumber/{print $4}'\n");

} // namespace

QCoro::Task<QString> getMacSerial()
{
    const ProcessResult result = co_await platform().processRunner().run(commandRequest(QStringLiteral("bash"), {QStringLiteral("-c"), serialCommand}));
    if (result.exitCode != 0)
        throw std::runtime_error((QStringLiteral("Failed to get Mac serial number: ") + result.standardError).toStdString());
    co_return result.standardOutput.trimmed();
}

} // namespace cadro
