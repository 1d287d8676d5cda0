/*
 * Applies the batch rename dialog's three modes to the selected tracks of its track list. apply
 * picks a renamer by mode number, and each renamer writes names through give, which updates the
 * track, its text field and the instrument notifier. The boolean result tells the dialog whether
 * to close.
 */
#include "flows/import/batch_rename_state.h"

#include "state/instrument_notifier.h"

namespace cadro {

const std::map<int, QString> BatchRenameState::modeLabels{
    {replaceText, QStringLiteral("Replace Text")},
    {addText, QStringLiteral("Add Text")},
    {format, QStringLiteral("Format")},
};

BatchRenameState::BatchRenameState(InstrumentNotifier &instruments)
    : tracks(*instruments.tracks)
    , _instruments(instruments)
{
}

bool BatchRenameState::apply(int applied, bool byReturn)
{
    // A mode number outside the three known ones renames nothing and keeps the dialog open.
    switch (applied) {
    case replaceText:
        return replaceNames();
    case addText:
        return addToNames(byReturn);
    case format:
        return formatNames();
    default:
        return false;
    }
}

void BatchRenameState::give(const InstrumentRef &track, const QString &name)
{
    // The name, the text field and the notifier are updated together, so the field shows what the
    // track is now called.
    track->name = name;
    track->nameController->setText(name);
    _instruments.updateInstrument(track);
}

bool BatchRenameState::replaceNames()
{
    // An empty find text would match between every two letters and mangle every name.
    if (findText.isEmpty())
        return false;
    // Both the texts and each name are lower-cased, so matching ignores case but the whole name
    // comes out lower-case: "Kick DRUM" with find "drum" and replacement "Snare" becomes "kick
    // snare".
    const QString find = findText.toLower();
    const QString replacement = replacementText.toLower();
    InstrumentList renamed;
    for (const auto &track : tracks) {
        if (!track->isSelected)
            continue;
        give(track, track->name.toLower().replace(find, replacement));
        renamed.push_back(track);
    }
    // Numbering touches only what was renamed here, so hand-typed names elsewhere stay.
    _instruments.checkDuplicatesOf(renamed);
    return true;
}

bool BatchRenameState::addToNames(bool byReturn)
{
    // Empty added text renames nothing. From Return it still closes the dialog; from the Rename
    // button it stays open.
    if (addedText.isEmpty())
        return byReturn;
    for (const auto &track : tracks) {
        if (track->isSelected)
            give(track, after ? track->name + addedText : addedText + track->name);
    }
    return true;
}

bool BatchRenameState::formatNames()
{
    bool ok = false;
    // A start number that does not parse, such as "" or "x", keeps the dialog open. With start 5,
    // the selected tracks in list order get formatText followed by 5, 6, 7 and so on.
    const int start = startNumber.toInt(&ok);
    if (!ok)
        return false;
    int counter = 0;
    for (const auto &track : tracks) {
        if (!track->isSelected)
            continue;
        give(track, formatText + QString::number(start + counter));
        ++counter;
    }
    return true;
}

} // namespace cadro
