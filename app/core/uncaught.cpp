#include "core/uncaught.h"

#include "core/logging.h"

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
    qCCritical(lcApp).noquote() << uncaughtErrorText(error);
}

} // namespace cadro
