#pragma once

#include <QCoro/QCoroTask>

#include <QIcon>
#include <QStringList>
#include <QStyle>

class QDialog;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace cadro {

/** The theme's icon of this name, else the style's `fallback`. */
QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback, const QWidget *widget);

/** The parts of a session dialog: a frameless dialog with a title, a close icon and a column of tiles. */
struct SessionDialogFrame
{
    QDialog *dialog;
    QLabel *title;
    QToolButton *close;
    QWidget *tiles;
    QVBoxLayout *tileColumn;
};

/** A new session dialog named `objectName`, its tiles still to add. */
SessionDialogFrame sessionDialogFrame(const QString &objectName);

/**
 * Runs `open` with these arguments as argv, never through a shell (a picked path is one argument
 * whatever it holds), and writes what it printed, or why it could not run, to the console.
 */
QCoro::Task<> runOpenLogged(QStringList arguments);

} // namespace cadro
