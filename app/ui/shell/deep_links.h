#pragma once

#include "platform/deep_link_source.h"

#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace cadro {

class AppContainer;
class DeepLinkSource;

/** What the link handling reaches outside the app's own objects; tests replace them. */
struct DeepLinkHooks
{
    /** Makes the Samply project list fetch again on its next read. */
    std::function<void()> refreshSamplyProjects = [] {};
    /** Ends the process at once with the code, nothing cleaned up. */
    std::function<void(int)> exitProcess;
};

DeepLinkHooks &deepLinkHooks();

/**
 * Handles one incoming link: dropped while the app is busy; else each word found in the link's
 * host or path ("samply", "signin", "route", "functions", "dialog"; never its query) runs its
 * action, in that order. A Samply token that no sign-in of this run waits for, and a sign-in
 * while someone is signed in, are asked about first. A failing action ends the link's remaining
 * ones and fails the task.
 */
QCoro::Task<> handleDeepLink(QString link, AppContainer &container);

/**
 * The root's subscription to the link stream: handles the links that came before it, then
 * each new one, side by side, each failure going to the uncaught-error handler.
 */
class DeepLinkSubscription
{
public:
    DeepLinkSubscription(DeepLinkSource &source, AppContainer &container);
    ~DeepLinkSubscription();
    DeepLinkSubscription(const DeepLinkSubscription &) = delete;
    DeepLinkSubscription &operator=(const DeepLinkSubscription &) = delete;

private:
    QMetaObject::Connection _connection;
};

} // namespace cadro
