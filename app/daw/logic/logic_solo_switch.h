#pragma once

#include "daw/logic/logic_readings.h"
#include "daw/solo_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * The change a Logic Pro run makes by clicking the `switched` strips: in a solo run the run's
 * strips were off and any other was on (a solo run leaves only its own soloed); in a mute run
 * they were off.
 */
SoloChange logicSoloChange(const QString &project, const QStringList &switched, const QStringList &runNames, bool solo);

/**
 * The strips to click to put a change back: each recorded track whose strips all stand against
 * how it was. Strips of unknown state, or that disagree, are left alone (a click by name flips
 * every strip of that name).
 */
QStringList stripsToPutBack(const QList<MixerStrip> &strips, const SoloChange &change);

/** The solo and mute buttons of the Mixer's strips, in Mixer order. A Mixer that cannot be read throws. */
QCoro::Task<QList<MixerStrip>> readMixerStrips();

/**
 * Reads the Mixer and clicks back what stands switched, when the change's project is the one
 * Logic Pro shows; false when another (or none) is. A Mixer that cannot be read throws.
 */
QCoro::Task<bool> putBackLogicChange(SoloChange change);

} // namespace cadro
