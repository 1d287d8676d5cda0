/*
 * Implements the two ShellServices variants. PendingShellServices completes each async step at
 * once after notYet logs its name, and cancelDeepLinks does nothing. Its createHome returns a bare
 * QWidget named "emptyHome". AccountShellServices inherits all of that and overrides only the
 * three permission steps, which await the cadro namespace functions of the same names, and
 * createHome.
 */
#include "screens/shell_services.h"

#include "platform/permissions.h"
#include "screens/account/login.h"
#include "utils/logging.h"

#include <QWidget>

namespace cadro {

namespace {
// Writes one info line to lcApp: the step name followed by a fixed suffix. noquote keeps QDebug
// from wrapping the text in quotes.
void notYet(const char *step)
{
    qCInfo(lcApp).noquote() << QString::fromLatin1(step) + QStringLiteral(": not available yet");
}
} // namespace

QCoro::Task<> PendingShellServices::requestAutomationPermissions()
{
    notYet("requestAutomationPermissions");
    co_return;
}

QCoro::Task<> PendingShellServices::requestAssistiveAccess()
{
    notYet("requestAssistiveAccess");
    co_return;
}

QCoro::Task<> PendingShellServices::checkAccessibilityPermissions()
{
    notYet("checkAccessibilityPermissions");
    co_return;
}

QCoro::Task<> PendingShellServices::runUpdater()
{
    notYet("updater");
    co_return;
}

QCoro::Task<> PendingShellServices::initLocalServer()
{
    notYet("initLocalServer");
    co_return;
}

QCoro::Task<> PendingShellServices::managerKeepAlive()
{
    notYet("managerCadroManager");
    co_return;
}

QCoro::Task<> PendingShellServices::restartLocalServer()
{
    notYet("restart of the local server");
    co_return;
}

void PendingShellServices::initDeepLinks(DeepLinkSource &)
{
    notYet("initDeepLinks");
}

void PendingShellServices::cancelDeepLinks()
{
}

QWidget *PendingShellServices::createHome()
{
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("emptyHome"));
    return home;
}

QCoro::Task<> AccountShellServices::requestAutomationPermissions()
{
    // The cadro:: qualifier is required: inside this member an unqualified name finds the member
    // itself first and would recurse forever.
    co_await cadro::requestAutomationPermissions();
}

QCoro::Task<> AccountShellServices::requestAssistiveAccess()
{
    co_await cadro::requestAssistiveAccess();
}

QCoro::Task<> AccountShellServices::checkAccessibilityPermissions()
{
    co_await cadro::checkAccessibilityPermissions();
}

QWidget *AccountShellServices::createHome()
{
    // The new Login has no parent, so whoever calls createHome must give it one or delete it.
    return new Login(std::nullopt);
}

} // namespace cadro
