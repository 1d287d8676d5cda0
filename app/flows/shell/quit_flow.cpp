/*
 * Decides whether a quit may go ahead while batch walks run, and puts back the solo and mute a
 * bounce changed. mayQuit asks once through the presenter and stores the answer in the shared
 * QuitAnswer, which question() reads so later quits pass without asking. putBackBeforeQuit freezes
 * the SoloRecord and waits a bounded time for the put-back, while putBackLeftByEarlierRun handles
 * what a killed run left and builds the notice from the outcome.
 */
#include "flows/shell/quit_flow.h"

#include "core/async.h"
#include "core/daw.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "flows/sessions/batch_walks.h"

#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <memory>

namespace cadro {

namespace {

/** Runs `work` to its end or for `bound`, whichever comes first; whether it ended. */
QCoro::Task<bool> finishesWithin(QCoro::Task<> work, std::chrono::milliseconds bound)
{
    // Shared with the detached task, so the timer and the flag outlive this coroutine should it
    // return first.
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    auto ended = std::make_shared<bool>(false);
    // Left running past the bound, the work still ends the wait early should it end after all;
    // the quit then cuts it short.
    detach([](QCoro::Task<> inner, std::shared_ptr<QTimer> wake, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << "Error: " + QString::fromUtf8(error.what());
        }
        *done = true;
        // Restarting at 0 cuts a running bound short: with a 5000 ms bound and work ending at 200
        // ms, the wait ends near 200 ms and returns true.
        wake->start(0);
    }(std::move(work), timer, ended));
    // The work may already have ended while it was being started; then no timer is started and
    // true comes back at once.
    if (!*ended) {
        timer->start(bound);
        co_await timer.get();
    }
    co_return *ended;
}

// The QPointer is checked on every pass because the record may be destroyed while this waits for
// pending switches to land.
QCoro::Task<> putBackAll(QPointer<SoloRecord> record)
{
    // A switch on its way to the DAW would land after the put-back.
    while (record && record->switching() > 0)
        co_await qCoro(record.get(), &ChangeNotifier::changed);
    if (!record || record->changes().empty())
        co_return;
    co_await putBackChanges(*record, record->changes());
}

QString whereText(const SoloChange &change)
{
    const QString daw = dawName(change.daw);
    if (change.session.isEmpty())
        return QStringLiteral("in the session that was open in %1").arg(daw);
    return QStringLiteral("in the %1 %2 \"%3\"")
        .arg(daw, dawDocumentWord(change.daw), change.session);
}

QString leftText(const SoloChange &change)
{
    QStringList wereOff;
    QStringList wereOn;
    // Tracks that were off are listed as possibly still on, and the reverse: a solo change with A
    // off and B on reads "A may still be soloed, and B may still be unsoloed".
    for (const SwitchedTrack &track : change.tracks)
        (track.was ? wereOn : wereOff).append(track.name);
    const QString on = change.solo ? QStringLiteral("soloed") : QStringLiteral("muted");
    QStringList parts;
    if (!wereOff.isEmpty())
        parts << listedInWords(wereOff) + QStringLiteral(" may still be ") + on;
    if (!wereOn.isEmpty())
        parts << listedInWords(wereOn) + QStringLiteral(" may still be un") + on;
    const QString place = dawDocumentWord(change.daw);
    return QStringLiteral("%1 %2: the %3 was not open, or %4 did not answer. Check them in %4.")
        .arg(parts.join(QStringLiteral(", and ")), whereText(change), place, dawName(change.daw));
}

} // namespace

const QString QuitFlow::questionTitle = QStringLiteral("Quit Cadro?");

std::optional<QString> QuitFlow::question(AppContainer &container)
{
    const BatchWalks &walks = container.read(batchWalksProvider);
    // No question without running walks or once the user has agreed; a running bounce takes
    // precedence over an import for the message.
    if (walks.running == 0 || container.read(quitAnswerProvider).agreed)
        return std::nullopt;
    if (walks.bounces > 0)
        return QStringLiteral("A bounce is running. Quit anyway? It stops where it is, and Cadro puts back the solo and "
                              "mute of the tracks it changed for it.");
    return QStringLiteral("An import is running. Quit anyway? It stops where it is, and the session keeps only the tracks "
                          "imported so far.");
}

QCoro::Task<bool> QuitFlow::mayQuit(AppContainer &container, QuitPresenter presenter)
{
    const std::optional<QString> message = question(container);
    if (!message)
        co_return true;
    QuitAnswer &answer = container.read(quitAnswerProvider);
    // A second quit while the question is open is refused instead of asking twice.
    if (answer.asking)
        co_return false;
    answer.asking = true;
    answer.notifyListeners();
    bool agreed = false;
    try {
        agreed = co_await presenter.ask(questionTitle, *message);
    } catch (...) {
        answer.asking = false;
        answer.notifyListeners();
        throw;
    }
    answer.asking = false;
    answer.agreed = agreed;
    answer.notifyListeners();
    co_return agreed;
}

QCoro::Task<> QuitFlow::putBackBeforeQuit(AppContainer &container, std::chrono::milliseconds bound)
{
    SoloRecord &record = container.read(soloRecordProvider);
    // Frozen before the check, so no switch can start between it and the put-back.
    record.freeze();
    if (record.changes().empty() && record.switching() == 0)
        co_return;
    if (!co_await finishesWithin(putBackAll(&record), bound))
        qCWarning(lcApp).noquote() << "The solo and mute were not all put back before the quit; the next start tries again.";
}

QCoro::Task<> QuitFlow::putBackLeftByEarlierRun(AppContainer &container, QuitPresenter presenter)
{
    QPointer<SoloRecord> record(&container.read(soloRecordProvider));
    // Copied, so the put-back and the notice work on the list as it stood before.
    const std::vector<SoloChange> left = record->changes();
    if (left.empty())
        co_return;
    const PutBackOutcome outcome = co_await putBackChanges(*record, left);
    // Told once: the user may have set the tracks by hand meanwhile.
    for (const SoloChange &change : outcome.left) {
        // Each change still switched is dropped, so the next start neither puts it back nor tells
        // of it again.
        if (record)
            record->drop(change.id);
    }
    const auto [title, message] = putBackNotice(outcome);
    presenter.tell(title, message);
}

std::pair<QString, QString> QuitFlow::putBackNotice(const PutBackOutcome &outcome)
{
    QStringList sentences{QStringLiteral("Cadro was closed in the middle of a bounce.")};
    for (const SoloChange &change : outcome.putBack) {
        sentences << QStringLiteral("It put back the %1 of %2 %3.")
                         .arg(change.solo ? QStringLiteral("solo") : QStringLiteral("mute"), listedInWords(change.names()),
                              whereText(change));
    }
    for (const SoloChange &change : outcome.left)
        sentences << leftText(change);
    // The title turns to a warning as soon as one change is left.
    const QString title = outcome.left.empty() ? QStringLiteral("Solo and mute put back") : QStringLiteral("Check solo and mute");
    return {title, sentences.join(QLatin1Char(' '))};
}

} // namespace cadro
