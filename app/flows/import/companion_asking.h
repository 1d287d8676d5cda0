#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;

namespace cadro {

class ImportStateFlowNotifier;

/**
 * The recognition's questions to the companion server, each asked until the companion answers
 * it, and whether the companion answers at all, as the track list says it (the import flow's
 * companionAnswering): down once a request finds nobody at the port or waited its longest, or
 * once requests have waited `patience` without any answer; up again at the next answer of any
 * kind. Only a refusal of the file (4xx) is the companion's last word.
 */
class CompanionAsking : public QObject
{
    Q_OBJECT
public:
    /** Requests waiting this long with no answer at all: the companion counts as not answering. */
    static constexpr std::chrono::seconds patience{30};
    /** The longest wait between two tries. */
    static constexpr std::chrono::seconds longestWait{10};

    explicit CompanionAsking(ImportStateFlowNotifier &flow, QObject *parent = nullptr);

    /** One request; once `endWith` is gone, the request ends. */
    using Request = std::function<QCoro::Task<Json>(QPointer<QObject> endWith)>;

    struct Reply
    {
        enum class Kind {
            /** `answer` holds what the companion said. */
            answered,
            /** The companion refused the file: `why` says it as the list names it. */
            refused,
            /** The tries ran out. */
            gaveUp,
            /** stop() came first: nothing is to be written. */
            stopped,
        };
        Kind kind = Kind::stopped;
        Json answer;
        QString why;
    };

    /**
     * Sends `request` until the companion answers it: after any other failure (no answer, a
     * fault on its side, an answer `request` cannot read) it is sent again after 1, 2, 4, 8,
     * then every 10 s, without end unless `tries` (above zero) bounds it. `what` names the
     * request in the log, where every failure goes with its reason.
     */
    QCoro::Task<Reply> ask(Request request, QString what, int tries = 0);
    /** Every ask under way ends as stopped, its request in flight with it. */
    void stop();

private:
    void sent();
    void heard(bool answered);
    void say(bool answering);

    QPointer<ImportStateFlowNotifier> _flow;
    /** Counts the stops: an ask begun before the last one is over. */
    quint64 _round = 0;
    /** Requests sent and not answered yet. */
    int _waiting = 0;
    /** The requests of this round end with it. */
    QObject *_requests;
    QTimer *_quiet;
};

} // namespace cadro
