/*
 * Provides a placeholder widget that shows dimmed, centred text and is named after its screen.
 * Also provides two factories, one for the import start screen and one for an export workspace.
 */
#include "ui/shell/pending_workspace.h"

#include "ui/export/export_main.h"
#include "ui/import/home.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cadro {

PendingWorkspace::PendingWorkspace(const QString &screenName, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    // The screen name doubles as the object name, so the widget can be found by it.
    setObjectName(screenName);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 18px; color: rgba(255,255,255,0.7);"));
    layout->addWidget(label);
}

QWidget *makeHome(bool openSessionDialog)
{
    return new Home(openSessionDialog);
}

QWidget *makeExportMain()
{
    return new ExportMain(false);
}

} // namespace cadro
