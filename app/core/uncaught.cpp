#include "core/uncaught.h"

#include "core/logging.h"
#include "core/work_in_flight.h"

#include <stdexcept>

namespace cadro {

QString uncaughtErrorText(std::exception_ptr error)
{
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("unknown error");
    }
    return QStringLiteral("Uncaught error: ") + what + u'\n';
}

void reportUncaught(std::exception_ptr error)
{
    // Work the quit cut short ends here on purpose; it is no failure.
    try {
        std::rethrow_exception(error);
    } catch (const Quitting &) {
        return;
    } catch (...) {
    }
    qCCritical(lcApp).noquote() << uncaughtErrorText(error);
}

} // namespace cadro
