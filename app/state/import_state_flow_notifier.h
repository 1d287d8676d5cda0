#pragma once

#include "core/change_notifier.h"

#include <QString>

namespace cadro {

/** Where the import flow stands; the track list keeps its import buttons off while either flag is up. */
class ImportStateFlowNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    void setProcessing(bool value);
    void setIsStereoToMonoInImport(bool value);
    void setCompanionAnswering(bool value);

    // These keep nothing; they only make watchers rebuild.
    void refresh();
    void setStatusText(const QString &status);
    void setDone(bool done);

    bool processing = false;
    /** Up until the stereo-to-mono step has run once. */
    bool isStereoToMonoInImport = true;
    /** Down while recognition requests find no companion server answering at its port. */
    bool companionAnswering = true;
};

} // namespace cadro
