#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QGridLayout;
class QVBoxLayout;

namespace cadro {

class AppContainer;
class CadroTextButton;
class PrintsTable;

/**
 * The centre of the export workspace: the prints table, the empty state over it while there
 * is no print, the session-changed card over everything, and the custom-print row under the
 * prints. Rebuilt from the export model, the session state and the app flags.
 */
class ExportMainView : public QWidget
{
    Q_OBJECT
public:
    ExportMainView(bool isRecalled, AppContainer &container, QWidget *parent = nullptr);

    PrintsTable &printsTable() const { return *_table; }
    /** While the DAW's settings are read the empty state waits: its button could not act yet. */
    void setReadingDawSettings(bool reading);

private:
    void rebuild();
    QWidget *buildEmptyState();
    QWidget *buildCard();
    QWidget *buildCustomPrintRow();

    bool _isRecalled;
    bool _isReadingDawSettings = false;
    AppContainer &_ref;
    PrintsTable *_table;
    QGridLayout *_layers;
    QVBoxLayout *_column;
    QPointer<QWidget> _emptyState;
    QPointer<QWidget> _card;
    QPointer<QWidget> _customPrintRow;
};

/** The footer: "Clear selected" and "Set parameters", acting while a print is selected. */
class CommandFooter : public QWidget
{
    Q_OBJECT
public:
    explicit CommandFooter(AppContainer &container, QWidget *parent = nullptr);

    bool deleteFavoritesToo() const { return _deleteFavoritesToo; }
    /** The delete dialog; completes when it closes. */
    QCoro::Task<> showDeleteDialog();

private:
    void rebuild();

    AppContainer &_ref;
    QPointer<QWidget> _buttons;
    // Kept for the footer's life, so the dialog opens with the box as it was left.
    bool _deleteFavoritesToo = false;
};

// What the workspace's buttons start: the export workspace flow, then what it answers is opened.

/** Puts a fresh workspace on top; the earlier ones stay below. */
void openFreshExportWorkspace(AppContainer &container, bool openAddPrintDialog);
/** The empty state's button; nothing while the tracks are being read. */
void createCustomPrint(QWidget *context, AppContainer &container);
/** " Create custom print" under the prints. */
void addPrint(QWidget *context, AppContainer &container);
/** The session-changed card's "Refresh session". */
void refreshSession(AppContainer &container);
/** "Set parameters": the Pro Tools outputs when none are known yet, then the print settings. */
QCoro::Task<> setParameters(QWidget *context, AppContainer &container);

} // namespace cadro
