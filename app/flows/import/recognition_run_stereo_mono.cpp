// The stereo-to-mono step at the end of a batch: the converter's mono copy takes the place of a
// stereo file whose content is mono or hard-panned, where the user's row for that case converts.

#include "flows/import/recognition_run.h"

#include "core/app_container.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "flows/import/file_notifier.h"
#include "flows/import/track_audio_info.h"
#include "platform/app_paths.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

#include <exception>
#include <stdexcept>
#include <vector>

namespace cadro {

namespace {

// The stereo-to-mono row that decides about a classification of the converter.
QString stereoMonoRowTitle(const QString &classification)
{
    if (classification == QLatin1String("Fake Stereo"))
        return QStringLiteral("Stereo file, mono content");
    if (classification == QLatin1String("Hard Panned Left"))
        return QStringLiteral("Stereo file, hard-panned L");
    if (classification == QLatin1String("Hard Panned Right"))
        return QStringLiteral("Stereo file, hard-panned R");
    return {};
}

bool rowConverts(const Json &rows, const QString &classification)
{
    const QString title = stereoMonoRowTitle(classification);
    if (title.isEmpty() || !rows.is_array())
        return false;
    for (const auto &row : rows) {
        if (row.is_object() && row.value("title", Json()) == Json(toStd(title)))
            return row.value("value", Json()) != Json("1");
    }
    return false;
}

// The path of a "file://" address; throws when it cannot be decoded or names no file.
QString monoPathOf(QString address)
{
    address.remove(QStringLiteral("file://"));
    address = address.trimmed();
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (address.isEmpty() || badEscape.match(address).hasMatch())
        throw std::runtime_error(("cannot decode the mono address \"" + address + "\"").toStdString());
    // "+" is no space here: only percent escapes are decoded.
    const QByteArray bytes = QByteArray::fromPercentEncoding(address.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8(bytes);
    if (utf8.hasError())
        throw std::runtime_error(("the mono address \"" + address + "\" is no UTF-8 path").toStdString());
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(("no mono copy at " + path).toStdString());
    return path;
}

} // namespace

InFlightLimit &stereoToMonoLimit()
{
    // Each run reads one whole file and writes another: one per core keeps the machine busy,
    // more would only wait for each other.
    static InFlightLimit limit(QThread::idealThreadCount());
    return limit;
}

QCoro::Task<> RecognitionRun::toMono(InstrumentList handed)
{
    QPointer<RecognitionRun> self(this);
    const quint64 batch = _batch;
    const QString summary = instruments().getStereoMonoSettings();
    if (!instruments().isStereoMonoActive || summary == QLatin1String("none")) {
        importFlow().setIsStereoToMonoInImport(false);
        notifyListeners();
        co_return;
    }
    _monoOpen = true;
    importFlow().setIsStereoToMonoInImport(true);
    notifyListeners();

    // All runs start here and queue for their turn; each applies its own result when it comes.
    std::vector<QCoro::Task<>> runs;
    int monoFiles = 0;
    for (const InstrumentRef &track : handed) {
        if ((track->f2m && !track->f2m->empty()) || !track->file)
            continue;
        // The converter only says "Mono" of a one-channel file and leaves it as it is.
        if (track->info && isMono(*track->info)) {
            ++monoFiles;
            continue;
        }
        runs.push_back(convertToMono(track));
    }
    if (monoFiles > 0)
        console(QStringLiteral("Stereo to mono: %1 mono files left as they are").arg(monoFiles));
    for (QCoro::Task<> &run : runs)
        co_await run;
    if (gone(self, batch))
        co_return;

    _monoOpen = false;
    importFlow().setIsStereoToMonoInImport(false);
    notifyListeners();
}

QCoro::Task<> RecognitionRun::convertToMono(InstrumentRef track)
{
    QPointer<RecognitionRun> self(this);
    const quint64 batch = _batch;
    const auto turn = co_await stereoToMonoLimit().acquire();
    // Another step may have converted it meanwhile.
    if (gone(self, batch) || (track->f2m && !track->f2m->empty()) || !track->file)
        co_return;
    try {
        const QString path = track->file->path;
        console(QStringLiteral("Running stereo to mono for ") + track->name);
        console(QStringLiteral("Running process with url: \"\"") + path + QStringLiteral("\"\""));
        // Several run at once beside the window, which must keep answering.
        ProcessRequest request = commandRequest(AppPaths::stereoToMono(), {path});
        request.background = true;
        const ProcessResult result = co_await platform().processRunner().run(std::move(request));
        if (gone(self, batch))
            co_return;
        console(QStringLiteral("Process result: ") + result.standardOutput.trimmed());
        if (!result.standardError.isEmpty())
            console(QStringLiteral("Process error: ") + result.standardError);

        const QStringList pieces = result.standardOutput.split(QLatin1Char('\n'));
        if (pieces.size() < 2)
            throw std::runtime_error("the converter wrote fewer than two lines");
        if (!pieces[1].contains(QStringLiteral("file://")))
            co_return;
        const QString classification = pieces[0];
        if (!rowConverts(instruments().stereoMono, classification)) {
            console(QStringLiteral("No conversion set for ") + classification + QStringLiteral(": ") + track->name
                    + QStringLiteral(" keeps its file"));
            co_return;
        }
        // Everything is checked before the track or the file list changes.
        const QString monoPath = monoPathOf(pieces[1]);

        if (track->f2m)
            *track->f2m = Json{{"type", toStd(classification)}};
        else
            track->f2m = std::make_shared<Json>(Json{{"type", toStd(classification)}});
        console(QStringLiteral("F2M: ") + classification);
        track->hasF2m = true;
        fileNotifier().removeFile(track->file);
        // The track keeps showing the name of the file it had.
        track->file = std::make_shared<const ExtendedFile>(path.section(QLatin1Char('/'), -1), monoPath);
        fileNotifier().addFiles({track->file});
        notifyListeners();
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error in process: ") + QString::fromUtf8(error.what());
    }
}

} // namespace cadro
