#include "ui/sessions/session_dialog_frame.h"

#include "core/logging.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/text_label.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

constexpr int tileColumnWidth = 400;

} // namespace

QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback, const QWidget *widget)
{
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

SessionDialogFrame sessionDialogFrame(const QString &objectName)
{
    auto *dialog = new QDialog;
    dialog->setObjectName(objectName);
    dialog->setWindowFlag(Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                              .arg(objectName, appColor.name(), whiteAt(0.12).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = plainLabel({}, dialog);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
    titleRow->addWidget(title, 1);
    auto *close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("closeIcon"));
    close->setIcon(themedIcon("window-close", QStyle::SP_TitleBarCloseButton, dialog));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    auto *tiles = new QWidget(dialog);
    tiles->setFixedWidth(tileColumnWidth);
    auto *tileColumn = new QVBoxLayout(tiles);
    tileColumn->setContentsMargins(0, 0, 0, 0);
    tileColumn->setSpacing(0);
    column->addWidget(tiles);
    return {dialog, title, close, tiles, tileColumn};
}

QCoro::Task<> runOpenLogged(QStringList arguments)
{
    try {
        const ProcessResult result
            = co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), std::move(arguments)));
        for (const QString &output : {result.standardError, result.standardOutput}) {
            if (!output.isEmpty())
                console(output);
        }
    } catch (const std::exception &error) {
        console(what(error));
    }
}

} // namespace cadro
