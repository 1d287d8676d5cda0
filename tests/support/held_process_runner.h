#pragma once

#include "support/fake_process_runner.h"

#include <QString>
#include <QStringList>
#include <QTimer>

namespace cadro::test {

/**
 * A FakeProcessRunner whose osascript runs containing a fragment do not end until release(),
 * so a test can see what its caller does while such a script is still running.
 *
 *     HeldProcessRunner runner(QStringLiteral("display dialog"));
 *     ... start the code; runner.finished() lacks the dialog script ...
 *     runner.release();
 */
class HeldProcessRunner : public ProcessRunner
{
public:
    explicit HeldProcessRunner(QString heldFragment);

    QCoro::Task<ProcessResult> run(ProcessRequest request) override;

    /** Lets every held run, and every later one, end. */
    void release();

    FakeProcessRunner fake;
    /** The scripts of osascript runs, in the order they started, and in the order they ended. */
    QStringList started;
    QStringList finished;

private:
    QString _fragment;
    bool _released = false;
    QTimer _gate;
};

} // namespace cadro::test
