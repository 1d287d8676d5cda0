#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace cadro {

class AppContainer;
class DeepLinkSource;

/**
 * One step of the start-up or the root. The entry may be copied or gone while its task
 * waits, so the task must not need it once started: let the entry call a coroutine that
 * takes its arguments by value, never make the entry itself a coroutine lambda with captures.
 */
using StartUpStep = std::function<QCoro::Task<>()>;

/**
 * The steps that other parts of the shell give the start-up and the root window: the
 * permission probes, the updater, the companion programs, deep links and the first screen.
 * Each keeps its place in the start-up order. Every entry must be filled: the program's come
 * from accountStartUpSteps().
 */
struct StartUpSteps
{
    StartUpStep requestAutomationPermissions;
    StartUpStep requestAssistiveAccess;
    /** Opens the Accessibility settings when access is refused. */
    StartUpStep checkAccessibilityPermissions;
    /** The updater's loop; runs for the whole process. */
    StartUpStep runUpdater;
    /** Starts the companion local server. */
    StartUpStep initLocalServer;
    /** Ends whatever listens on the local server's port and starts the server again. */
    StartUpStep restartLocalServer;
    /** The keep-alive loop of the companion manager. */
    StartUpStep managerKeepAlive;
    /** Subscribes the deep-link handling to the link stream. */
    std::function<void(DeepLinkSource &)> initDeepLinks;
    /** Cancels that subscription when the root goes. */
    std::function<void()> cancelDeepLinks;
    /** The first screen of the root. */
    std::function<QWidget *()> createHome;
};

/**
 * With the account screens: the permission probes at start-up and the sign-in screen first.
 * The deep-link set-up also starts the preference store's hold for the run.
 */
StartUpSteps accountStartUpSteps(AppContainer &container);

} // namespace cadro
