// Stand-in for macOS `osascript`: records each script and answers from a rules file, so a
// test or the demo can replay what a DAW would answer. See the README's "Stand-ins" section.

#include "standin_log.h"

#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

using nlohmann::json;

namespace {

struct Answer
{
    QString out;
    QString err;
    int exitCode = 0;
    /** How long the run waits before it answers, as a script Pro Tools is slow to finish. */
    long long holdMs = 0;
};

QString textOf(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

Answer answerOf(const json &object)
{
    Answer answer;
    answer.out = textOf(object, "stdout");
    answer.err = textOf(object, "stderr");
    if (const auto it = object.find("exit"); it != object.end() && it->is_number_integer())
        answer.exitCode = it->get<int>();
    if (const auto it = object.find("holdMs"); it != object.end() && it->is_number_integer())
        answer.holdMs = std::max(0LL, it->get<long long>());
    return answer;
}

// The script with its string literals and comments blanked out, so what remains is the code
// AppleScript would run; and whether a literal is still open at the end, as when a quote
// inside a text was pasted without escaping. Quotes inside comments open nothing.
struct ScannedScript
{
    QString code;
    bool unbalancedLiteral = false;
};

ScannedScript scan(const QString &script)
{
    enum class State { Code, Literal, LineComment, BlockComment } state = State::Code;
    int blockDepth = 0;
    QString code;
    code.reserve(script.size());
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < script.size() ? script[i + 1] : QChar();
        switch (state) {
        case State::Code:
            if (c == QLatin1Char('"'))
                state = State::Literal;
            else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || c == QLatin1Char('#'))
                state = State::LineComment;
            else if (c == QLatin1Char('(') && next == QLatin1Char('*')) {
                state = State::BlockComment;
                blockDepth = 1;
                ++i;
            } else {
                code += c;
                continue;
            }
            break;
        case State::Literal:
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                state = State::Code;
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                state = State::Code;
                code += c;
                continue;
            }
            break;
        case State::BlockComment:
            if (c == QLatin1Char('(') && next == QLatin1Char('*')) {
                ++blockDepth;
                ++i;
            } else if (c == QLatin1Char('*') && next == QLatin1Char(')')) {
                ++i;
                if (--blockDepth == 0)
                    state = State::Code;
            }
            break;
        }
        // Whatever is not code leaves a blank, so the code on either side stays apart.
        code += QLatin1Char(' ');
    }
    return {code, state == State::Literal};
}

// A text condition: one text or an array of texts that must all occur in `text`.
bool containsAll(const json &condition, const QString &text)
{
    const json fragments = condition.is_array() ? condition : json::array({condition});
    for (const json &fragment : fragments) {
        if (!fragment.is_string() || !text.contains(QString::fromStdString(fragment.get<std::string>())))
            return false;
    }
    return true;
}

// Every condition the rule names must hold; a rule without conditions matches every script.
bool matches(const json &rule, const QString &script)
{
    if (const auto it = rule.find("contains"); it != rule.end() && !containsAll(*it, script))
        return false;
    if (const auto it = rule.find("outsideLiterals"); it != rule.end() && !containsAll(*it, scan(script).code))
        return false;
    if (const auto it = rule.find("regex"); it != rule.end()) {
        const QRegularExpression pattern(QString::fromStdString(it->get<std::string>()));
        if (!pattern.isValid()) {
            std::fprintf(stderr, "osascript stand-in: invalid regex in rules: %s\n", qPrintable(pattern.pattern()));
            std::exit(2);
        }
        if (!pattern.match(script).hasMatch())
            return false;
    }
    if (const auto it = rule.find("unbalancedLiteral"); it != rule.end() && it->is_boolean()) {
        if (scan(script).unbalancedLiteral != it->get<bool>())
            return false;
    }
    return true;
}

std::optional<json> readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    json value = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// An ordered rule answers its n-th matching run with its n-th answer, then repeats the last.
// How often each rule has answered is kept beside the rules file, as this process ends each run.
Answer takeOrderedAnswer(const json &answers, std::size_t ruleIndex, const QString &rulesPath)
{
    const QString statePath = rulesPath + QStringLiteral(".state");
    // Scripts started side by side must not both take the same answer.
    QLockFile lock(statePath + QStringLiteral(".lock"));
    lock.lock();
    json state = readJsonFile(statePath).value_or(json::object());
    if (!state.is_object())
        state = json::object();
    const std::string key = std::to_string(ruleIndex);
    const std::size_t used = state.contains(key) && state[key].is_number_unsigned() ? state[key].get<std::size_t>() : 0;
    state[key] = used + 1;

    QSaveFile file(statePath);
    const std::string text = state.dump();
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 || !file.commit())
        std::fprintf(stderr, "osascript stand-in: cannot write %s\n", qPrintable(statePath));

    if (answers.empty())
        return {};
    return answerOf(answers[std::min(used, answers.size() - 1)]);
}

Answer answerFor(const QString &script)
{
    const QString rulesPath = qEnvironmentVariable("CADRO_OSASCRIPT_RULES");
    if (rulesPath.isEmpty())
        return {};
    const std::optional<json> rules = readJsonFile(rulesPath);
    if (!rules || !rules->is_array()) {
        // Loud, so a broken test set-up never passes for a silent DAW.
        return {QString(), QStringLiteral("osascript stand-in: cannot read the rules in %1\n").arg(rulesPath), 2};
    }
    for (std::size_t i = 0; i < rules->size(); ++i) {
        const json &rule = (*rules)[i];
        if (!rule.is_object() || !matches(rule, script))
            continue;
        if (const auto it = rule.find("answers"); it != rule.end() && it->is_array())
            return takeOrderedAnswer(*it, i, rulesPath);
        return answerOf(rule);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = standin::arguments(argc, argv);

    // Like osascript: each "-e" is one line of the script; without any, the script comes on stdin.
    QStringList lines;
    bool sawScriptOption = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-e") && i + 1 < args.size()) {
            lines.append(args[++i]);
            sawScriptOption = true;
        }
    }
    QString script = lines.join(QLatin1Char('\n'));
    if (!sawScriptOption) {
        const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        script = QString::fromStdString(input);
    }

    standin::appendLogLine("CADRO_OSASCRIPT_LOG", script.toStdString());

    const Answer answer = answerFor(script);
    // The script is logged first, so a test sees the run start while it is held.
    if (answer.holdMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.holdMs));
    standin::write(stdout, answer.out);
    standin::write(stderr, answer.err);
    return answer.exitCode;
}
