#pragma once

#include "core/app_container.h"
#include "core/cadro_session.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <vector>

namespace cadro {

/**
 * What the bounce walk's unfinished print runs left behind: per queued session, print and
 * settings, the files that landed and the Samply projects that took them. Printing the same
 * prints again takes it up, so a retry bounces only the files that are not there and uploads
 * only the ones Samply does not have yet. A session whose prints all did everything leaves
 * nothing here, so the next Print of it bounces afresh (the mix may have changed meanwhile).
 */
class PrintRunLedger
{
public:
    /**
     * The key of one print's runs: the session, the print's place and everything of the print
     * and of the export settings that shapes its files. A change of any of these is a new run.
     */
    static QString keyOf(const CadroSession &session, int printIndex, const ExportDataModel &exportData,
                         const PrintModel &print);

    /**
     * The files an earlier run of `key` landed that are still there as they landed (slot to
     * path); the others are forgotten, so they are bounced and uploaded again.
     */
    std::map<QString, QString> resume(const QString &key);
    /** Whether `project` already took the file at `path` in a run of `key`. */
    bool uploaded(const QString &key, const QString &path, const QString &project) const;

    /** The file of `slot` landed at `path` now. */
    void landed(const QString &key, const QString &slot, const QString &path);
    /** Samply's `project` took the file at `path`. */
    void markUploaded(const QString &key, const QString &path, const QString &project);
    /** Nothing is kept for the run any more. */
    void finished(const QString &key);
    /** Forgets the runs of the session at `sessionPath`. */
    void forgetSession(const QString &sessionPath);
    /** Forgets every run. */
    void clear();

private:
    struct File
    {
        QString slot;
        QString path;
        qint64 size = -1;
        QDateTime modified;
        /** The projects that took it. */
        QStringList projects;
    };
    std::map<QString, std::vector<File>> _runs;
};

/** The walk's record of unfinished print runs, for as long as the program runs. */
inline const Provider<PrintRunLedger> printRunLedgerProvider{"printRunLedgerProvider", buildDefault<PrintRunLedger>};

} // namespace cadro
