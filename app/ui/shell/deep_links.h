#pragma once

#include "flows/shell/deep_link_flow.h"
#include "platform/deep_link_source.h"

#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;
class DeepLinkSource;

/** Above a link's own title and message: anyone can write those, so the alert says who sent them. */
inline constexpr auto linkMessageSource = "This message comes from a link, not from Cadro!";

/** One of a question's two buttons: its text and object name. */
struct QuestionChoice
{
    QString text;
    QString name;
};

/**
 * A centred question of a title and a message (both plain text, wrapped) over the window, sized to
 * its texts. Its object name is `name`; the title and message labels are `name` + "Title" /
 * "Message". True only for `confirm`; closing it any other way is a no.
 */
QCoro::Task<bool> askQuestion(QString name, QString title, QString message, QuestionChoice cancel, QuestionChoice confirm);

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
