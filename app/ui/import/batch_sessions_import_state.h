#pragma once

#include "core/cadro_session.h"
#include "core/change_notifier.h"

#include <QCoro/QCoroTask>

#include <vector>

class QWidget;

namespace cadro {

class AppContainer;

/** Where a recall came from: the row menu or a double click, which replaces every screen. */
enum class RecallSource { menu, doubleClick };

/**
 * The import queue banner's state: the queue as last read, whether the table is open, and the
 * banner's actions. A recall switches the DAW to the queued session and puts copies of its
 * tracks, routes and switches back into the import workspace.
 */
class BatchSessionsImportState : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit BatchSessionsImportState(AppContainer &container, QObject *parent = nullptr);

    /** Reads the queue again. */
    void refresh();
    /** The chevron pointing right; nothing with an empty queue. */
    void expand();
    /** The chevron pointing down. */
    void collapse();
    /** A click elsewhere on the row. */
    void toggle();

    /** "Import all sessions": the batch import screen on top. */
    void importAll();
    /** "Delete all", once the menu has closed. */
    void deleteAll();
    /** "Delete session", once the menu has closed. */
    void deleteSession(int position);
    /** The recall of the row at `position`; from the menu it waits for the menu to close. */
    void recall(int position, RecallSource source);

    /** The banner's height: 0 when empty, 20 collapsed, 40 × n + 90 open. */
    int panelHeight() const;

    std::vector<CadroSessionImportRef> sessions;
    bool isExpanded = false;

private:
    AppContainer &_ref;
};

/**
 * Recalls one queued session into the import workspace. Never fails: a failure shows the red
 * snack bar; the batch-recall flag is lowered 500 ms after the end in every case.
 */
QCoro::Task<> recallImportSession(AppContainer &container, CadroSessionImportRef session, RecallSource source);

} // namespace cadro
