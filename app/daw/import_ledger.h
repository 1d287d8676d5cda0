#pragma once

#include "core/app_container.h"

#include <QHash>
#include <QString>

#include <optional>

namespace cadro {

/**
 * The tracks that landed in each session while Cadro runs, by the session's path and the file's
 * path, with the name each got there: an import asked for again adds only what is missing.
 * Emptied with the import queue.
 */
class ImportLedger
{
public:
    /** The file landed in the session as the track `name` ("" when Cadro could not tell which track). */
    void landed(const QString &session, const QString &file, const QString &name);
    /** The name the file's track got in the session, if it landed there. */
    std::optional<QString> landedAs(const QString &session, const QString &file) const;
    void forget(const QString &session, const QString &file);
    bool holdsAny(const QString &session) const;
    void clear();

private:
    QHash<QString, QHash<QString, QString>> _sessions;
};

inline const Provider<ImportLedger> importLedgerProvider{"importLedgerProvider", buildDefault<ImportLedger>};

} // namespace cadro
