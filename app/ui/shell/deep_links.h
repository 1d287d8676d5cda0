#pragma once

#include "flows/shell/deep_link_flow.h"
#include "platform/deep_link_source.h"
#include "ui/controls/dialog_button_row.h"

#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace cadro {

class AppContainer;
class DeepLinkSource;
class OverlayDialog;

/** Above a link's own title and message: anyone can write those, so the alert says who sent them. */
inline constexpr auto linkMessageSource = "This message comes from a link, not from Cadro!";

/**
 * A centred dialog of a title, a message (both plain text, wrapped) and the shared row of
 * `actions`, sized to its texts: the look of the link flow's questions and alerts. Its object name
 * is `name`; the title and message labels are `name` + "Title" / "Message".
 */
OverlayDialog *textDialog(const QString &name, const QString &title, const QString &message,
                         const std::vector<DialogAction> &actions);

/**
 * An alert over the window, not awaited: a heading and a message (plain text, sized to them) and
 * "Close". Its object name is `name`; the heading's and the message's are `name` + "Title" / "Message".
 */
void showAlert(const QString &name, const QString &title, const QString &message);

/** The link flow's questions and alerts as the app's dialogs, and what it opens through the navigator. */
DeepLinkPresenter deepLinkPresenter(AppContainer &container);

/**
 * Handles one incoming link with the container's hooks and the app's dialogs and screens (see
 * DeepLinkFlow). A failing action ends the link's remaining ones and fails the task.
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
