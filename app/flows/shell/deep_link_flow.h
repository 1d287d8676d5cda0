#pragma once

#include "core/app_container.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace cadro {

/** What the link handling reaches outside the app's own objects; tests replace them in their container. */
struct DeepLinkHooks
{
    /** Makes the Samply project list fetch again on its next read. */
    std::function<void()> refreshSamplyProjects = [] {};
    /** Ends the process at once with the code, nothing cleaned up. */
    std::function<void(int)> exitProcess;
};

/** The real hooks: the container's Samply project lists, and the process's end. */
std::unique_ptr<DeepLinkHooks> buildDeepLinkHooks(AppContainer &container);

inline const Provider<DeepLinkHooks> deepLinkHooksProvider{"deepLinkHooksProvider", buildDeepLinkHooks};

/** What a link opens; the screen side maps it to its routes and dialogs. */
enum class DeepLinkTarget {
    signIn,      // the sign-in screen above the current ones, taking the session as it is now
    signInAlone, // the sign-in screen as the only one
    importWorkspace,
    exportWorkspace,
    onboarding,
    settings, // the settings dialog
};

/** What the screen side does for a link: questions, alerts and the screens it opens. */
struct DeepLinkPresenter
{
    /** Asks whether a link may go on; true only for `confirm`. */
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirm)> ask;
    /** Shows an alert of Cadro's own; its closing is not waited for. */
    std::function<void(QString title, QString message)> alert;
    /**
     * Shows a "dialog" link's own title and message, saying that a link sent them: anyone can
     * write them. Its closing is not waited for.
     */
    std::function<void(QString title, QString message)> linkMessage;
    std::function<void(DeepLinkTarget target)> open;
};

/**
 * Handles incoming links: while the app is busy only a link's message shows (a "dialog"), the
 * rest of it is dropped; else each word found in the link's host or path ("samply", "signin",
 * "route", "functions", "dialog"; never its query) runs its action, in that order. A link's
 * message is shown as a link's, and never by a link that asks to sign out. A Samply token
 * that no sign-in of this run waits for is asked about first, and a sign-in link is kept only once
 * the user has agreed to the account it names. A failing action ends the link's remaining ones and
 * fails the task.
 */
class DeepLinkFlow
{
public:
    DeepLinkFlow(AppContainer &container, DeepLinkHooks &hooks, DeepLinkPresenter presenter);

    QCoro::Task<> handle(QString link);

private:
    QCoro::Task<> takeSamplyToken(QString token);
    QCoro::Task<> storeSamplyToken(QString token);
    QCoro::Task<> signIn(QString token);
    QCoro::Task<> route(QString name);
    QCoro::Task<> runFunction(QString name);

    AppContainer &_ref;
    DeepLinkHooks &_hooks;
    DeepLinkPresenter _presenter;
};

} // namespace cadro
