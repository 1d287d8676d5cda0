// The recognition of newly added files: one step per file, and the end of the batch in the step
// that finishes last.

#include "flows/import/recognition_run.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/import/naming_repetition.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/mac_serial.h"
#include "flows/import/file_notifier.h"
#include "flows/import/recognition_answer.h"
#include "flows/import/track_audio_info.h"
#include "platform/analytics_client.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

using namespace std::chrono_literals;

namespace cadro {

namespace {

// A custom keyword refresh that keeps failing gives way to the companion's own recognition.
constexpr int customRefreshAttempts = 5;

QString encodedUriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString firstLoweredOf(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_array() || it->empty() || !(*it)[0].is_string())
        return {};
    return fromStd((*it)[0].get<std::string>()).toLower();
}

// The companion reads a whole file for its answer; minutes of silence mean it hangs.
constexpr std::chrono::milliseconds recognitionWaitLimit = 5min;

bool companionWentSilent(const std::exception &error)
{
    const auto *http = dynamic_cast<const HttpError *>(&error);
    return http && http->kind() == HttpError::Kind::ReceiveTimeout;
}

// A companion that does not answer is asked this many times in all, waiting a little longer each
// time (1, 2, 4, 8, then 10 s): long enough for it to be restarted.
constexpr int recognitionTries = 12;

std::chrono::milliseconds waitBeforeTry(int tried)
{
    return std::chrono::milliseconds(std::min<qint64>(qint64(1000) << std::min(tried - 1, 4), 10000));
}

/** What the companion made of a file, or why the file cannot be read. */
struct FileAnswer
{
    std::optional<RecognisedFile> recognised;
    QString unreadable;
};

// Asks until an answer can be read, a bounded number of times; nothing once `stopped` says the
// run went away or closed meanwhile. A refusal is the companion's last word on the file. `flow`
// hears whether the companion answers at all, so the window can say so while it does not.
QCoro::Task<std::optional<FileAnswer>> recogniseFile(FileRef file, QString repetition, std::function<bool()> stopped,
                                                     QPointer<ImportStateFlowNotifier> flow)
{
    for (int tried = 1;; ++tried) {
        try {
            const Json answer = co_await getInstrument(file->path, repetition, scaled(recognitionWaitLimit));
            if (flow)
                flow->setCompanionAnswering(true);
            console(QStringLiteral("RESPONSE ") + jsonText(answer));
            RecognisedFile recognised = readRecognition(answer, file);
            if (recognised.corrupted)
                co_return FileAnswer{std::nullopt, QString::fromLatin1(notAnAudioFile)};
            co_return FileAnswer{std::move(recognised), {}};
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << "Recognition of" << file->path << "failed:" << error.what();
            const bool silent = companionDidNotAnswer(error) || companionWentSilent(error);
            if (flow)
                flow->setCompanionAnswering(!silent);
            if (const std::optional<QString> why = refusedBecause(error))
                co_return FileAnswer{std::nullopt, *why};
            // It took the file and said nothing for minutes: asking again only queues behind that.
            if (companionWentSilent(error) || tried >= recognitionTries)
                co_return FileAnswer{std::nullopt, QString::fromLatin1(silent ? companionDidNotAnswerFor : cannotBeRead)};
        }
        if (stopped())
            co_return std::nullopt;
        co_await delay(waitBeforeTry(tried));
        if (stopped())
            co_return std::nullopt;
    }
}

bool allProcessed(const InstrumentList &tracks)
{
    return std::all_of(tracks.begin(), tracks.end(), [](const InstrumentRef &t) { return t->processed; });
}

} // namespace

RecognitionRun::RecognitionRun(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

RecognitionRun::~RecognitionRun()
{
    if (_timer)
        _timer->stop();
}

InstrumentNotifier &RecognitionRun::instruments() const
{
    return _ref.read(instrumentNotifierProvider);
}

InstrumentClassNotifier &RecognitionRun::instrumentClasses() const
{
    return _ref.read(instrumentProvider);
}

FileNotifier &RecognitionRun::fileNotifier() const
{
    return _ref.read(fileProvider);
}

ImportStateFlowNotifier &RecognitionRun::importFlow() const
{
    return _ref.read(importStateFlowProvider);
}

void RecognitionRun::close()
{
    if (_closed)
        return;
    _closed = true;
    if (_timer)
        _timer->stop();
    if (_batchOpen) {
        _batchOpen = false;
        importFlow().setProcessing(false);
    }
    if (_monoOpen) {
        _monoOpen = false;
        importFlow().setIsStereoToMonoInImport(false);
    }
}

void RecognitionRun::classifyNew()
{
    QSet<QString> known;
    for (const auto &track : *instruments().tracks) {
        if (track->file)
            known.insert(track->file->path);
    }
    FileList fresh;
    for (const auto &file : *fileNotifier().files) {
        if (!known.contains(file->path)) {
            known.insert(file->path);
            fresh.push_back(file);
        }
    }
    if (fresh.empty())
        return;

    const QString repetition = haveNamingRepetition(fresh);
    console(QStringLiteral("repetition ") + repetition);
    // Each step runs up to its first wait, so every pending track is listed before any answer.
    for (const auto &file : fresh)
        detach(recognise(file, repetition));
}

Json RecognitionRun::customType(const Json &map) const
{
    Json answer = Json::object();
    const auto name = map.find("name");
    answer["name"] = name != map.end() && name->is_string() ? name->get<std::string>() : std::string();
    answer["type"] = "others";

    const auto updateResponse = [&](const QString &key) {
        if (key.isEmpty())
            return;
        for (const auto &c : *instrumentClasses().instruments) {
            for (const auto &type : *c->types) {
                const QString id = type->id.toLower();
                if (id != key)
                    continue;
                answer["name"] = toStd(fromStd(answer["name"].get<std::string>()).toLower().replace(id, type->name.toLower()));
                answer["type"] = toStd(c->getName().toLower());
                return;
            }
        }
    };
    const QString instrument = firstLoweredOf(map, "instrument");
    const QString instrumentType = firstLoweredOf(map, "instrument_type");
    updateResponse(instrument);
    if (answer["type"] == "others" && instrumentType != instrument)
        updateResponse(instrumentType);
    return answer;
}

QCoro::Task<> RecognitionRun::recognise(FileRef file, QString repetition)
{
    QPointer<RecognitionRun> self(this);
    // A new batch: the unreadable files named are those of this one.
    if (!_batchOpen)
        fileNotifier().forgetUnreadable();
    _batchOpen = true;
    importFlow().setProcessing(true);
    // The name is shown and goes to the DAW: nothing in it may act as a key or reorder it. The
    // file keeps its own name.
    auto track = std::make_shared<Instrument>(file->name, cleanTrackName(file->name), pendingTrackColor, Json::object(),
                                              QStringLiteral("pending"), file);
    instruments().addInstrument(track);
    const QStringList fileWords = splitWords(fileBaseName(file->name).toLower());

    QString instrument, className, name;
    bool found = false;

    // The user's own keywords come first.
    InstrumentTypeRef customType;
    InstrumentClassRef customClass;
    for (const auto &c : *instrumentClasses().instruments) {
        for (const auto &type : *c->types) {
            if (!type->isCustom)
                continue;
            console(type->name);
            if (customTypeFits(*type, fileWords)) {
                customType = type;
                customClass = c;
                break;
            }
        }
        if (customType)
            break;
    }
    // Why the file cannot be read, once the companion said so.
    QString unreadable;
    if (customType) {
        console(QStringLiteral("Found custom instrument: ") + customType->name);
        track->instrumentType = customType->id;
        track->type = customClass->getName();
        for (int attempt = 1; attempt <= customRefreshAttempts && !found && unreadable.isEmpty(); ++attempt) {
            try {
                // The companion client takes the file name already encoded, the type's name raw.
                const Json answer = co_await refreshInstrument(encodedUriComponent(file->path), customType->name,
                                                               scaled(recognitionWaitLimit));
                if (gone(self))
                    co_return;
                if (readBool(answer, "corrupted")) {
                    unreadable = QString::fromLatin1(notAnAudioFile);
                } else {
                    const QString proposed = readString(answer, "name");
                    track->info = std::make_shared<Json>(readObject(answer, "info"));
                    name = proposed;
                    instrument = customType->name;
                    className = customClass->getName();
                    found = true;
                }
            } catch (const std::exception &error) {
                qCWarning(lcApp).noquote() << "Custom instrument refresh of" << file->path << "failed:" << error.what();
                if (const std::optional<QString> why = refusedBecause(error))
                    unreadable = *why;
                else if (companionWentSilent(error))
                    unreadable = QString::fromLatin1(companionDidNotAnswerFor);
            }
            if (gone(self))
                co_return;
            if (!found && unreadable.isEmpty() && attempt < customRefreshAttempts) {
                co_await delay(1s);
                if (gone(self))
                    co_return;
            }
        }
    }

    if (!found && unreadable.isEmpty()) {
        const std::optional<FileAnswer> answer = co_await recogniseFile(file, repetition, [self] { return gone(self); }, &importFlow());
        if (gone(self) || !answer)
            co_return;
        unreadable = answer->unreadable;
        if (answer->recognised) {
            const RecognisedFile &recognised = *answer->recognised;
            track->info = std::make_shared<Json>(recognised.info);
            instrument = recognised.instrument;
            track->instrumentType = instrument;
            const Json custom = this->customType(Json{{"instrument_type", Json::array({toStd(instrument)})},
                                                      {"instrument_group", toStd(recognised.category)},
                                                      {"instrument", Json::array({toStd(instrument)})},
                                                      {"name", toStd(recognised.name)},
                                                      {"is_multi", false}});
            console(QStringLiteral("instrumentType from _getCustomType ") + jsonText(custom));
            className = fromStd(custom["type"].get<std::string>());
            name = className == QLatin1String("others") ? file->name : fromStd(custom["name"].get<std::string>()).trimmed();
        }
    }

    if (!unreadable.isEmpty()) {
        // Answered once and counted as done: the file leaves the list, named with why.
        instruments().removeInstrument(file->path);
        fileNotifier().removeUnreadable(file, unreadable);
        // That was the list's last file and the list closed with it: the names stay with the file list.
        if (gone(self))
            co_return;
        // When this file was the last one answered, the batch ends here.
        if (importFlow().processing && allProcessed(*instruments().tracks))
            co_await endOfBatch();
        co_return;
    }

    console(QStringLiteral("instrument ") + instrument);
    console(QStringLiteral("group_name ") + className);
    console(QStringLiteral("instrument_name ") + name);
    console(QStringLiteral("instrument_type ") + instrument);

    InstrumentNotifier &notifier = instruments();
    if (notifier.trackRenameSettings == QLatin1String("2"))
        name = fileBaseName(track->oldName);

    Argb color = othersTrackColor;
    if (className.toLower() != QLatin1String("others")) {
        for (const auto &c : *instrumentClasses().instruments) {
            if (c->getName().toLower() == className.toLower())
                color = c->color;
        }
    }
    if (_ref.read(utilityStatesProvider).runningDaw != RunningDaws::Logic) {
        if (notifier.colorCodeSettings == QLatin1String("Default"))
            color = othersTrackColor;
        else if (notifier.colorCodeSettings == QLatin1String("None"))
            color = 0xFF000000;
    }

    // The list is drawn anew here, and the name takes the naming style of this moment.
    notifyListeners();
    name = casedByNamingStyle(cleanTrackName(name), notifier.renamingStyle);
    track->name = name;
    track->type = className.toLower();
    track->color = color;
    track->processed = true;
    track->nameController->setText(name);

    QStringList classNames;
    for (const auto &c : *instrumentClasses().instruments) {
        if (!c->types->empty())
            classNames.append(c->getName());
    }
    console(QStringLiteral("BEFORE SORTING [") + classNames.join(QStringLiteral(", ")) + QStringLiteral("]"));
    // One notification for the whole step; the list redraws once per turn of the event loop.
    const bool silent = isSilentTrack(*track);
    notifier.placeInstrumentByListOfStrings(track, classNames, [silent](Instrument &placed) {
        if (!silent)
            return;
        placed.type = QStringLiteral("others");
        // The name field too: the end of the batch names every track after its field.
        placed.name = cleanTrackName(placed.oldName);
        placed.nameController->setText(placed.name);
        placed.color = othersTrackColor;
    });

    if (importFlow().processing && allProcessed(*notifier.tracks))
        co_await endOfBatch();
}

QCoro::Task<> RecognitionRun::endOfBatch()
{
    QPointer<RecognitionRun> self(this);
    InstrumentNotifier &notifier = instruments();
    _batchOpen = false;
    importFlow().setProcessing(false);
    notifier.setCasingStyle();
    InstrumentTypeList allTypes;
    for (const auto &c : *instrumentClasses().instruments)
        allTypes.insert(allTypes.end(), c->types->begin(), c->types->end());
    notifier.sortInstrumentByInstrumentTypes(allTypes);

    // Silent files stay listed as empty files, but are neither converted nor reported.
    InstrumentList audible;
    for (const auto &track : *notifier.tracks) {
        if (!isSilentTrack(*track))
            audible.push_back(track);
    }

    notifyListeners();
    co_await toMono(audible);
    if (gone(self))
        co_return;
    console(QStringLiteral("*** All instruments have been processed ***"));

    QString serial;
    try {
        serial = co_await getMacSerial();
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << "Error:" << error.what();
        co_return;
    }
    if (gone(self))
        co_return;

    Json rows = Json::array();
    for (const auto &track : audible)
        rows.push_back(track->toSupa());
    const RouteOutputNotifier &route = _ref.read(routeOutputProvider);
    Json properties = Json::object();
    properties["serial"] = toStd(serial);
    properties["tracks"] = std::move(rows);
    properties["stereo2mono"] = notifier.isStereoMonoActive;
    properties["strip_silence"] = notifier.isStripSilenceActive;
    properties["routing"] = route.routing;
    properties["move_tracks"] = route.moveTracks;
    properties["daw"] = toStd(runningDawsKey(_ref.read(utilityStatesProvider).runningDaw));
    platform().analytics().capture(QStringLiteral("import_drag"), std::move(properties));
    console(QStringLiteral("Event import_drag sent"));

    detach(sendInstrumentsToSupa(audible));
    notifyListeners();
}

} // namespace cadro
