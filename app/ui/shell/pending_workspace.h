#pragma once

#include <QWidget>

namespace cadro {

/**
 * Stands in for a workspace screen that is not in the app yet (the export workspace
 * `ExportMain`): it carries the screen's name as object name
 * and says what it is.
 */
class PendingWorkspace : public QWidget
{
    Q_OBJECT
public:
    PendingWorkspace(const QString &screenName, const QString &text, QWidget *parent = nullptr);
};

/** The import start screen. */
QWidget *makeHome(bool openSessionDialog);
/** A fresh export workspace without a recalled session. */
QWidget *makeExportMain();

} // namespace cadro
