#pragma once

#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace cadro::test {

/** The session dialogs made over `container` read no Pro Tools session and start no session read. */
class QuietSessionDialogs
{
public:
    explicit QuietSessionDialogs(AppContainer &container)
    {
        container.read(sessionDialogServicesProvider) = SessionDialogServices{
            []() -> QCoro::Task<Json> { co_return Json::object(); },
            [](AppContainer &, ScreenContext, bool) -> QCoro::Task<> { co_return; },
        };
    }
    QuietSessionDialogs(const QuietSessionDialogs &) = delete;
    QuietSessionDialogs &operator=(const QuietSessionDialogs &) = delete;
};

/** The name of the first dialog the navigator shows within `milliseconds`, or "" when none opens. */
inline QString openedDialogName(int milliseconds)
{
    (void)QTest::qWaitFor([] { return !navigatorKey().openDialogs().isEmpty(); }, milliseconds);
    const QList<QDialog *> dialogs = navigatorKey().openDialogs();
    return dialogs.isEmpty() ? QString() : dialogs.front()->objectName();
}

/**
 * Closes every dialog the navigator shows and lets their waiters go on: an action that waits for
 * its dialog has ended once this returns.
 */
inline void closeOpenDialogs()
{
    QList<QPointer<QDialog>> closed;
    for (QDialog *dialog : navigatorKey().openDialogs()) {
        closed << dialog;
        dialog->reject();
    }
    // The navigator lets go of a dialog once its waiter has gone on.
    (void)QTest::qWaitFor([&] { return std::all_of(closed.begin(), closed.end(), [](const auto &d) { return d.isNull(); }); }, 5000);
}

} // namespace cadro::test
