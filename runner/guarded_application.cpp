/*
 * Catches any exception escaping an event's dispatch, reports it through reportUncaught, and
 * answers false, as for an unhandled event.
 */
#include "guarded_application.h"

#include "core/uncaught.h"

namespace cadro {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUncaught(std::current_exception());
    }
    return false;
}

} // namespace cadro
