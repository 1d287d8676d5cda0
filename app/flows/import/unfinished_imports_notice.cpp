/*
 * Builds the start screen's alert from the unfinished imports. For each import it adds a sentence
 * naming its session, or "your" followed by the DAW's document word when the session is empty,
 * then one line listing the tracks that landed and one listing those that did not, each line only
 * when its list is non-empty. A closing warning about importing tracks twice is added only if at
 * least one import had tracks land. An empty input gives no notice.
 */
#include "flows/import/unfinished_imports_notice.h"

#include "core/daw.h"

#include <QStringList>

namespace cadro {

std::optional<ImportNotice> unfinishedImportsNotice(const std::vector<UnfinishedImport> &imports)
{
    if (imports.empty())
        return std::nullopt;
    QStringList sentences;
    bool anyLanded = false;
    for (const UnfinishedImport &import : imports) {
        const QString where = dawDocumentWord(import.daw);
        const QString name = import.session.isEmpty() ? QStringLiteral("your ") + where : import.session;
        sentences << QStringLiteral("The import into %1 did not finish before Cadro closed.").arg(name);
        // Every name: these are the tracks to take out of the list.
        if (!import.landed.isEmpty())
            sentences << QStringLiteral("Already in the %1: %2.").arg(where, import.landed.join(QStringLiteral(", ")));
        if (!import.notLanded.isEmpty())
            sentences << QStringLiteral("Not imported: %1.").arg(import.notLanded.join(QStringLiteral(", ")));
        anyLanded = anyLanded || !import.landed.isEmpty();
    }
    if (anyLanded)
        sentences << QStringLiteral("Take the tracks already there out of the list before you import these stems again, or they go in twice.");
    // All sentences are joined with single spaces into one message.
    return ImportNotice{QStringLiteral("The last import did not finish"), sentences.join(QLatin1Char(' '))};
}

} // namespace cadro
