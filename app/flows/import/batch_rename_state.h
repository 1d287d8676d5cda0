#pragma once

#include "core/import/instrument.h"

#include <QString>

#include <map>

namespace cadro {

class InstrumentNotifier;

/**
 * What the batch rename dialog holds while it is open: the tracks as they were when it opened,
 * the mode and the texts of all three modes, which survive a change of mode. Only marked tracks
 * get new names; nothing goes to the undo history or the back-end.
 */
class BatchRenameState
{
public:
    enum Mode { replaceText = 0, addText = 1, format = 2 };
    static const std::map<int, QString> modeLabels;

    explicit BatchRenameState(InstrumentNotifier &instruments);

    /** "Rename" with the current mode; true when the dialog closes. */
    bool rename() { return apply(mode, false); }
    /** Return in a field of `fieldMode`; true when the dialog closes. */
    bool submit(int fieldMode) { return apply(fieldMode, true); }

    InstrumentList tracks;
    int mode = replaceText;
    bool after = true;
    QString findText;
    QString replacementText;
    QString addedText;
    QString formatText;
    QString startNumber;

private:
    bool apply(int applied, bool byReturn);
    bool replaceNames();
    bool addToNames(bool byReturn);
    bool formatNames();
    void give(const InstrumentRef &track, const QString &name);

    InstrumentNotifier &_instruments;
};

} // namespace cadro
