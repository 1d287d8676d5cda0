#pragma once

#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro::test {

/** Runs a task to its end inside a test, with the event loop turning. */
template<typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

/** A TCP port on 127.0.0.1 that was free a moment ago. */
quint16 freePort();

/** A temporary folder that lives as long as the object. */
class TempFolder
{
public:
    TempFolder();
    QString path() const { return _dir.path(); }
    QString file(const QString &name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
};

} // namespace cadro::test
