#pragma once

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

} // namespace cadro
