/*
 * Defines the logging categories the header declares, each under a "cadro." name. console prints
 * through the app category without quotes, and what gives an exception's message as text.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(lcApp, "cadro.app")
Q_LOGGING_CATEGORY(lcState, "cadro.state")
Q_LOGGING_CATEGORY(lcEntities, "cadro.entities")
Q_LOGGING_CATEGORY(lcPlatform, "cadro.platform")
Q_LOGGING_CATEGORY(lcHttp, "cadro.http")
Q_LOGGING_CATEGORY(lcProcess, "cadro.process")
Q_LOGGING_CATEGORY(lcDaw, "cadro.daw")
Q_LOGGING_CATEGORY(lcRepositories, "cadro.repositories")
Q_LOGGING_CATEGORY(lcAutomations, "cadro.automations")

namespace cadro {

void console(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

QString what(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace cadro
