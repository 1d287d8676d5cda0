/*
 * Keeps, per run key, the files a print's run landed and the projects that took them, in memory in
 * one map. A key is the JSON text of the session, the print's place and the settings that shape
 * files. resume prunes files changed on disk, landed records one file per slot, markUploaded adds
 * projects to a recorded file, and finished, forgetSession and clear drop runs.
 */
#include "flows/export/print_run_ledger.h"

#include "core/json.h"

#include <QFileInfo>

#include <algorithm>

namespace cadro {

QString PrintRunLedger::keyOf(const CadroSession &session, int printIndex, const ExportDataModel &exportData,
                              const PrintModel &print)
{
    // What a bounce writes follows from these; the rest (the workspace's track list, the other
    // prints, what earlier runs wrote) does not change a file.
    Json settings = exportData.toJson();
    for (const char *key : {"prints", "sessionTracks", "favoritePrints", "completedPrints"})
        settings.erase(key);
    Json printJson = print.toJson();
    for (const char *key : {"paths", "audioInfo", "favorite"})
        printJson.erase(key);
    // No selection and an empty one both play the current one; a copy through JSON turns one into the other.
    Json &timeline = printJson["selectionTimeline"];
    // Turning {} into null makes both forms dump the same text, so the key still matches after the
    // copy.
    if (timeline.is_object() && timeline.empty())
        timeline = nullptr;
    // forgetSession reads the key back by its "session" field, so that field has to stay a
    // top-level string of the session path.
    const Json key{{"session", toStd(session.path)},
                   {"daw", toStd(enumName(session.daw))},
                   {"print", printIndex},
                   {"settings", std::move(settings)},
                   {"printSettings", std::move(printJson)}};
    return QString::fromStdString(key.dump());
}

std::map<QString, QString> PrintRunLedger::resume(const QString &key)
{
    std::map<QString, QString> kept;
    const auto run = _runs.find(key);
    if (run == _runs.end())
        return kept;
    std::vector<File> &files = run->second;
    // A file taken away or written over since is not the one that landed: it is done again.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const File &file) {
                                   const QFileInfo info(file.path);
                                   // The entry is erased from the stored run, not just left out of
                                   // the answer, so a later uploaded() no longer sees its projects
                                   // either.
                                   return !info.isFile() || info.size() != file.size || info.lastModified() != file.modified;
                               }),
                files.end());
    for (const File &file : files)
        kept.emplace(file.slot, file.path);
    return kept;
}

bool PrintRunLedger::uploaded(const QString &key, const QString &path, const QString &project) const
{
    const auto run = _runs.find(key);
    if (run == _runs.end())
        return false;
    return std::any_of(run->second.begin(), run->second.end(),
                       [&](const File &file) { return file.path == path && file.projects.contains(project); });
}

void PrintRunLedger::landed(const QString &key, const QString &slot, const QString &path)
{
    // operator[] opens an empty run for a new key; an earlier file of the same slot is replaced,
    // so each slot has at most one entry and resume's map loses none.
    std::vector<File> &files = _runs[key];
    files.erase(std::remove_if(files.begin(), files.end(), [&](const File &file) { return file.slot == slot; }), files.end());
    const QFileInfo info(path);
    files.push_back(File{slot, path, info.size(), info.lastModified(), {}});
}

void PrintRunLedger::markUploaded(const QString &key, const QString &path, const QString &project)
{
    const auto run = _runs.find(key);
    if (run == _runs.end())
        return;
    for (File &file : run->second) {
        if (file.path == path && !file.projects.contains(project))
            file.projects << project;
    }
}

void PrintRunLedger::finished(const QString &key)
{
    _runs.erase(key);
}

void PrintRunLedger::forgetSession(const QString &sessionPath)
{
    const std::string path = toStd(sessionPath);
    for (auto run = _runs.begin(); run != _runs.end();) {
        // Parsed without exceptions: a key that is not valid JSON comes back discarded, is not an
        // object, and its run is kept.
        const Json key = Json::parse(run->first.toStdString(), nullptr, false);
        if (key.is_object() && key.value("session", std::string()) == path)
            run = _runs.erase(run);
        else
            ++run;
    }
}

void PrintRunLedger::clear()
{
    _runs.clear();
}

} // namespace cadro
