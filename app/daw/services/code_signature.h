#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace cadro {

/** Code that must not run or be installed; what() says why. */
class UntrustedCode : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** The team of `codesign -dv`'s output ("TeamIdentifier=…"); none when missing or "not set". */
std::optional<QString> teamIdentifierIn(const QString &displayOutput);

/**
 * Checks `path` the way macOS tells who built a program: `codesign --verify --deep --strict`
 * accepts it, and its team identifier (`codesign -dv`) is the running application's own.
 * Throws UntrustedCode saying why not, also when codesign cannot run or the application
 * itself carries no team.
 */
QCoro::Task<> verifySignedLikeThisApp(QString path);

} // namespace cadro
