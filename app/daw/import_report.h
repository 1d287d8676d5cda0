#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace cadro {

/**
 * What an import into a DAW did not do, gathered while it goes on: the tracks that did not reach
 * the session, those that landed under another name, those whose silence was not stripped, and
 * steps that failed as a whole. Each entry carries its reason in the producer's words; the
 * card of the session reads sentence().
 */
class ImportReport
{
public:
    /** `tracks` (named as the list shows them) are not in the session, because of `reason`. */
    void notImported(const QStringList &tracks, const QString &reason);
    /** The track landed but is called `actual` ("" when Cadro could not tell) instead of `wanted`. */
    void notRenamed(const QString &wanted, const QString &actual, const QString &reason);
    /** The track landed, but its silence was not stripped. */
    void notStripped(const QString &track, const QString &reason);
    /** A whole step failed; `sentence` says what and what it means. */
    void stepFailed(const QString &sentence);
    void merge(const ImportReport &other);

    bool isEmpty() const;
    /** The names of the tracks that are not in the session, in the order they were reported. */
    QStringList tracksNotImported() const;
    /** What the session's card says: what is missing and why, then the way on. */
    QString sentence() const;

private:
    struct Entry
    {
        QStringList tracks;
        QString reason;
    };
    static void add(std::vector<Entry> &entries, const QStringList &tracks, const QString &reason);

    std::vector<Entry> _notImported;
    std::vector<Entry> _notRenamed;
    std::vector<Entry> _notStripped;
    QStringList _steps;
};

/**
 * An import that ended with something missing. what() keeps the peer's own text for the log; the
 * report says it to the producer.
 */
class ImportIncomplete : public std::runtime_error
{
public:
    ImportIncomplete(ImportReport report, const QString &technical);
    const ImportReport &report() const { return _report; }

private:
    ImportReport _report;
};

/**
 * An import that had to end before its later steps: the DAW stopped answering, and every step
 * after the import would wait on it in turn. The report names what did not land and why.
 */
class ImportCutShort : public ImportIncomplete
{
public:
    using ImportIncomplete::ImportIncomplete;
};

/** A step the DAW (or the companion for it) refused, with the reason it gave; what() is the whole text for the log. */
class StepRefused : public std::runtime_error
{
public:
    StepRefused(const QString &technical, QString reason);
    const QString &reason() const { return _reason; }

private:
    QString _reason;
};

/**
 * Why `dawName` did not do `step` ("the import"), as the producer reads it: the message of a
 * refusal the DAW or the companion sent (not its JSON), a peer that does not answer, or a macOS
 * that does not let Cadro control the DAW; else the step and the error's own text.
 */
QString reasonInWords(const std::exception &error, const QString &dawName, const QString &step);

} // namespace cadro
