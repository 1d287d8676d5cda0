// What a row of the track list shows: its information lines.

#include "flows/import/wave_forms_state.h"

#include "core/string_functions.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include <cmath>

namespace cadro {

namespace {

QString infoValueText(const Json &info, const char *key)
{
    const auto it = info.find(key);
    if (it == info.end() || it->is_null())
        return {};
    if (it->is_string())
        return fromStd(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    if (it->is_number())
        return QString::number(it->get<double>());
    return fromStd(it->dump());
}

bool hasInfoKey(const Json &info, const char *key)
{
    return info.is_object() && info.contains(key) && !info.at(key).is_null();
}

QString trackKhzText(double kilo)
{
    if (kilo == std::floor(kilo))
        return QString::number(kilo, 'f', 1);
    return QString::number(kilo, 'g', 10);
}

} // namespace

QString kiloText(double value)
{
    return trackKhzText(value / 1000.0);
}

bool showsInfoLines(const Instrument &track)
{
    return track.processed && track.info && track.info->is_object() && !track.info->empty();
}

TrackInfoLine leftInfoLine(const Instrument &track, const TrackInfoContext &context)
{
    TrackInfoLine line;
    const Json &info = *track.info;
    const QString f2m = track.getF2m();
    line.channels = isMono(info) ? QStringLiteral("Mono") : f2m == QLatin1String("none") ? QStringLiteral("Stereo") : f2m;
    const bool silent = isSilentInfo(info);
    if (silent)
        line.sampleRate = QStringLiteral("Empty audio file");
    else if (const auto rate = audioInfoNumber(info, "sample_rate")) {
        line.sampleRate = kiloText(*rate) + QStringLiteral(" kHz");
        line.sampleRateRed = context.currentDaw != Daw::Logic && int(*rate) != context.sessionSampleRate;
    }
    if (!silent && hasInfoKey(info, "bit_depth"))
        line.bitDepth = infoValueText(info, "bit_depth") + QStringLiteral(" bit");
    return line;
}

TrackInfoLine rightInfoLine(const Instrument &track, const TrackInfoContext &context)
{
    TrackInfoLine line;
    const Json &info = *track.info;
    line.channels = isMono(info) || track.getF2m() != QLatin1String("none") ? QStringLiteral("Mono") : QStringLiteral("Stereo");
    const bool logic = context.currentDaw == Daw::Logic;
    const bool converting = !logic && context.importSettings == ProToolsImportAudio::copyAndConvert;
    const auto rate = audioInfoNumber(info, "sample_rate");
    if (rate)
        line.sampleRate = (converting ? trackKhzText(context.sessionSampleRateKhz) : kiloText(*rate)) + QStringLiteral(" kHz");
    if (!logic) {
        line.separator = QStringLiteral(" - ");
        if (rate)
            line.bitDepth = (converting ? context.sessionBitDepth : infoValueText(info, "bit_depth")) + QStringLiteral(" bit");
    }
    line.category = shortenString(InstrumentNotifier::getInstrumentClass(context.classes, track), 7);
    return line;
}

TrackInfoContext WaveFormsState::infoContext() const
{
    const SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
    TrackInfoContext context;
    context.currentDaw = _ref.read(utilityStatesProvider).currentDaw;
    context.sessionSampleRate = session.sampleRate;
    context.sessionSampleRateKhz = session.sampleRateKhz;
    context.sessionBitDepth = session.bitDepth;
    context.importSettings = _ref.read(instrumentNotifierProvider).importSettings;
    context.classes = *_classes;
    return context;
}

} // namespace cadro
