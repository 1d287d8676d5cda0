// What a row of the track list does: preview, waveform, information lines and rename in place.

#include "ui/import/wave_forms_state.h"

#include "core/async.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/local_server_repository.h"
#include "platform/audio_player.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <exception>

using namespace std::chrono_literals;

namespace cadro {

namespace {

// Accepts a JSON number or a numeric string: 44100 and "44100" both give 44100.0; "abc", null,
// arrays and objects give no value.
std::optional<double> numberAt(const Json &info, const char *key)
{
    const auto it = info.find(key);
    if (it == info.end())
        return std::nullopt;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double value = fromStd(it->get<std::string>()).toDouble(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Strings stay as they are, integers print without decimals (24 gives "24"), other numbers go
// through QString::number, and arrays or objects print as JSON text. A missing or null key gives
// an empty string.
QString valueText(const Json &info, const char *key)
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

// Checks is_object first, so `at` never runs on a non-object.
bool hasKey(const Json &info, const char *key)
{
    return info.is_object() && info.contains(key) && !info.at(key).is_null();
}

} // namespace

bool isMono(const Json &info)
{
    // Through numberAt, so a channels value of "1" also counts as mono.
    const auto channels = numberAt(info, "channels");
    return channels && *channels == 1;
}

// Whole values keep one decimal (48 gives "48.0"); others print with up to ten significant digits
// (44.1 gives "44.1").
static QString khzText(double kilo)
{
    if (kilo == std::floor(kilo))
        return QString::number(kilo, 'f', 1);
    return QString::number(kilo, 'g', 10);
}

// Hertz to kilohertz text: 44100 gives "44.1", 96000 gives "96.0".
QString kiloText(double value)
{
    return khzText(value / 1000.0);
}

bool showsInfoLines(const Instrument &track)
{
    return track.processed && track.info && track.info->is_object() && !track.info->empty();
}

// Gives 0 for missing info, a non-numeric value, NaN, infinity, zero or a negative value, so
// callers can divide only when the result is above 0.
double durationOf(const Instrument &track)
{
    if (!track.info || !track.info->is_object())
        return 0;
    const auto duration = numberAt(*track.info, "duration");
    return duration && std::isfinite(*duration) && *duration > 0 ? *duration : 0;
}

// Dereferences `track.info`, so it needs a track with info set, as showsInfoLines checks. When the
// file has more than one channel, the channel text is "Stereo" if f2m is "none" and the f2m text
// itself otherwise.
TrackInfoLine leftInfoLine(const Instrument &track, const TrackInfoContext &context)
{
    TrackInfoLine line;
    const Json &info = *track.info;
    const QString f2m = track.getF2m();
    line.channels = isMono(info) ? QStringLiteral("Mono") : f2m == QLatin1String("none") ? QStringLiteral("Stereo") : f2m;
    const bool silent = isSilentInfo(info);
    if (silent)
        line.sampleRate = QStringLiteral("Empty audio file");
    else if (const auto rate = numberAt(info, "sample_rate")) {
        line.sampleRate = kiloText(*rate) + QStringLiteral(" kHz");
        // The rate is cut to whole hertz before the comparison. For example, with a DAW other than
        // Logic, a 44100 Hz file in a 48000 Hz session shows in red; under Logic it never does.
        line.sampleRateRed = context.currentDaw != Daw::Logic && int(*rate) != context.sessionSampleRate;
    }
    if (!silent && hasKey(info, "bit_depth"))
        line.bitDepth = valueText(info, "bit_depth") + QStringLiteral(" bit");
    return line;
}

// Shows the track as it will be after import. It is mono if the file is mono or any f2m mode other
// than "none" applies. With import setting "1" and a DAW other than Logic, the session's rate and
// bit depth replace the file's own.
TrackInfoLine rightInfoLine(const Instrument &track, const TrackInfoContext &context)
{
    TrackInfoLine line;
    const Json &info = *track.info;
    line.channels = isMono(info) || track.getF2m() != QLatin1String("none") ? QStringLiteral("Mono") : QStringLiteral("Stereo");
    const bool logic = context.currentDaw == Daw::Logic;
    const bool converting = !logic && context.importSettings == QLatin1String("1");
    const auto rate = numberAt(info, "sample_rate");
    if (rate)
        line.sampleRate = (converting ? khzText(context.sessionSampleRateKhz) : kiloText(*rate)) + QStringLiteral(" kHz");
    // Under Logic the line has neither a separator nor a bit depth. Elsewhere the bit depth
    // appears only when the sample rate is known.
    if (!logic) {
        line.separator = QStringLiteral(" - ");
        if (rate)
            line.bitDepth = (converting ? context.sessionBitDepth : valueText(info, "bit_depth")) + QStringLiteral(" bit");
    }
    line.category = shortenString(InstrumentNotifier::getInstrumentClass(context.classes, track), 7);
    return line;
}

// A snapshot taken at each refresh; the class list is copied, so later changes appear only at the
// next refresh.
TrackInfoContext WaveFormsState::infoContext() const
{
    const SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
    TrackInfoContext context;
    context.currentDaw = _ref.read(utilityStatesProvider).currentDaw;
    context.sessionSampleRate = session.sampleRate;
    context.sessionSampleRateKhz = session.sampleRateKhz;
    context.sessionBitDepth = session.bitDepth;
    context.importSettings = instruments().importSettings;
    context.classes = *classes;
    return context;
}

// The player is created on first use, together with its one position handler. That handler uses
// the followed track through a weak pointer and ignores updates once the track is gone.
AudioPlayer &WaveFormsState::audioPlayer()
{
    if (!_audioPlayer) {
        _audioPlayer = platform().createAudioPlayer();
        connect(_audioPlayer.get(), &AudioPlayer::positionChanged, this, [this](std::chrono::milliseconds position) {
            const InstrumentRef track = _followed.lock();
            if (!track)
                return;
            const double duration = durationOf(*track);
            // A zero or missing duration gives the start, never a NaN position.
            playPosition = duration > 0 ? std::min(100.0, double(position.count() / 1000) * 100.0 / duration) : 0;
            emit redrawn();
        });
    }
    return *_audioPlayer;
}

void WaveFormsState::followPosition(const InstrumentRef &track)
{
    _followed = track;
    audioPlayer();
}

// Starting playback rewinds to the start and opens the row; pausing keeps the position. Either way
// every other track stops playing and collapses. A track without a file still has its flag set,
// but nothing plays.
void WaveFormsState::playOrPause(const InstrumentRef &track)
{
    // The waveform is fetched in the background; playback does not wait for it.
    if (track->samples->empty())
        detach(_getWave(track));
    track->isplaying = !track->isplaying;
    if (track->isplaying) {
        track->isopened = true;
        audioPlayer().seek(0ms);
        playPosition = 0;
        if (track->file)
            audioPlayer().play(track->file->path);
    } else {
        audioPlayer().pause();
    }
    followPosition(track);
    for (const auto &other : *instruments().tracks) {
        if (other != track) {
            other->isplaying = false;
            other->isopened = false;
        }
    }
    redraw();
}

void WaveFormsState::togglePlay(const InstrumentRef &track)
{
    playOrPause(track);
}

// Playback follows expansion. A closed, idle row opens and starts playing; an open, playing row
// closes and pauses.
void WaveFormsState::toggleExpand(const InstrumentRef &track)
{
    track->isopened = !track->isopened;
    for (const auto &other : *instruments().tracks) {
        if (other != track)
            other->isopened = false;
    }
    playOrPause(track);
}

void WaveFormsState::seekTo(const InstrumentRef &track, double value)
{
    playPosition = std::clamp(value, 0.0, 100.0);
    followPosition(track);
    // Seconds are truncated: 50 on a 7 s file seeks to 3 s.
    const auto seconds = static_cast<long long>(playPosition * durationOf(*track) / 100.0);
    audioPlayer().seek(std::chrono::seconds(seconds));
    audioPlayer().resume();
    redraw();
}

// The track is held by value across the awaits. Each pass replaces the samples with a finer one
// (1000, then 10000, then 30000 points) and redraws, so a coarse picture appears first.
QCoro::Task<> WaveFormsState::_getWave(InstrumentRef track)
{
    QPointer<WaveFormsState> self(this);
    if (!track->file)
        co_return;
    const QString path = track->file->path;
    for (const int points : {1000, 10000, 30000}) {
        std::vector<double> wave;
        try {
            wave = co_await getWave(path, points);
        } catch (const std::exception &) {
            // Coarser points, or none, stay.
            co_return;
        }
        track->samples = std::make_shared<std::vector<double>>(std::move(wave));
        if (!self)
            co_return;
        emit redrawn();
    }
}

// Only one row is selected at a time. Focus waits 100 ms (scaled) so that the refresh can open the
// row's editor first. The timer holds only a weak pointer, so a track removed meanwhile gets no
// focus request.
void WaveFormsState::startRename(const InstrumentRef &track)
{
    for (const auto &other : *instruments().tracks)
        other->selected = false;
    track->selected = true;
    std::weak_ptr<Instrument> weak = track;
    QTimer::singleShot(scaled(100ms), this, [weak] {
        if (const auto t = weak.lock())
            t->focusNode->requestFocus();
    });
    redraw();
}

// Unlike startRename, other rows stay selected and focus is requested at once.
void WaveFormsState::renameFromMenu(const InstrumentRef &track)
{
    track->selected = true;
    track->focusNode->requestFocus();
    redraw();
}

// Every change adds a history entry. The controller's text is set only when it differs, so the
// editor that reported the text is not reset.
void WaveFormsState::renameChanged(const InstrumentRef &track, const QString &text)
{
    instruments().history.push_back(InstrumentNotifier::renameHistoryEntry(*track, track->name, text));
    track->name = text;
    if (track->nameController->text != text)
        track->nameController->setText(text);
    redraw();
}

QCoro::Task<> WaveFormsState::renameSubmitted(InstrumentRef track, QString text)
{
    QPointer<WaveFormsState> self(this);
    InstrumentNotifier &notifier = instruments();
    notifier.checkDuplicates(true);
    notifier.history.push_back(InstrumentNotifier::renameHistoryEntry(*track, track->name, text));
    track->name = text;
    track->selected = false;
    const InstrumentList list = *notifier.tracks;
    // Marked rows (isSelected, not the editor's selected flag) are numbered in list order:
    // submitting "Kick" gives "Kick 1", "Kick 2", and so on. The list is a copy taken before these
    // renames.
    if (std::any_of(list.begin(), list.end(), [](const InstrumentRef &t) { return t->isSelected; })) {
        int counter = 1;
        for (const auto &marked : list) {
            if (!marked->isSelected)
                continue;
            const QString numbered = text + QLatin1Char(' ') + QString::number(counter++);
            notifier.history.push_back(InstrumentNotifier::renameHistoryEntry(*marked, marked->name, numbered));
            marked->name = numbered;
            marked->nameController->setText(numbered);
            marked->isSelected = false;
        }
        redraw();
    }
    // Only the edited track's old and new names are stored, not the numbered ones.
    co_await insertNaming(track->oldName, track->name);
    if (self)
        redraw();
}

// The clicked track is marked too, so it always gets its file name back.
QCoro::Task<> WaveFormsState::keepFileNames(InstrumentRef track)
{
    QPointer<WaveFormsState> self(this);
    track->isSelected = true;
    const InstrumentList list = *instruments().tracks;
    for (const auto &marked : list) {
        if (!marked->isSelected)
            continue;
        QString name = marked->oldName;
        // Every occurrence is removed, and ".aiff" goes before ".aif": "Bass.aiff" gives "Bass",
        // where the other order would leave "Bassf".
        for (const char *extension : {".wav", ".mp3", ".aiff", ".aif"})
            name.remove(QLatin1String(extension));
        marked->name = name;
        marked->nameController->setText(name);
        co_await insertNaming(marked->oldName, marked->oldName);
        // If the state is deleted meanwhile, the remaining marks stay set.
        if (!self)
            co_return;
    }
    for (const auto &t : list)
        t->isSelected = false;
    redraw();
}

QCoro::Task<> WaveFormsState::insertNaming(QString oldName, QString newName)
{
    BackendClient &backend = platform().backend();
    Json row = Json::object();
    const auto &session = backend.currentSession();
    // `who` is JSON null when there is no session or its email is empty.
    row["who"] = session && !session->user.email.isEmpty() ? Json(toStd(session->user.email)) : Json(nullptr);
    row["old_name"] = toStd(oldName);
    row["new_name"] = toStd(newName);
    try {
        co_await backend.insert(QStringLiteral("naming"), row);
    } catch (const std::exception &error) {
        // The rename stands all the same.
        qCWarning(lcApp).noquote() << "Storing the new name failed:" << error.what();
    }
}

} // namespace cadro
