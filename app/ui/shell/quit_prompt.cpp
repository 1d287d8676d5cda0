#include "ui/shell/quit_prompt.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "platform/window_manager.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/shell/deep_links.h"
#include "ui/shell/overlay_dialog.h"

#include <QPointer>

#include <memory>

namespace cadro {

namespace {

QCoro::Task<bool> askToQuit(QString title, QString message)
{
    // Asked from the test hook or a second start, the window may be hidden: the question needs it.
    co_await platform().windowManager().show();
    auto guard = std::make_shared<QPointer<OverlayDialog>>();
    OverlayDialog *question = textDialog(
        QStringLiteral("quitQuestion"), title, message,
        {{QStringLiteral("Keep running"), CadroTextButtonVariant::secondary,
          [guard] {
              if (*guard)
                  (*guard)->reject();
          },
          QStringLiteral("quitQuestionKeep")},
         {QStringLiteral("Quit"), CadroTextButtonVariant::primary,
          [guard] {
              if (*guard)
                  (*guard)->accept();
          },
          QStringLiteral("quitQuestionQuit")}});
    *guard = question;
    co_return co_await question->showAndWait() == QDialog::Accepted;
}

QCoro::Task<> showNotice(QPointer<OverlayDialog> notice)
{
    if (notice)
        co_await notice->showAndWait();
}

void tellAfterStart(const QString &title, const QString &message)
{
    auto guard = std::make_shared<QPointer<OverlayDialog>>();
    OverlayDialog *notice = textDialog(QStringLiteral("soloPutBackNotice"), title, message,
                                       {{QStringLiteral("Close"), CadroTextButtonVariant::ghost, [guard] {
                                             if (*guard)
                                                 (*guard)->accept();
                                         }}});
    *guard = notice;
    detach(showNotice(notice));
}

} // namespace

QuitPresenter quitPresenter()
{
    QuitPresenter presenter;
    presenter.ask = [](QString title, QString message) { return askToQuit(std::move(title), std::move(message)); };
    presenter.tell = [](QString title, QString message) { tellAfterStart(title, message); };
    return presenter;
}

QCoro::Task<bool> askBeforeQuit(AppContainer &container)
{
    co_return co_await QuitFlow::mayQuit(container, quitPresenter());
}

} // namespace cadro
