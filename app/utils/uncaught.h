#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <exception>

namespace cadro {

/**
 * The top-level handler of errors nothing caught: logs "Uncaught error: <error>\n<stack>"
 * and lets the program go on. No stack is recorded for C++ exceptions, so that part is empty.
 */
void reportUncaught(std::exception_ptr error);
/** The text reportUncaught logs for an error. */
QString uncaughtErrorText(std::exception_ptr error);

/** Runs a task without waiting for it; a failure goes to reportUncaught. */
void spawn(QCoro::Task<> task);

} // namespace cadro
