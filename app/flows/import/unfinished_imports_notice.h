#pragma once

#include "daw/import_ledger.h"

#include <QString>

#include <optional>
#include <vector>

namespace cadro {

/** The alert the import start screen shows. */
struct ImportNotice
{
    QString title;
    QString message;
};

/**
 * What the import start screen says of imports an earlier start of Cadro did not finish: for
 * each, its session, which tracks are in it already and which are not, and how not to import
 * those twice. None when there are none.
 */
std::optional<ImportNotice> unfinishedImportsNotice(const std::vector<UnfinishedImport> &imports);

} // namespace cadro
