#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"
#include "daw/solo_put_back.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace cadro {

/** What the quit shows: a question and a notice, each a title and a message. */
struct QuitPresenter
{
    /** Asks; true when the user chose to quit. */
    std::function<QCoro::Task<bool>(QString title, QString message)> ask;
    /** Tells, without waiting for the user. */
    std::function<void(QString title, QString message)> tell;
};

/** Whether the user agreed to quit while work ran, and whether the question is open now. */
class QuitAnswer : public ChangeNotifier
{
    Q_OBJECT
public:
    bool agreed = false;
    bool asking = false;
};

inline const Provider<QuitAnswer> quitAnswerProvider{"quitAnswerProvider", buildDefault<QuitAnswer>};

/**
 * Leaving Cadro while it drives a DAW: a quit asks first while an import or a bounce runs, and
 * what a bounce soloed or muted is put back before Cadro goes, or at the next start when it was
 * killed.
 */
class QuitFlow
{
public:
    static const QString questionTitle;

    /** The question a quit must ask now: an import or a bounce runs and the user has not agreed yet. */
    static std::optional<QString> question(AppContainer &container);
    /**
     * Asks when question() has one; true when the quit may go on, which holds for the rest of the
     * run. While the question is open, another quit gets false at once.
     */
    static QCoro::Task<bool> mayQuit(AppContainer &container, QuitPresenter presenter);
    /**
     * Lets no new solo or mute be switched and puts back what the record holds, waiting at most
     * `bound` (a stalled DAW must not hold the quit); what is not back by then stays in the record
     * for the next start.
     */
    static QCoro::Task<> putBackBeforeQuit(AppContainer &container, std::chrono::milliseconds bound);
    /**
     * Puts back what an earlier run left switched and tells the user what it put back and what may
     * still be switched; the record lets go of all of it either way (the user has been told).
     */
    static QCoro::Task<> putBackLeftByEarlierRun(AppContainer &container, QuitPresenter presenter);
    /** The notice of putBackLeftByEarlierRun: its title and message. */
    static std::pair<QString, QString> putBackNotice(const PutBackOutcome &outcome);
};

} // namespace cadro
