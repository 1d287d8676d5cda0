#pragma once

#include "core/change_notifier.h"
#include "platform/http_client.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <stdexcept>

class QTemporaryFile;

namespace cadro {

/**
 * Cadro's side of what the companion trusts (platform/companion_proof.h): the key stays in
 * Cadro. Before every request Cadro asks the server on the port for a challenge, and only a
 * server that answers it with the key's HMAC gets the request, with a proof made over the
 * nonce that server made. A program that answers otherwise is not Cadro's companion: Cadro
 * says so and sends it nothing more.
 */

/**
 * Who answers at the companion's port, as Cadro last found: its companion; the companion of an
 * earlier release, left running across an update, which knows no challenge and is started anew;
 * or another program.
 */
enum class CompanionPortHolder { unknown, companion, earlier, other };

/** What Cadro knows of the companion's port; the import screens watch it. */
class CompanionPortWatch : public ChangeNotifier
{
    Q_OBJECT
public:
    CompanionPortHolder holder() const { return _holder; }
    /** Notifies when it changes; another program found there is logged once. */
    void set(CompanionPortHolder holder, int port);
    /** Nothing known any more: the port was found free, or Cadro starts its own server there. */
    void forget() { set(CompanionPortHolder::unknown, 0); }

private:
    CompanionPortHolder _holder = CompanionPortHolder::unknown;
};
CompanionPortWatch &companionPortWatch();

/** "Another program is using the companion's port 64183". */
QString companionPortTakenText(int port);
/** That text for the companion's port while the watch says another program holds it; empty otherwise. */
QString companionPortTakenNotice();

/** What every companion request fails with while another program holds the companion's port. */
class CompanionPortTaken : public std::runtime_error
{
public:
    explicit CompanionPortTaken(int port)
        : std::runtime_error(companionPortTakenText(port).toStdString())
    {
    }
};

/** The proof header for one request of `method` to `url`: what every companion client sends. */
QCoro::Task<QMap<QString, QString>> companionProofHeaders(QByteArray method, QUrl url, HttpOptions options);

/**
 * Who holds the companion's port at 127.0.0.1: one challenge, unless the watch says another
 * program does, in which case it is not asked again. `unknown` when nothing answered.
 */
QCoro::Task<CompanionPortHolder> checkCompanionPort();

/**
 * The companion requests an AppleScript makes with curl, which computes the query itself and
 * cannot hold the key: for each path a pass good for a fixed number of GETs, made over a nonce
 * of Cadro's own companion and kept in a file only the user can read, which curl sends with
 * `-H @file`. A pass is worth nothing to any other program: only the server that made its nonce
 * takes it, for its uses, within a minute. The files go with the object.
 */
class CompanionCurl
{
public:
    /**
     * The AppleScript line that GETs `urlExpression` (an AppleScript text expression for an
     * address of `path`) with curl and the path's pass. Without a pass (the companion did not
     * answer, or another program holds its port) a line that fails with why, as curl would.
     */
    QString line(const QString &path, const QString &urlExpression) const;

    /** Passes for `uses` GETs of each path ("/click_at"), asked of the companion now. */
    static QCoro::Task<CompanionCurl> issue(QList<QPair<QString, int>> uses);

private:
    std::map<QString, std::shared_ptr<QTemporaryFile>> _passes;
    QString _failure;
};

} // namespace cadro
