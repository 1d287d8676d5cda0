#include "platform/process_runner.h"

namespace cadro {
QCoro::Task<ProcessResult> QProcessRunner::run(ProcessRequest)
{
    co_return ProcessResult{};
}
} // namespace cadro
