#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"

#include <QPointer>
#include <QString>

namespace cadro {

/**
 * The batch walks under way: the batch import screen's over the import queue and the bounce
 * page's over the export queue. A walk counts until its last step has ended, also after its
 * screen has gone ("Back" leaves the step under way running to its end).
 */
class BatchWalks : public ChangeNotifier
{
    Q_OBJECT
public:
    int running = 0;
    /** Of those, the bounce page's. */
    int bounces = 0;
};

enum class WalkKind { import, bounce };

inline const Provider<BatchWalks> batchWalksProvider{"batchWalksProvider", buildDefault<BatchWalks>};

/** Counts one walk as under way while it lives. */
class WalkUnderWay
{
public:
    explicit WalkUnderWay(AppContainer &container, WalkKind kind = WalkKind::import);
    ~WalkUnderWay();
    WalkUnderWay(const WalkUnderWay &) = delete;
    WalkUnderWay &operator=(const WalkUnderWay &) = delete;

private:
    QPointer<BatchWalks> _walks;
    WalkKind _kind;
};

/**
 * A walk's screen state acts on the DAW while this lives: `acting` is raised now, and however the
 * walk ends (done, failed, its screen gone, a quit) it is lowered and the state told from the event
 * loop, never while the walk unwinds. `acting` is a member of `state`.
 */
class ActingWhileWalking
{
public:
    ActingWhileWalking(ChangeNotifier *state, bool &acting);
    ~ActingWhileWalking();
    ActingWhileWalking(const ActingWhileWalking &) = delete;
    ActingWhileWalking &operator=(const ActingWhileWalking &) = delete;

private:
    QPointer<ChangeNotifier> _state;
    bool *_acting;
};

/**
 * Whether a new walk must not start now: one is under way, or the busy flag is up (a bounce page
 * open, an import running). A second walk would drive the DAW beside the first.
 */
bool walkHeld(AppContainer &container);

/** What an entry that would start a walk says when it is refused. */
QString walkHeldNotice();

/**
 * What a walk's screen says after "Back" while the walk acts on the DAW: the screen stays until
 * the step under way has ended (the walk stops there) and then goes, so nothing acts unseen.
 */
QString walkLeavingNotice();

} // namespace cadro
