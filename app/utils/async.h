#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace cadro {

/**
 * Every fixed wait of the app goes through here, so tests can compress time. The wait
 * lasts `duration` times the process-wide time scale (1 in the app).
 */
QCoro::Task<> delay(std::chrono::milliseconds duration);

void setTimeScale(double scale);
double timeScale();

/** The scaled length of a wait, for timers that cannot await delay(). */
std::chrono::milliseconds scaled(std::chrono::milliseconds duration);

/**
 * Runs a task without waiting for it. A failure ends the task, is logged as
 * "Error: <what>" and goes no further.
 */
void fireAndForget(QCoro::Task<> task);

} // namespace cadro
