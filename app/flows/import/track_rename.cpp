// Renaming in the track list.

#include "flows/import/track_rename.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/import/naming_repetition.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>

using namespace std::chrono_literals;

namespace cadro {

TrackRename::TrackRename(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

// Takes every other track out of rename mode first. The focus request is deferred by a scaled 100
// ms, bound to this object and to a weak track, so it is dropped if either one has gone away.
void TrackRename::start(const InstrumentRef &track)
{
    for (const auto &other : *_ref.read(instrumentNotifierProvider).tracks)
        other->selected = false;
    track->selected = true;
    std::weak_ptr<Instrument> weak = track;
    QTimer::singleShot(scaled(100ms), this, [weak] {
        if (const auto t = weak.lock())
            t->focusNode->requestFocus();
    });
    notifyListeners();
}

// Other tracks are left in rename mode, and focus is requested at once.
void TrackRename::startFromMenu(const InstrumentRef &track)
{
    track->selected = true;
    track->focusNode->requestFocus();
    notifyListeners();
}

void TrackRename::edit(const InstrumentRef &track, const QString &text)
{
    // Pushes one undo entry per keystroke, holding the name before the edit, so undo steps back
    // one edit at a time.
    _ref.read(instrumentNotifierProvider).history.push_back(InstrumentNotifier::renameHistoryEntry(*track, track->name, text));
    track->name = text;
    // The field's text is set only when it differs, which leaves alone a field that already shows
    // this text.
    if (track->nameController->text != text)
        track->nameController->setText(text);
    notifyListeners();
}

// Marked tracks are numbered in list order: submitting "Kick" with three marked gives "Kick 1",
// "Kick 2" and "Kick 3". If the submitted track is itself marked, it ends up with its numbered
// name.
QCoro::Task<> TrackRename::submit(InstrumentRef track, QString text)
{
    QPointer<TrackRename> self(this);
    InstrumentNotifier &notifier = _ref.read(instrumentNotifierProvider);
    notifier.checkDuplicates(true);
    notifier.history.push_back(InstrumentNotifier::renameHistoryEntry(*track, track->name, text));
    track->name = text;
    track->selected = false;
    // The loop walks a copy of the list, so it does not iterate the shared list while tracks are
    // renamed.
    const InstrumentList list = *notifier.tracks;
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
        notifyListeners();
    }
    // Only the submitted track's rename is reported, with its final name; the numbered marked
    // tracks are not reported.
    co_await insertNaming(track->oldName, track->name);
    if (self)
        notifyListeners();
}

// The tapped track is marked so it is renamed with the others. This path pushes no undo entries.
QCoro::Task<> TrackRename::keepFileNames(InstrumentRef track)
{
    QPointer<TrackRename> self(this);
    track->isSelected = true;
    const InstrumentList list = *_ref.read(instrumentNotifierProvider).tracks;
    for (const auto &marked : list) {
        if (!marked->isSelected)
            continue;
        // The new name comes from the track's oldName, cleaned and reduced to its base name.
        const QString name = fileBaseName(cleanTrackName(marked->oldName));
        marked->name = name;
        marked->nameController->setText(name);
        // Each report is awaited in turn. If this object is destroyed mid-way, the remaining
        // tracks keep their names and the marks stay set.
        co_await insertNaming(marked->oldName, marked->oldName);
        if (!self)
            co_return;
    }
    for (const auto &t : list)
        t->isSelected = false;
    notifyListeners();
}

QCoro::Task<> TrackRename::insertNaming(QString oldName, QString newName)
{
    BackendClient &backend = platform().backend();
    Json row = Json::object();
    const auto &session = backend.currentSession();
    // "who" is JSON null when there is no session or its email is empty.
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
