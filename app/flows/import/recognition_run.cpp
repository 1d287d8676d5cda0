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
#include "platform/platform.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <exception>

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

// One refresh request for a custom type; an answer that cannot be read fails it, so it is asked again.
QCoro::Task<Json> askRefresh(QString encodedPath, QString typeName, QPointer<QObject> endWith)
{
    const Json answer = co_await refreshInstrument(encodedPath, typeName, scaled(recognitionWaitLimit), endWith);
    if (!readBool(answer, "corrupted"))
        readObject(answer, "info");
    co_return answer;
}

// One recognition request; an answer that cannot be read fails it, so it is asked again.
QCoro::Task<Json> askRecognition(FileRef file, QString repetition, QPointer<QObject> endWith)
{
    const Json answer = co_await getInstrument(file->path, repetition, scaled(recognitionWaitLimit), endWith);
    console(QStringLiteral("RESPONSE ") + jsonText(answer));
    readRecognition(answer, file);
    co_return answer;
}

bool allProcessed(const InstrumentList &tracks)
{
    return std::all_of(tracks.begin(), tracks.end(), [](const InstrumentRef &t) { return t->processed; });
}

} // namespace

RecognitionRun::RecognitionRun(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
    , _asking(new CompanionAsking(container.read(importStateFlowProvider), this))
{
    // "Clear": the files of the batch are gone, whichever list runs it.
    connect(&fileNotifier(), &FileNotifier::emptied, this, [this] {
        if (!_closed)
            endBatchHere();
    });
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
    endBatchHere();
}

void RecognitionRun::endBatchHere()
{
    ++_batch;
    _asking->stop();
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
    if (_closed)
        return;
    QSet<QString> known;
    for (const auto &track : *instruments().tracks) {
        if (track->file)
            known.insert(track->file->path);
    }
    FileList fresh;
    InstrumentList pending;
    for (const auto &file : *fileNotifier().files) {
        if (!known.contains(file->path)) {
            known.insert(file->path);
            fresh.push_back(file);
            // The name is shown and goes to the DAW: nothing in it may act as a key or reorder it.
            // The file keeps its own name.
            pending.push_back(std::make_shared<Instrument>(file->name, cleanTrackName(file->name), pendingTrackColor,
                                                           Json::object(), QStringLiteral("pending"), file));
        }
    }
    if (fresh.empty())
        return;

    // Claimed before anyone hears of them: every open list starts a recognition when the tracks
    // change, and one started at the first file's notification would take the rest again.
    const bool newBatch = !_batchOpen;
    _batchOpen = true;
    instruments().addInstruments(pending);
    // A new batch: the unreadable files named are those of this one.
    if (newBatch)
        fileNotifier().forgetUnreadable();
    importFlow().setProcessing(true);
    const QString repetition = haveNamingRepetition(fresh);
    console(QStringLiteral("repetition ") + repetition);
    for (const auto &track : pending)
        detach(recognise(track, repetition));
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

QCoro::Task<> RecognitionRun::recognise(InstrumentRef track, QString repetition)
{
    QPointer<RecognitionRun> self(this);
    const quint64 batch = _batch;
    const FileRef file = track->file;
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
        // The companion client takes the file name already encoded, the type's name raw.
        const CompanionAsking::Reply reply = co_await _asking->ask(
            [path = encodedUriComponent(file->path), type = customType->name](QPointer<QObject> endWith) {
                return askRefresh(path, type, endWith);
            },
            QStringLiteral("Custom instrument refresh of ") + file->path, customRefreshAttempts);
        if (gone(self, batch))
            co_return;
        if (reply.kind == CompanionAsking::Reply::Kind::refused) {
            unreadable = reply.why;
        } else if (reply.kind == CompanionAsking::Reply::Kind::answered) {
            if (readBool(reply.answer, "corrupted")) {
                unreadable = QString::fromLatin1(notAnAudioFile);
            } else {
                track->info = std::make_shared<Json>(readObject(reply.answer, "info"));
                name = readString(reply.answer, "name");
                instrument = customType->name;
                className = customClass->getName();
                found = true;
            }
        }
    }

    if (!found && unreadable.isEmpty()) {
        const CompanionAsking::Reply reply = co_await _asking->ask(
            [file, repetition](QPointer<QObject> endWith) { return askRecognition(file, repetition, endWith); },
            QStringLiteral("Recognition of ") + file->path);
        if (gone(self, batch) || reply.kind == CompanionAsking::Reply::Kind::stopped)
            co_return;
        const RecognisedFile recognised = reply.kind == CompanionAsking::Reply::Kind::answered
                                              ? readRecognition(reply.answer, file)
                                              : RecognisedFile{};
        if (reply.kind == CompanionAsking::Reply::Kind::refused) {
            unreadable = reply.why;
        } else if (recognised.corrupted) {
            unreadable = QString::fromLatin1(notAnAudioFile);
        } else {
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
            // A file of no class is named after itself, without its audio extension: no track is
            // called "….wav".
            name = className == QLatin1String("others") ? fileBaseName(file->name)
                                                         : fromStd(custom["name"].get<std::string>()).trimmed();
        }
    }

    if (!unreadable.isEmpty()) {
        // Answered once and counted as done: the file leaves the list, named with why.
        instruments().removeInstrument(file->path);
        fileNotifier().removeUnreadable(file, unreadable);
        // That was the list's last file and the list closed with it: the names stay with the file list.
        if (gone(self, batch))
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
    if (notifier.trackRenameSettings == TrackRenaming::keepFilename)
        name = fileBaseName(track->oldName);

    Argb color = othersTrackColor;
    if (className.toLower() != QLatin1String("others")) {
        for (const auto &c : *instrumentClasses().instruments) {
            if (c->getName().toLower() == className.toLower())
                color = c->color;
        }
    }
    if (_ref.read(utilityStatesProvider).runningDaw != RunningDaws::Logic) {
        if (notifier.colorCodeSettings == ProToolsColorStyle::defaultColors)
            color = othersTrackColor;
        else if (notifier.colorCodeSettings == ProToolsColorStyle::none)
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
        placed.name = cleanTrackName(fileBaseName(placed.oldName));
        placed.nameController->setText(placed.name);
        placed.color = othersTrackColor;
    });

    if (importFlow().processing && allProcessed(*notifier.tracks))
        co_await endOfBatch();
}

QCoro::Task<> RecognitionRun::endOfBatch()
{
    QPointer<RecognitionRun> self(this);
    const quint64 batch = _batch;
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
    if (gone(self, batch))
        co_return;
    console(QStringLiteral("*** All instruments have been processed ***"));

    QString serial;
    try {
        serial = co_await getMacSerial();
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << "Error:" << error.what();
        co_return;
    }
    if (gone(self, batch))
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
