/*
 * Decides whether a file or bundle may run by checking that it is signed by the same team as the
 * running app, using the codesign tool. verifySignedLikeThisApp first reads this app's own team
 * identifier, then runs a deep, strict verification of the path, then reads the path's team and
 * compares the two. Each failure throws UntrustedCode carrying codesign's first error line without
 * the path. runCodesign also turns a codesign run that throws into UntrustedCode, so a check that
 * cannot be made counts as a refusal.
 */
#include "daw/services/code_signature.h"

#include "platform/app_paths.h"
#include "platform/platform.h"
#include "platform/process_runner.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace cadro {

namespace {

// codesign's run, failing closed: a codesign that cannot run trusts nothing.
QCoro::Task<ProcessResult> runCodesign(QStringList arguments)
{
    std::optional<QString> problem;
    try {
        // The message is kept and thrown after the handler, so an exception from the run always
        // leaves as UntrustedCode.
        co_return co_await platform().processRunner().run(commandRequest(QStringLiteral("codesign"), std::move(arguments)));
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    throw UntrustedCode("codesign cannot check it: " + problem->toStdString());
}

// codesign's complaint without the path it starts with.
QString complaint(const ProcessResult &result, const QString &path)
{
    const QString text = result.standardError.trimmed();
    if (text.isEmpty())
        return QStringLiteral("codesign refused it (exit code %1)").arg(result.exitCode);
    // E.g. "/tmp/u/main: invalid signature" for path "/tmp/u/main" becomes "invalid signature";
    // later lines are dropped.
    QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (first.startsWith(path + QStringLiteral(": ")))
        first = first.mid(path.size() + 2);
    return first;
}

QCoro::Task<std::optional<QString>> teamOf(QString path)
{
    const ProcessResult shown = co_await runCodesign({QStringLiteral("-dv"), path});
    // A nonzero exit means no readable signature, answered as no team.
    if (shown.exitCode != 0)
        co_return std::nullopt;
    // codesign -dv prints its details on standard error, hence that stream.
    co_return teamIdentifierIn(shown.standardError);
}

} // namespace

std::optional<QString> teamIdentifierIn(const QString &displayOutput)
{
    static const QRegularExpression line(QStringLiteral("^TeamIdentifier=(.*)$"), QRegularExpression::MultilineOption);
    // The identifier is the signer's free choice and is printed too: a second team line is
    // one smuggled in through it.
    QRegularExpressionMatchIterator matches = line.globalMatch(displayOutput);
    if (!matches.hasNext())
        return std::nullopt;
    const QString team = matches.next().captured(1).trimmed();
    // Empty and "not set" both count as no team, so two unsigned or ad hoc signed programs never
    // match each other.
    if (matches.hasNext() || team.isEmpty() || team == QLatin1String("not set"))
        return std::nullopt;
    return team;
}

QCoro::Task<> verifySignedLikeThisApp(QString path)
{
    const QString name = QFileInfo(path).fileName();
    const QString bundle = AppPaths::bundle();
    const ProcessResult own = co_await runCodesign({QStringLiteral("-dv"), bundle});
    const std::optional<QString> ownTeam = own.exitCode == 0 ? teamIdentifierIn(own.standardError) : std::nullopt;
    if (!ownTeam) {
        throw UntrustedCode("this app carries no team identifier to compare with ("
                            + (own.exitCode == 0 ? QStringLiteral("none set") : complaint(own, bundle)).toStdString() + ")");
    }

    const ProcessResult verified
        = co_await runCodesign({QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), path});
    if (verified.exitCode != 0)
        throw UntrustedCode((name + QStringLiteral(": ") + complaint(verified, path)).toStdString());
    const std::optional<QString> team = co_await teamOf(path);
    if (!team)
        throw UntrustedCode((name + QStringLiteral(" carries no team identifier")).toStdString());
    // An exact string comparison of the two identifiers.
    if (*team != *ownTeam)
        throw UntrustedCode(
            (name + QStringLiteral(" is signed by team %1, not by this app's team %2").arg(*team, *ownTeam)).toStdString());
}

} // namespace cadro
