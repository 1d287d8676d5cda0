#pragma once

#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <QByteArray>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace cadro {
class ChangeNotifier;
class Preferences;
}

namespace cadro::test {

/**
 * Runs a task to its end inside a test, with the event loop turning. A failure of the
 * task is thrown again here (QCoro::waitFor alone would hang on it).
 */
template<typename T>
T run(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr *error) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (...) {
            *error = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void run(QCoro::Task<> task)
{
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<> inner, std::exception_ptr *error) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *error = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
}

/** Runs a task that should fail and gives its message, or "<no exception>". */
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no exception>");
}

/**
 * Turns the event loop until `condition` holds or `timeout` has passed, and says whether it held.
 * The timeout is only a bound for a hung test: a test never passes because it ran out.
 */
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

/**
 * Lets `duration` of the app's own time pass (the time scale applies). Every wait of the app
 * no longer than `duration` that began before the call has ended when it returns, however slow
 * the machine: a timed step that did not happen by then was not merely late.
 */
void letAppTimePass(std::chrono::milliseconds duration);

/** How many times `notifier` notifies while `change` runs. */
int notificationsOf(ChangeNotifier &notifier, const std::function<void()> &change);

/** Sets an environment variable for the life of the object, then puts the old value back. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char *name, const QByteArray &value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

private:
    const char *_name;
    QByteArray _old;
    bool _hadOld;
};

/**
 * A TCP port on 127.0.0.1 that nothing listens on and that stays this process's for its life:
 * below the kernel's ephemeral range (no outgoing connection or "port 0" server is handed it)
 * and locked against other test processes and demos, as scripts/ports.sh does.
 */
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

/** A fresh preference store in a temporary folder for the scope; the previous one comes back after. */
class ScopedPreferences
{
public:
    ScopedPreferences();
    ~ScopedPreferences();
    ScopedPreferences(const ScopedPreferences &) = delete;
    ScopedPreferences &operator=(const ScopedPreferences &) = delete;

    Preferences &store() const { return *_store; }

private:
    TempFolder _folder;
    std::shared_ptr<Preferences> _store;
    std::shared_ptr<Preferences> _previous;
};

/**
 * A path for a preference store whose folder is a plain file inside `folder`, so the folder
 * can never be made and every write to the store fails.
 */
QString unwritableStorePath(const TempFolder &folder);

} // namespace cadro::test
