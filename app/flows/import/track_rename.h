#pragma once

#include "core/change_notifier.h"
#include "core/import/instrument.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace cadro {

class AppContainer;

/**
 * Renaming in the track list: the name field of one track, the numbering of the marked
 * tracks by the submitted name, going back to the file names, the undo entries of each
 * change and the report of every new name. Notifies when the list should be drawn anew.
 */
class TrackRename : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit TrackRename(AppContainer &container, QObject *parent = nullptr);

    /** A double click on the name: this track alone in rename mode, its field focused a moment later. */
    void start(const InstrumentRef &track);
    /** "Rename" of the track menu: this track too in rename mode. */
    void startFromMenu(const InstrumentRef &track);
    /** Each edit of the name field, with its undo entry. */
    void edit(const InstrumentRef &track, const QString &text);
    /** Return in the name field: the name, and the marked tracks numbered after it. */
    QCoro::Task<> submit(InstrumentRef track, QString text);
    /** The marked tracks, with `track`, take their file names. */
    QCoro::Task<> keepFileNames(InstrumentRef track);

private:
    /** Reports the new name; a failure leaves the rename standing. */
    static QCoro::Task<> insertNaming(QString oldName, QString newName);

    AppContainer &_ref;
};

} // namespace cadro
