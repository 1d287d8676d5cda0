#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace cadro::test {

/**
 * One stand-in executable from CADRO_STANDIN_DIR, started on a free loopback port and
 * ended (killed and reaped) when the object goes, also when a test fails.
 */
class StandinProcess
{
public:
    /** Starts `name --port 0 arguments...` and waits until it says which port it listens on. */
    StandinProcess(const QString &name, QStringList arguments);
    ~StandinProcess();
    StandinProcess(const StandinProcess &) = delete;
    StandinProcess &operator=(const StandinProcess &) = delete;

    quint16 port() const { return _port; }
    QString address() const;
    /** What it wrote to standard error so far. */
    QString errors();

private:
    std::unique_ptr<QProcess> _process;
    quint16 _port = 0;
    QString _errors;
};

/**
 * backend_sim over the SQLite file `database`, taking `anonKey` and knowing the user
 * `email` with `password`; `extra` adds options.
 */
std::unique_ptr<StandinProcess> startBackendSim(const QString &database, const QString &anonKey, const QString &email,
                                                const QString &password, const QStringList &extra = {});

} // namespace cadro::test
