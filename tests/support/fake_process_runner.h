#pragma once

#include "platform/process_runner.h"

#include <QList>
#include <QString>

#include <functional>
#include <list>

namespace cadro::test {

/**
 * A scripted ProcessRunner: answers at once from rules and records every request.
 *
 * The rule added last is asked first, so a fixture can set broad answers in SetUp() and a
 * test can narrow them. A rule with several answers gives them in order and then repeats the
 * last; after once() it gives each answer once and then lets older rules answer. Requests no
 * rule matches get defaultResult() (exit 0, no output).
 *
 *     fake.onScriptContaining("tell application", {0, "out", ""});
 *     fake.onProgram("osascript", FakeProcessRunner::throwing("Cannot run osascript: gone"));
 *     fake.onScriptContaining("get name", {0, "", ""}).then({0, "Audio 1", ""});
 */
class FakeProcessRunner : public ProcessRunner
{
public:
    using Matcher = std::function<bool(const ProcessRequest &)>;
    /** Builds the result for a request; may throw, as a program that cannot start does. */
    using Answer = std::function<ProcessResult(const ProcessRequest &)>;

    class Rule
    {
    public:
        Rule &then(ProcessResult result);
        Rule &then(Answer answer);
        /** Every answer is given once; then the rule stops matching. */
        Rule &once();

    private:
        friend class FakeProcessRunner;
        Matcher _matcher;
        QList<Answer> _answers;
        bool _repeatLast = true;
    };

    QCoro::Task<ProcessResult> run(ProcessRequest request) override;
    /**
     * Answer like run(), but the answer's outputs are written into `files` (as the child would)
     * and the start is recorded in startsWithFiles(); a detached start answers a made-up id.
     */
    QCoro::Task<qint64> startDetached(ProcessRequest request, OutputFiles files) override;
    QCoro::Task<int> runWithOutputFiles(ProcessRequest request, OutputFiles files) override;

    /** A start with output files, detached or awaited. */
    struct FileStart
    {
        ProcessRequest request;
        OutputFiles files;
        bool detached = false;
    };
    const QList<FileStart> &startsWithFiles() const { return _fileStarts; }

    Rule &on(Matcher matcher, ProcessResult result);
    Rule &on(Matcher matcher, Answer answer);
    Rule &onProgram(const QString &program, ProcessResult result);
    Rule &onProgram(const QString &program, Answer answer);
    /** Matches osascript runs whose script contains `fragment`. */
    Rule &onScriptContaining(const QString &fragment, ProcessResult result);
    Rule &onScriptContaining(const QString &fragment, Answer answer);

    /** An answer that throws std::runtime_error(message). */
    static Answer throwing(const QString &message);

    void setDefaultResult(ProcessResult result) { _defaultResult = std::move(result); }
    const ProcessResult &defaultResult() const { return _defaultResult; }

    const QList<ProcessRequest> &requests() const { return _requests; }
    /** The scripts of every osascript request, in order. */
    QStringList scripts() const;
    /** The script of the last osascript request; empty when there was none. */
    QString lastScript() const;

    /** The script a request carries in its "-e" arguments, one line each; empty without any. */
    static QString scriptOf(const ProcessRequest &request);

private:
    ProcessResult answer(const ProcessRequest &request);

    std::list<Rule> _rules; // a list, so the Rule& handed out stays valid
    QList<ProcessRequest> _requests;
    QList<FileStart> _fileStarts;
    ProcessResult _defaultResult;
};

} // namespace cadro::test
