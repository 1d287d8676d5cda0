#pragma once

#include "flows/import/batch_sessions_import_state.h"

#include <QWidget>

class QLabel;
class QGridLayout;
class QMenu;
class QToolButton;

namespace cadro {

class AppContainer;

/**
 * The import queue banner at the top of the import start screen: hidden while the queue is
 * empty, else a row with the count and the queue menu, which opens into a table of the
 * queued sessions with a menu per row. Rebuilt whenever the queue changes.
 */
class BatchSessionsImport : public QWidget
{
    Q_OBJECT
public:
    explicit BatchSessionsImport(AppContainer &container, QWidget *parent = nullptr);

    BatchSessionsImportState &state() const { return *_state; }
    /** The banner's own body, without the space above it. */
    QWidget *panel() const { return _panel; }
    /** The queue menu; a row's menu is made when it opens. */
    QMenu *queueMenu() const { return _queueMenu; }
    /** The row menu of the row at `position`, as it would open. */
    QMenu *makeRowMenu(int position);

private:
    void rebuild();

    BatchSessionsImportState *_state;
    QWidget *_panel = nullptr;
    QToolButton *_chevron = nullptr;
    QLabel *_count = nullptr;
    QMenu *_queueMenu = nullptr;
    QWidget *_table = nullptr;
    QGridLayout *_grid = nullptr;
};

} // namespace cadro
