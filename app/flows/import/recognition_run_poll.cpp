// The audio-information poll: tracks that still lack their audio information ask for it again.

#include "flows/import/recognition_run.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/import/naming_repetition.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/services/local_server_repository.h"
#include "flows/import/track_audio_info.h"
#include "state/providers.h"

#include <QTimer>

#include <chrono>
#include <exception>

using namespace std::chrono_literals;

namespace cadro {

static bool hasNoInfo(const Instrument &track)
{
    return !track.info || track.info->is_null() || track.info->empty();
}

void RecognitionRun::startPolling()
{
    if (!_timer) {
        _timer = new QTimer(this);
        // One cycle at a time: a slow answer holds the next cycle back instead of piling requests
        // for the same files onto the companion.
        connect(_timer, &QTimer::timeout, this, [this] {
            if (!_polling)
                detach(pollCycle());
        });
    }
    _timer->start(scaled(5s));
}

QCoro::Task<> RecognitionRun::pollCycle()
{
    QPointer<RecognitionRun> self(this);
    _polling = true;
    try {
        co_await pollTracks();
    } catch (...) {
        if (self)
            _polling = false;
        throw;
    }
    if (self)
        _polling = false;
}

QCoro::Task<> RecognitionRun::pollTracks()
{
    QPointer<RecognitionRun> self(this);
    // The list of this moment: a sort swaps in a new one, a change of length ends the cycle.
    const std::shared_ptr<InstrumentList> list = instruments().tracks;
    const size_t length = list->size();
    const std::chrono::milliseconds limit = audioInfoWaitLimit();
    for (size_t i = 0; i < list->size(); ++i) {
        const InstrumentRef track = (*list)[i];
        if (!hasNoInfo(*track) || !track->file)
            continue;
        Json answer;
        try {
            answer = co_await getAudioInfoNew(track->file->path, limit);
        } catch (const std::exception &error) {
            // Dropped, also when it took too long: a later cycle asks again.
            qCWarning(lcApp).noquote() << "Audio information of" << track->file->path << "failed:" << error.what();
        }
        if (gone(self))
            co_return;
        if (answer.is_object()) {
            track->info = std::make_shared<Json>(answer);
            if (isSilentInfo(answer)) {
                // Named after its file, as any track of no class is: without the audio extension.
                track->name = cleanTrackName(fileBaseName(track->oldName));
                track->type = QStringLiteral("others");
                track->color = polledSilentTrackColor;
            }
            instruments().updateInstrument(track);
        }
        if (instruments().tracks->size() != length)
            co_return;
    }
}

} // namespace cadro
