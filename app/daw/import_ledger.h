#pragma once

#include "core/app_container.h"
#include "core/daw.h"
#include "core/import/instrument.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace cadro {

/** An import an earlier start of Cadro did not finish, as it stood when Cadro closed. */
struct UnfinishedImport
{
    /** The DAW session's name. */
    QString session;
    Daw daw = Daw::ProTools;
    /** The tracks in the session, named as the list named them. */
    QStringList landed;
    QStringList notLanded;
};

/**
 * What an unfinished import run put into its session: the run under way, and a run that failed
 * until it is retried. A retry is a run of the same tracks (the same files of the same drop) into
 * the same session; it skips what landed before. Any other run forgets it, and a run that ends
 * with nothing missing leaves nothing behind, so importing again imports everything. Kept in the
 * preference store as it changes: the queued sessions are gone after a restart, so the next
 * start tells what an unfinished run had landed instead of skipping it.
 */
class ImportLedger
{
public:
    /** Takes what an earlier start left unfinished from the preference store. */
    ImportLedger();

    /**
     * A run into `session` (its path; `name` and `daw` to tell it by) begins with `tracks`: what
     * an unfinished run of the same files landed there stays to be skipped, the rest kept for the
     * session is forgotten, and the skipped tracks are counted afresh.
     */
    void begin(const QString &session, const QString &name, Daw daw, const InstrumentList &tracks);
    /** The track's file landed in the session as the track `name` ("" when Cadro could not tell which). */
    void landed(const QString &session, const Instrument &track, const QString &name);
    /** Each track with the name it got, kept with one write. */
    void landed(const QString &session, const std::vector<std::pair<InstrumentRef, QString>> &tracks);
    /** The name the track got in the session, if its file landed there (in this run or the one it retries). */
    std::optional<QString> landedAs(const QString &session, const Instrument &track) const;
    /** The tracks' files did not land after all (the user took them out since); kept with one write. */
    void forget(const QString &session, const InstrumentList &tracks);
    bool holdsAny(const QString &session) const;

    /** The run kept the track `name` out as already in its session. */
    void skipped(const QString &name);
    /** The tracks the last run kept out, in order; handed out once. */
    QStringList takeSkipped();

    /** The run begun last ended with nothing missing: nothing of it is left to retry or to tell. */
    void finish();
    /** The session's queued card is gone: its failed run will not be retried. */
    void forgetSession(const QString &session);
    void clear();

    /** What an earlier start of Cadro left unfinished; handed out once. */
    std::vector<UnfinishedImport> takeUnfinishedFromEarlierStart();

private:
    struct Track
    {
        FileRef file;
        /** The track's name in the list when the run began. */
        QString listName;
        std::optional<QString> landedAs;
    };
    struct Run
    {
        QString name;
        Daw daw = Daw::ProTools;
        std::vector<Track> tracks;
    };

    const Track *find(const QString &session, const Instrument &track) const;
    /** Notes what landed without writing it down. */
    void note(const QString &session, const Instrument &track, const QString &name);
    void store() const;

    QHash<QString, Run> _runs;
    /** Session paths in the order their runs began, for a stable stored form. */
    QStringList _order;
    /** The session of the run begun last, until it finishes. */
    std::optional<QString> _current;
    QStringList _skipped;
    std::vector<UnfinishedImport> _earlier;
};

inline const Provider<ImportLedger> importLedgerProvider{"importLedgerProvider", buildDefault<ImportLedger>};

} // namespace cadro
