/*
 * Gives QuitFlow the app's dialogs: a question with "Keep running" and "Quit" buttons, asked after
 * the window is brought up, and an alert for notices. askBeforeQuit passes these to
 * QuitFlow::mayQuit and gives back whether the quit may go ahead.
 */
#include "ui/shell/quit_prompt.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "platform/window_manager.h"
#include "ui/shell/deep_links.h"

namespace cadro {

namespace {

QCoro::Task<bool> askToQuit(QString title, QString message)
{
    // Asked from the test hook or a second start, the window may be hidden: the question needs it.
    co_await platform().windowManager().show();
    co_return co_await askQuestion(QStringLiteral("quitQuestion"), std::move(title), std::move(message),
                                   {QStringLiteral("Keep running"), QStringLiteral("quitQuestionKeep")},
                                   {QStringLiteral("Quit"), QStringLiteral("quitQuestionQuit")});
}

} // namespace

QuitPresenter quitPresenter()
{
    QuitPresenter presenter;
    // The strings are moved into the coroutine, which takes them by value, so it owns them across
    // its suspensions.
    presenter.ask = [](QString title, QString message) { return askToQuit(std::move(title), std::move(message)); };
    presenter.tell = [](QString title, QString message) { showAlert(QStringLiteral("soloPutBackNotice"), title, message); };
    return presenter;
}

QCoro::Task<bool> askBeforeQuit(AppContainer &container)
{
    co_return co_await QuitFlow::mayQuit(container, quitPresenter());
}

} // namespace cadro
