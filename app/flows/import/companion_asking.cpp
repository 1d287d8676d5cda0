// Asking the companion until it answers, and telling the list while it does not.

#include "flows/import/companion_asking.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/services/local_server_repository.h"
#include "flows/import/recognition_answer.h"
#include "platform/http_client.h"
#include "state/import_state_flow_notifier.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>

namespace cadro {

namespace {

// Nothing came back: nobody at the port, or the companion took the request and went silent.
bool noAnswer(const std::exception &error)
{
    // A receive timeout counts as silence, just like a request the companion never took up; any
    // other failure still shows that something answered.
    const auto *http = dynamic_cast<const HttpError *>(&error);
    return companionDidNotAnswer(error) || (http && http->kind() == HttpError::Kind::ReceiveTimeout);
}

std::chrono::milliseconds waitBeforeTry(int tried)
{
    const qint64 longest = std::chrono::milliseconds(CompanionAsking::longestWait).count();
    // Attempts 1 to 4 wait 1, 2, 4 and 8 s. From attempt 5 the doubled value (16 s) is capped at
    // longestWait, giving 10 s. The shift is capped at 4, so it cannot grow without bound.
    return std::chrono::milliseconds(std::min<qint64>(qint64(1000) << std::min(tried - 1, 4), longest));
}

} // namespace

CompanionAsking::CompanionAsking(ImportStateFlowNotifier &flow, QObject *parent)
    : QObject(parent)
    , _flow(&flow)
    , _requests(new QObject(this))
    , _quiet(new QTimer(this))
{
    _quiet->setSingleShot(true);
    // The timer fires only when patience passes with requests still out and no answer. _waiting is
    // kept, so a later answer turns the state back to answering.
    connect(_quiet, &QTimer::timeout, this, [this] {
        if (_waiting > 0) {
            qCWarning(lcApp).noquote() << QStringLiteral("The companion server has not answered for %1 s; asking on")
                                              .arg(patience.count());
            say(false);
        }
    });
}

void CompanionAsking::sent()
{
    // Only the first outstanding request starts the timer; further requests sent while waiting do
    // not push the deadline back.
    if (_waiting++ == 0)
        _quiet->start(scaled(patience));
}

void CompanionAsking::heard(bool answered)
{
    // The count is clamped at zero so it never goes negative.
    _waiting = std::max(0, _waiting - 1);
    // An answer while other requests are still out restarts the patience window; the last answer
    // stops the timer.
    if (answered && _waiting > 0)
        _quiet->start(scaled(patience));
    else if (_waiting == 0)
        _quiet->stop();
    say(answered);
}

void CompanionAsking::say(bool answering)
{
    // Every answer comes here: the list redraws only when what it says changes.
    if (_flow && _flow->companionAnswering != answering)
        _flow->setCompanionAnswering(answering);
}

void CompanionAsking::stop()
{
    // Bumping the round makes every ask that began before it see over() and return a stopped
    // Reply.
    ++_round;
    _waiting = 0;
    _quiet->stop();
    // Their requests end at the next turn of the loop; their asks see the round is over.
    delete _requests;
    _requests = new QObject(this);
    say(true);
}

QCoro::Task<CompanionAsking::Reply> CompanionAsking::ask(Request request, QString what, int tries)
{
    QPointer<CompanionAsking> self(this);
    const quint64 round = _round;
    const auto over = [&self, round] { return !self || self->_round != round; };
    for (int tried = 1;; ++tried) {
        std::optional<Json> answer;
        std::exception_ptr failure;
        sent();
        try {
            answer = co_await request(_requests);
        } catch (...) {
            failure = std::current_exception();
        }
        // The check comes right after the request, so a request ended by stop() yields stopped and
        // is not counted as a failure.
        if (over())
            co_return Reply{};
        if (answer) {
            heard(true);
            co_return Reply{Reply::Kind::answered, std::move(*answer), {}};
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << what << "failed:" << error.what();
            // Only silence passes false, which can mark the companion as not answering; any other
            // failure still shows it is there.
            heard(!noAnswer(error));
            // A refusal ends the asking without another try.
            if (const std::optional<QString> why = refusedBecause(error))
                co_return Reply{Reply::Kind::refused, {}, *why};
        } catch (...) {
            qCWarning(lcApp).noquote() << what << "failed";
            // A failure that is not a std::exception counts as an answer and is tried again.
            heard(true);
        }
        // A `tries` of zero or less never gives up.
        if (tries > 0 && tried >= tries)
            co_return Reply{Reply::Kind::gaveUp, {}, {}};
        co_await delay(waitBeforeTry(tried));
        // Checked again after the wait, since stop() may have come during it.
        if (over())
            co_return Reply{};
    }
}

} // namespace cadro
