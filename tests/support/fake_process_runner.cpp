/*
 * Answers process runs from scripted rules without starting any program, and records every
 * request. run(), startDetached() and runWithOutputFiles() each log the request and take their
 * result from answer(), which walks the rules newest first and either uses up or repeats each
 * rule's queued answers. The two file-based entries also record a FileStart and write the chosen
 * result's output into the given files, as the child would. The on*() builders append a rule and
 * return it, so then() and once() can extend it before the request it matches arrives. scriptOf()
 * and scripts() rebuild osascript text from "-e" arguments for assertions.
 */
#include "support/fake_process_runner.h"

#include <QFile>

#include <stdexcept>

namespace cadro::test {

static FakeProcessRunner::Answer fixed(ProcessResult result)
{
    // The result is moved into the lambda and returned by value on each call, so a repeating rule
    // can give it any number of times.
    return [result = std::move(result)](const ProcessRequest &) { return result; };
}

static bool isOsascript(const ProcessRequest &request)
{
    // Matches a bare program name and any path ending in "/osascript", such as
    // "/usr/bin/osascript".
    return request.program == QLatin1String("osascript") || request.program.endsWith(QLatin1String("/osascript"));
}

FakeProcessRunner::Rule &FakeProcessRunner::Rule::then(ProcessResult result)
{
    return then(fixed(std::move(result)));
}

FakeProcessRunner::Rule &FakeProcessRunner::Rule::then(Answer answer)
{
    _answers.append(std::move(answer));
    return *this;
}

FakeProcessRunner::Rule &FakeProcessRunner::Rule::once()
{
    // With _repeatLast off, answer() takes out even the last answer, so an emptied rule is skipped
    // and older rules or the default result answer from then on.
    _repeatLast = false;
    return *this;
}

QCoro::Task<ProcessResult> FakeProcessRunner::run(ProcessRequest request)
{
    _requests.append(request);
    co_return answer(request);
}

static void writeOutputFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("FakeProcessRunner: cannot write " + path.toStdString());
    file.write(text.toUtf8());
}

QCoro::Task<qint64> FakeProcessRunner::startDetached(ProcessRequest request, OutputFiles files)
{
    _requests.append(request);
    _fileStarts.append({request, files, true});
    const ProcessResult result = answer(request);
    // A file that cannot be opened throws out of the task, after the request and the start are
    // already recorded.
    writeOutputFile(files.standardOutput, result.standardOutput);
    writeOutputFile(files.standardError, result.standardError);
    // The id counts starts of both kinds, so the first detached start gives 40001 only when no
    // awaited run came before it; after one awaited run it gives 40002.
    co_return 40000 + _fileStarts.size();
}

QCoro::Task<int> FakeProcessRunner::runWithOutputFiles(ProcessRequest request, OutputFiles files)
{
    _requests.append(request);
    _fileStarts.append({request, files, false});
    const ProcessResult result = answer(request);
    writeOutputFile(files.standardOutput, result.standardOutput);
    writeOutputFile(files.standardError, result.standardError);
    co_return result.exitCode;
}

ProcessResult FakeProcessRunner::answer(const ProcessRequest &request)
{
    // Newest rule first.
    for (auto rule = _rules.rbegin(); rule != _rules.rend(); ++rule) {
        // A rule with no answers left stays in the list but no longer matches, and its matcher is
        // not even called.
        if (rule->_answers.isEmpty() || !rule->_matcher(request))
            continue;
        // Takes the front answer while more than one remains or the rule is once(); otherwise the
        // last answer stays. With A then B: the first request gets A and every later one gets B;
        // after once(), the requests get A, then B, then fall through.
        const Answer next = rule->_answers.size() > 1 || !rule->_repeatLast ? rule->_answers.takeFirst()
                                                                             : rule->_answers.first();
        // The answer is removed before it runs, so an answer that throws still counts as used.
        return next(request);
    }
    return _defaultResult;
}

FakeProcessRunner::Rule &FakeProcessRunner::on(Matcher matcher, ProcessResult result)
{
    return on(std::move(matcher), fixed(std::move(result)));
}

FakeProcessRunner::Rule &FakeProcessRunner::on(Matcher matcher, Answer answer)
{
    Rule &rule = _rules.emplace_back();
    rule._matcher = std::move(matcher);
    rule._answers.append(std::move(answer));
    return rule;
}

FakeProcessRunner::Rule &FakeProcessRunner::onProgram(const QString &program, ProcessResult result)
{
    return onProgram(program, fixed(std::move(result)));
}

FakeProcessRunner::Rule &FakeProcessRunner::onProgram(const QString &program, Answer answer)
{
    // Compares the program text exactly, so a rule for "osascript" misses "/usr/bin/osascript",
    // which onScriptContaining() would match.
    return on([program](const ProcessRequest &request) { return request.program == program; }, std::move(answer));
}

FakeProcessRunner::Rule &FakeProcessRunner::onScriptContaining(const QString &fragment, ProcessResult result)
{
    return onScriptContaining(fragment, fixed(std::move(result)));
}

FakeProcessRunner::Rule &FakeProcessRunner::onScriptContaining(const QString &fragment, Answer answer)
{
    return on(
        [fragment](const ProcessRequest &request) {
            return isOsascript(request) && scriptOf(request).contains(fragment);
        },
        std::move(answer));
}

FakeProcessRunner::Answer FakeProcessRunner::throwing(const QString &message)
{
    // The explicit return type lets a lambda that only throws still fit Answer.
    return [message](const ProcessRequest &) -> ProcessResult { throw std::runtime_error(message.toStdString()); };
}

QStringList FakeProcessRunner::scripts() const
{
    QStringList all;
    for (const ProcessRequest &request : _requests) {
        if (isOsascript(request))
            all.append(scriptOf(request));
    }
    return all;
}

QString FakeProcessRunner::lastScript() const
{
    const QStringList all = scripts();
    return all.isEmpty() ? QString() : all.last();
}

QString FakeProcessRunner::scriptOf(const ProcessRequest &request)
{
    // osascript joins several -e lines into one script.
    QStringList lines;
    // The i + 1 bound ignores a trailing "-e" that has no value, and ++i steps over the value it
    // consumes, so a script line that reads "-e" is not taken as a flag. {"-e","a","-e","b"} gives
    // "a\nb".
    for (qsizetype i = 0; i + 1 < request.arguments.size(); ++i) {
        if (request.arguments[i] == QLatin1String("-e"))
            lines.append(request.arguments[++i]);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace cadro::test
