/*
 * Builds the updater's restart prompt and places it as a floating snack bar over the navigator's
 * window. The updater loop calls showUpdatePrompt when it has an update to offer. "Dismiss"
 * removes the navigator's current snack bar at once; "Restart Now" first asks the update manager
 * to restart and removes the bar only after that request returns.
 */
#include "ui/shell/update_prompt.h"

#include "core/async.h"
#include "daw/services/cadro_updater.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/shell/navigator.h"

#include <QLabel>
#include <QVBoxLayout>

#include <chrono>
#include <stdexcept>

namespace cadro {

using namespace std::chrono_literals;

namespace {

// Removes whichever snack bar the navigator holds at that moment, deleted later on the event loop;
// with none shown it does nothing.
void hideUpdatePrompt()
{
    if (QWidget *bar = navigatorKey().snackBar())
        bar->deleteLater();
}

QCoro::Task<> restartForUpdate()
{
    // A manager that does not answer leaves the prompt up; the failure goes to the log.
    co_await CadroUpdater::triggerUpdateManager();
    // Reached only when the trigger returns without throwing.
    hideUpdatePrompt();
}

QWidget *updatePromptContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("updatePrompt"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("New update available!"));
    title->setObjectName(QStringLiteral("updatePromptTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14px;"));
    column->addWidget(title);

    auto *text = new QLabel(
        QStringLiteral("Restart the app now to discover all the new features, or wait until the next launch."));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179); font-size: 12px;"));
    column->addWidget(text);

    DialogButtonRow *buttons = DialogButtonRow::centred(Sizes::sm, content);
    // The button row is the context of both connections, so they end together with the prompt.
    QObject::connect(buttons->addButton(QStringLiteral("Dismiss"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked,
                     buttons, &hideUpdatePrompt);
    QObject::connect(buttons->addButton(QStringLiteral("Restart Now"), CadroTextButtonVariant::primary), &CadroTextButton::clicked,
                     buttons, [] { detach(restartForUpdate()); });
    column->addWidget(buttons);
    return content;
}

} // namespace

void showUpdatePrompt()
{
    Navigator &navigator = navigatorKey();
    QWidget *window = navigator.host();
    if (!window)
        throw std::runtime_error("No window to show the update prompt in");
    // 1200 s keeps the bar up for twenty minutes unless it is dismissed.
    navigator.showSnackBar(updatePromptContent(), QColor(0xFF2C2D35), 1200s);
    QWidget *bar = navigator.snackBar();
    // Floating in the lower right: from 45 % of the width to 10 points off the right and bottom edges.
    const int left = window->width() * 45 / 100;
    const int width = window->width() - left - 10;
    // A content without height-for-width gives 0 or less here, so the size hint's height is used
    // instead.
    const int height = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
    bar->setGeometry(left, window->height() - height - 10, width, height);
}

QCoro::Task<> runCadroUpdater()
{
    // The updater lives in this coroutine's frame while init() is awaited, so its prompt callback
    // stays registered for that long.
    CadroUpdater updater(&showUpdatePrompt);
    updater.currentVersion = QString();
    co_await updater.init();
}

} // namespace cadro
