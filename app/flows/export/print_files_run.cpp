/*
 * Turns the print's last bounce into the rows the page lists and records the freshly landed files
 * in the run ledger, then sends the landed rows up one by one and judges whether the run did all
 * it was to. takeBouncedFiles has to run before uploadPrintFiles: markUploaded only marks a file
 * the ledger already holds under the run key, so an upload of an unrecorded file is not remembered
 * for a retry. The refused token is shared through a pointer, so one sign-in refusal stops
 * requests for every print of the walk.
 */
#include "flows/export/print_files_run.h"

#include "core/logging.h"
#include "daw/bounce_names.h"
#include "daw/daw_failure_words.h"
#include "flows/export/print_run_ledger.h"
#include "flows/export/samply_problems.h"
#include "flows/export/samply_projects.h"
#include "platform/samply_client.h"

#include <QFileInfo>

#include <algorithm>

namespace cadro {

namespace {

void logUploadLine(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

} // namespace

std::vector<PrintFileState> takeBouncedFiles(PrintRunLedger &ledger, const QString &runKey, const PrintModel &print)
{
    std::vector<PrintFileState> files;
    for (const PrintFile &file : print.files) {
        PrintFileState state;
        // The shown name falls back from the landed file's name to the tried name to the slot:
        // path "/out/Kick.wav" gives "Kick.wav", and with no path and no tried name the slot is
        // shown.
        state.name = !file.path.isEmpty() ? QFileInfo(file.path).fileName() : !file.triedName.isEmpty() ? file.triedName : file.slot;
        state.path = file.path;
        state.kept = file.kept;
        // Pro Tools' refusal by its message; its JSON went to the log with the bounce.
        state.problem = withRefusalsInWords(file.error);
        // Kept files are not recorded again, since landed() replaces the slot's entry with one
        // that holds no projects, and a retry would then send them up again.
        if (!file.path.isEmpty() && !file.kept)
            ledger.landed(runKey, file.slot, file.path);
        files.push_back(std::move(state));
    }
    return files;
}

QCoro::Task<std::vector<PrintFileState>> uploadPrintFiles(AppContainer &ref, QString runKey, PrintUpload upload,
                                                          std::vector<PrintFileState> files, QPointer<QObject> alive)
{
    for (PrintFileState &file : files) {
        if (file.path.isEmpty())
            continue;
        if (ref.read(printRunLedgerProvider).uploaded(runKey, file.path, upload.project)) {
            file.upload = PrintFileState::Upload::uploadedBefore;
            continue;
        }
        // Once the guarded object is gone the loop ends, and the files not reached are returned
        // with the upload state they came in with.
        if (!alive)
            break;
        // Every later request would carry the same token and be refused the same way.
        if (!upload.refusedToken->isEmpty() && *upload.refusedToken == upload.token) {
            file.upload = PrintFileState::Upload::failed;
            file.problem = samplyUploadProblem(SamplyProblemKind::signIn);
            continue;
        }
        logUploadLine(QStringLiteral("Uploading %1 to project %2").arg(file.path, upload.project));
        if (!QFileInfo::exists(file.path)) {
            logUploadLine(QStringLiteral("File %1 does not exist, skipping upload.").arg(file.path));
            file.upload = PrintFileState::Upload::failed;
            file.problem = QStringLiteral("The bounced file %1 is missing from its folder: print again to bounce it again.").arg(file.path);
            continue;
        }
        // Whatever a name or a link made of the path, nothing from elsewhere goes to the project.
        if (!isInsideFolder(file.path, upload.folder)) {
            file.upload = PrintFileState::Upload::failed;
            file.problem = QStringLiteral("The bounced file %1 is not inside the destination folder %2, so it was kept from Samply.")
                               .arg(file.path, upload.folder);
            continue;
        }
        try {
            co_await uploadFileToProject(upload.apiUrl, upload.project, upload.token, file.path);
            file.upload = PrintFileState::Upload::uploaded;
            ref.read(printRunLedgerProvider).markUploaded(runKey, file.path, upload.project);
        } catch (const std::exception &error) {
            const SamplyProblemKind kind = samplyProblemKind(error);
            logUploadLine(QStringLiteral("Samply did not take %1: %2").arg(file.path, what(error)));
            // Only the first refusal of a token records it and drops the project lists; the later
            // files of the walk are stopped by the check above before any request.
            if (kind == SamplyProblemKind::signIn && *upload.refusedToken != upload.token) {
                *upload.refusedToken = upload.token;
                // The project lists read with this token are stale: the picker reads them again
                // and so shows that Samply wants a new sign-in.
                invalidateSamplyProjects(ref);
            }
            file.upload = PrintFileState::Upload::failed;
            file.problem = samplyUploadProblem(kind);
        }
    }
    co_return files;
}

bool printRunComplete(const std::vector<PrintFileState> &files, bool uploads)
{
    // A file with no path fails the run; an empty list passes, as all_of holds over nothing.
    return std::all_of(files.begin(), files.end(), [uploads](const PrintFileState &file) {
        if (file.path.isEmpty())
            return false;
        return !uploads || file.upload == PrintFileState::Upload::uploaded || file.upload == PrintFileState::Upload::uploadedBefore;
    });
}

} // namespace cadro
