#pragma once

#include "core/import/extended_file.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cadro {

/** One row of the naming table: an instrument word and, on some rows, the ways it is also written. */
struct NamingRow
{
    QString name;
    bool isAlternative = false;
    /** Absent on most rows; one flagged row has none either. */
    std::optional<QStringList> alternatives = std::nullopt;
};

/** The 171 instrument words a batch of files may share, in their fixed order. */
const std::vector<NamingRow> &namingTable();

/** The name without ".wav", ".mp3", ".aiff" and ".aif" (case as written), wherever they stand. */
QString fileBaseName(QString name);

/** The words of a text, cut at every run of underscores, hyphens, dots and white space. */
QStringList splitWords(const QString &text);

/**
 * What the names of a batch of two or more files have in common: the longest run of words they
 * all share that holds no instrument word (a run of several words first), else the first
 * instrument of the naming table that each of them names, else "".
 */
QString haveNamingRepetition(const QStringList &names);
QString haveNamingRepetition(const FileList &files);

} // namespace cadro
