#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace cadro::fuzz {

/**
 * The Qt application and the platform every target runs against, made once: a preference
 * store in a scratch folder, an in-memory credential store with an unset-up back-end client,
 * and a process runner whose every child answers with scriptOutput(). Nothing reaches the
 * network, the display or a real child process.
 */
void setUp();

/** What every child process answers next, on standard output and standard error, exit code 0. */
void setScriptOutput(const QString &text);

/** The input as text, as a reader of outside text would get it. */
QString text(const uint8_t *data, size_t size);
QByteArray bytes(const uint8_t *data, size_t size);

/**
 * Runs a task to its end with the event loop turning. Only std::exception may come out of
 * a reader on bad input, and it is swallowed here; anything else reaches libFuzzer.
 */
template<typename T>
void run(QCoro::Task<T> task)
{
    auto guarded = [](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &) {
        }
    };
    QCoro::waitFor(guarded(std::move(task)));
}

/** Runs a plain reader, swallowing std::exception the same way. */
template<typename Reader>
void read(Reader reader)
{
    try {
        reader();
    } catch (const std::exception &) {
    }
}

} // namespace cadro::fuzz
