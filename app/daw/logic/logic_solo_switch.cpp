/*
 * Records and undoes the solo or mute clicks a Logic Pro run makes on its Mixer strips.
 * logicSoloChange turns the clicked names into a SoloChange that notes each track's earlier state.
 * putBackLogicChange later checks that Logic Pro still shows the same project. It then reads every
 * strip's buttons through readMixerStrips, asks stripsToPutBack which names still stand switched,
 * and clicks those names in one script.
 */
#include "daw/logic/logic_solo_switch.h"

#include "core/logging.h"
#include "daw/logic/logic_readings.h"
#include "daw/logic/logic_scripts.h"
#include "daw/logic/logic_session.h"
#include "platform/apple_script.h"

#include <stdexcept>

namespace cadro {

SoloChange logicSoloChange(const QString &project, const QStringList &switched, const QStringList &runNames, bool solo)
{
    SoloChange change;
    change.daw = Daw::Logic;
    change.session = project;
    change.solo = solo;
    for (const QString &name : switched)
        change.tracks.push_back({name, solo && !runNames.contains(name)});
    return change;
}

QStringList stripsToPutBack(const QList<MixerStrip> &strips, const SoloChange &change)
{
    QStringList names;
    for (const SwitchedTrack &track : change.tracks) {
        const StripStates states = stripStates(strips, track.name, change.solo, track.was);
        // A name is clicked only when some strip differs and none agrees. A name whose strips are
        // all of unknown state has no differing strip, so it is skipped too.
        if (states.differ > 0 && states.agree == 0)
            names.append(track.name);
    }
    return names;
}

QCoro::Task<QList<MixerStrip>> readMixerStrips()
{
    const ScriptResult read = co_await AppleScriptRunner().run(mixerStateScript());
    if (!read.succeeded())
        throw std::runtime_error(("Cannot read the solo and mute buttons of Logic Pro's Mixer: " + read.log.trimmed()).toStdString());
    co_return mixerStripsFromLog(read.log);
}

QCoro::Task<bool> putBackLogicChange(SoloChange change)
{
    const QString project = co_await getLogicSessionName();
    // An empty name and a different project both stop here, before the Mixer is read, so no strip
    // of another project is clicked.
    if (project.isEmpty() || project != change.session) {
        qCInfo(lcAutomations).noquote() << "Logic Pro shows" << (project.isEmpty() ? QStringLiteral("no project") : project)
                                        << "not" << change.session;
        co_return false;
    }
    const QStringList names = stripsToPutBack(co_await readMixerStrips(), change);
    // With nothing left to put back, no click script runs and the result is still true.
    if (!names.isEmpty()) {
        const ScriptResult clicked = co_await AppleScriptRunner().run(clickStripButtonsScript(names, stripButton(change.solo)));
        if (!clicked.succeeded())
            throw std::runtime_error(("Logic Pro did not take the clicks on its Mixer: " + clicked.log.trimmed()).toStdString());
    }
    co_return true;
}

} // namespace cadro
