#include "core/work_in_flight.h"

#include "core/logging.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace cadro {

namespace {

bool g_quitting = false;
std::vector<InFlight *> g_inFlight;
QPointer<QEventLoop> g_drain;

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
    if (g_quitting && g_inFlight.empty() && g_drain)
        QMetaObject::invokeMethod(g_drain.data(), &QEventLoop::quit, Qt::QueuedConnection);
}

std::size_t endWorkInFlight(std::chrono::milliseconds limit)
{
    g_quitting = true;
    if (g_inFlight.empty())
        return 0;
    qCDebug(lcApp) << "Quitting with" << g_inFlight.size() << "pieces of work in flight";
    // Nothing is resumed inline, so the list stays as it is while each piece is told.
    for (InFlight *work : std::vector<InFlight *>(g_inFlight)) {
        work->_cancelled = true;
        if (work->_cancel)
            work->_cancel();
    }
    QEventLoop drain;
    g_drain = &drain;
    QTimer::singleShot(limit, &drain, &QEventLoop::quit);
    drain.exec();
    g_drain = nullptr;
    if (!g_inFlight.empty())
        qCWarning(lcApp) << g_inFlight.size() << "pieces of work did not end before the quit";
    return g_inFlight.size();
}

void resetQuittingForTests()
{
    g_quitting = false;
}

} // namespace cadro
