#include "core/work_in_flight.h"

#include "core/logging.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace cadro {

namespace {

bool g_quitting = false;
std::vector<InFlight *> g_inFlight;
// The quit's wait for the work in flight, while it lasts; the object carries its timer and posts.
QObject *g_drain = nullptr;
std::function<void(std::size_t)> g_drained;

void endDrain()
{
    if (!g_drain)
        return;
    g_drain->deleteLater();
    g_drain = nullptr;
    if (!g_inFlight.empty())
        qCWarning(lcApp) << g_inFlight.size() << "pieces of work did not end before the quit";
    std::exchange(g_drained, nullptr)(g_inFlight.size());
}

} // namespace

Quitting::Quitting()
    : std::runtime_error("Cadro is quitting")
{
}

bool quitting()
{
    return g_quitting;
}

void refuseWhenQuitting()
{
    if (g_quitting)
        throw Quitting();
}

InFlight::InFlight(std::function<void()> cancel)
    : _cancel(std::move(cancel))
{
    g_inFlight.push_back(this);
}

InFlight::~InFlight()
{
    std::erase(g_inFlight, this);
    if (g_inFlight.empty() && g_drain)
        QMetaObject::invokeMethod(g_drain, &endDrain, Qt::QueuedConnection);
}

void endWorkInFlight(std::chrono::milliseconds limit, std::function<void(std::size_t left)> ended)
{
    g_quitting = true;
    g_drain = new QObject;
    g_drained = std::move(ended);
    if (g_inFlight.empty()) {
        QMetaObject::invokeMethod(g_drain, &endDrain, Qt::QueuedConnection);
        return;
    }
    qCDebug(lcApp) << "Quitting with" << g_inFlight.size() << "pieces of work in flight";
    QTimer::singleShot(limit, g_drain, &endDrain);
    // Nothing is resumed inline, so the list stays as it is while each piece is told.
    for (InFlight *work : std::vector<InFlight *>(g_inFlight)) {
        work->_cancelled = true;
        if (work->_cancel)
            work->_cancel();
    }
}

void resetQuittingForTests()
{
    g_quitting = false;
}

} // namespace cadro
