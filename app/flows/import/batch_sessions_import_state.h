#pragma once

#include "core/cadro_session.h"
#include "core/change_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace cadro {

class AppContainer;
struct QueuedSessionServices;

/** Where a recall came from: the row menu or a double click, which replaces every screen. */
enum class RecallSource { menu, doubleClick };

/** What the banner's actions show; the screen fills it in. */
struct BatchSessionsImportPresenter
{
    /** A short note that a deletion is done. */
    std::function<void(const QString &text)> notice;
    /** A recall that failed, in red. */
    std::function<void(const QString &text)> failure;
    /** "Import all sessions": the batch import screen on top. */
    std::function<void()> openBatchImport;
    /** A recalled workspace on a fresh start screen: on top from the menu, alone after a double click. */
    std::function<void(RecallSource source)> openRecalledWorkspace;
};

/**
 * The import queue banner's state: the queue as last read, whether the table is open, and the
 * banner's actions. A recall switches the DAW to the queued session and puts copies of its
 * tracks, routes and switches back into the import workspace.
 */
class BatchSessionsImportState : public ChangeNotifier
{
    Q_OBJECT
public:
    /** `services` switches the DAW to a queued session; it outlives this object (a container entry). */
    BatchSessionsImportState(AppContainer &container, QueuedSessionServices &services, BatchSessionsImportPresenter presenter,
                             QObject *parent = nullptr);

    /** Reads the queue again. */
    void refresh();
    /** The chevron pointing right; nothing with an empty queue. */
    void expand();
    /** The chevron pointing down. */
    void collapse();
    /** A click elsewhere on the row. */
    void toggle();

    /**
     * "Import all sessions": the batch import screen on top, as one queue action; refused, with
     * a notice, while a walk is under way or the busy flag is up.
     */
    void importAll();
    /** "Delete all", once the menu has closed. */
    void deleteAll();
    /** "Delete session", once the menu has closed. */
    void deleteSession(int position);
    /** The recall of the row at `position`; from the menu it waits for the menu to close. */
    void recall(int position, RecallSource source);

    /** The banner's height: 0 when empty, 20 collapsed, 40 × n + 90 open. */
    int panelHeight() const;

    std::vector<CadroSessionRef> sessions;
    bool isExpanded = false;

private:
    AppContainer &_ref;
    QueuedSessionServices &_services;
    BatchSessionsImportPresenter _presenter;
};

/**
 * Recalls one queued session into the import workspace. Never fails: a failure goes to the
 * presenter's `failure`; the batch-recall flag is lowered 500 ms after the end in every case.
 */
QCoro::Task<> recallImportSession(AppContainer &container, QueuedSessionServices services,
                                  BatchSessionsImportPresenter presenter, CadroSessionRef session, RecallSource source);

} // namespace cadro
