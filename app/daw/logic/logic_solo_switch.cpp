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
        int against = 0;
        int as = 0;
        for (const MixerStrip &strip : strips) {
            const std::optional<bool> state = change.solo ? strip.solo : strip.mute;
            if (strip.name == track.name && state)
                (*state != track.was ? against : as) += 1;
        }
        if (against > 0 && as == 0)
            names.append(track.name);
    }
    return names;
}

QCoro::Task<bool> putBackLogicChange(SoloChange change)
{
    const QString project = co_await getLogicSessionName();
    if (project.isEmpty() || project != change.session) {
        qCInfo(lcAutomations).noquote() << "Logic Pro shows" << (project.isEmpty() ? QStringLiteral("no project") : project)
                                        << "not" << change.session;
        co_return false;
    }
    const ScriptResult read = co_await AppleScriptRunner().run(mixerStateScript());
    if (!read.succeeded())
        throw std::runtime_error(("Cannot read the solo and mute buttons of Logic Pro's Mixer: " + read.log.trimmed()).toStdString());
    const QStringList names = stripsToPutBack(mixerStripsFromLog(read.log), change);
    if (!names.isEmpty()) {
        const ScriptResult clicked =
            co_await AppleScriptRunner().run(clickStripButtonsScript(names, change.solo ? QStringLiteral("solo") : QStringLiteral("mute")));
        if (!clicked.succeeded())
            throw std::runtime_error(("Logic Pro did not take the clicks on its Mixer: " + clicked.log.trimmed()).toStdString());
    }
    co_return true;
}

} // namespace cadro
