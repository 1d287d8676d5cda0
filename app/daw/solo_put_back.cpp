/*
 * Puts recorded solo and mute switches back one at a time, sending each to its DAW's put-back
 * routine and sorting it into the outcome's putBack or left list. A Pro Tools client is made on
 * the first Pro Tools change and reused for the rest.
 */
#include "daw/solo_put_back.h"

#include "core/logging.h"
#include "daw/logic/logic_solo_switch.h"
#include "daw/pro_tools/pro_tools_solo_switch.h"
#include "link/ptsl_client.h"

#include <QPointer>

#include <memory>

namespace cadro {

QCoro::Task<PutBackOutcome> putBackChanges(SoloRecord &record, std::vector<SoloChange> changes)
{
    // QPointer notices if the record is destroyed during a suspension; changes are then still put
    // back, but nothing is dropped from it.
    QPointer<SoloRecord> kept(&record);
    PutBackOutcome outcome;
    std::shared_ptr<PtslClient> proTools;
    for (SoloChange &change : changes) {
        bool done = false;
        try {
            if (change.daw == Daw::ProTools) {
                if (!proTools)
                    proTools = std::make_shared<PtslClient>();
                done = co_await putBackProToolsChange(*proTools, change);
            } else {
                done = co_await putBackLogicChange(change);
            }
        } catch (const std::exception &error) {
            qCWarning(lcDaw).noquote() << "Cannot put back the" << (change.solo ? "solo" : "mute") << "of"
                                       << change.names().join(QStringLiteral(", ")) << "in" << change.session + QLatin1Char(':')
                                       << QString::fromUtf8(error.what());
        }
        if (done) {
            qCInfo(lcDaw).noquote() << "Put back the" << (change.solo ? "solo" : "mute") << "of"
                                    << change.names().join(QStringLiteral(", ")) << "in" << change.session;
            // Dropped only after success, so the stored record keeps every change not yet undone.
            if (kept)
                kept->drop(change.id);
            outcome.putBack.push_back(std::move(change));
        } else {
            outcome.left.push_back(std::move(change));
        }
    }
    co_return outcome;
}

} // namespace cadro
