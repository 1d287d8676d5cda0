#include "flows/sessions/batch_walks.h"

#include "state/providers.h"

#include <QMetaObject>

namespace cadro {

WalkUnderWay::WalkUnderWay(AppContainer &container, WalkKind kind)
    : _walks(&container.read(batchWalksProvider))
    , _kind(kind)
{
    _walks->running += 1;
    _walks->bounces += kind == WalkKind::bounce ? 1 : 0;
    _walks->notifyListeners();
}

WalkUnderWay::~WalkUnderWay()
{
    if (!_walks)
        return;
    _walks->running -= 1;
    _walks->bounces -= _kind == WalkKind::bounce ? 1 : 0;
    _walks->notifyListeners();
}

ActingWhileWalking::ActingWhileWalking(ChangeNotifier *state, bool &acting)
    : _state(state)
    , _acting(&acting)
{
    acting = true;
}

ActingWhileWalking::~ActingWhileWalking()
{
    if (!_state)
        return;
    *_acting = false;
    QMetaObject::invokeMethod(_state, [state = _state] {
        if (state)
            state->notifyListeners();
    }, Qt::QueuedConnection);
}

bool walkHeld(AppContainer &container)
{
    return container.read(batchWalksProvider).running > 0 || container.read(utilityStatesProvider).isBusy;
}

QString walkHeldNotice()
{
    return QStringLiteral("An import or a print run is still going. Try again once it has ended.");
}

QString walkLeavingNotice()
{
    return QStringLiteral("Going back once the step under way has ended");
}

} // namespace cadro
