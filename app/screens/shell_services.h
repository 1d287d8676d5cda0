#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace cadro {

class DeepLinkSource;

/**
 * The start-up and root-window steps that other parts of the shell provide: the
 * permission probes, the updater, the companion programs, deep links and the first
 * screen. Each step keeps its place in the start-up order; PendingShellServices stands in
 * for those not built yet and says so in the log.
 */
class ShellServices
{
public:
    virtual ~ShellServices() = default;

    virtual QCoro::Task<> requestAutomationPermissions() = 0;
    virtual QCoro::Task<> requestAssistiveAccess() = 0;
    /** Opens the Accessibility settings when access is refused. */
    virtual QCoro::Task<> checkAccessibilityPermissions() = 0;
    /** The updater's loop; runs for the whole process. */
    virtual QCoro::Task<> runUpdater() = 0;
    /** Starts the companion local server. */
    virtual QCoro::Task<> initLocalServer() = 0;
    /** The keep-alive loop of the companion manager. */
    virtual QCoro::Task<> managerKeepAlive() = 0;
    /** Ends whatever listens on the local server's port and starts the server again. */
    virtual QCoro::Task<> restartLocalServer() = 0;
    /** Subscribes the deep-link handling to the link stream. */
    virtual void initDeepLinks(DeepLinkSource &source) = 0;
    virtual void cancelDeepLinks() = 0;
    /** The first screen of the root (the sign-in screen). */
    virtual QWidget *createHome() = 0;
};

class PendingShellServices : public ShellServices
{
public:
    QCoro::Task<> requestAutomationPermissions() override;
    QCoro::Task<> requestAssistiveAccess() override;
    QCoro::Task<> checkAccessibilityPermissions() override;
    QCoro::Task<> runUpdater() override;
    QCoro::Task<> initLocalServer() override;
    QCoro::Task<> managerKeepAlive() override;
    QCoro::Task<> restartLocalServer() override;
    void initDeepLinks(DeepLinkSource &source) override;
    void cancelDeepLinks() override;
    /** An empty screen until the sign-in screen exists. */
    QWidget *createHome() override;
};

/**
 * The shell with the account screens: the permission probes run at start-up and the
 * sign-in screen is the first screen. The other steps still wait for their parts.
 */
class AccountShellServices : public PendingShellServices
{
public:
    QCoro::Task<> requestAutomationPermissions() override;
    QCoro::Task<> requestAssistiveAccess() override;
    QCoro::Task<> checkAccessibilityPermissions() override;
    /** The sign-in screen without a token. */
    QWidget *createHome() override;
};

} // namespace cadro
