/*
 * Reads Samply project fields from the JSON the project lists hold, and keeps the picker's choice
 * apart from the export model until confirm writes it. While signed out, each change of the
 * project lists starts a token reading, with at most one reading coroutine running at a time.
 * Login, logout and create end by invalidating the lists so they are read again.
 */
#include "flows/export/samply_picker_state.h"

#include "core/async.h"
#include "core/logging.h"
#include "flows/export/samply_problems.h"
#include "flows/export/samply_projects.h"
#include "platform/launch_url.h"
#include "platform/samply_client.h"
#include "platform/samply_token.h"
#include "state/providers.h"

#include <QPointer>

namespace cadro {

namespace {

// A present key whose value is not a string also yields the fallback, so a numeric id reads as
// empty.
QString textOr(const Json &project, const char *key, const QString &fallback)
{
    const auto it = project.find(key);
    return it != project.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

} // namespace

QString samplyProjectId(const Json &project)
{
    return project.is_object() ? textOr(project, "id", {}) : QString();
}

QString samplyProjectName(const Json &project)
{
    return project.is_object() ? textOr(project, "name", {}) : QString();
}

QString samplyCreatorName(const Json &project)
{
    const QString fallback = QStringLiteral("Unknown creator");
    if (!project.is_object())
        return fallback;
    const auto creator = project.find("creator");
    if (creator == project.end() || !creator->is_object())
        return fallback;
    return textOr(*creator, "displayName", fallback);
}

Json filterSamplyProjects(const Json &projects, const QString &searchText)
{
    // For example "  Demo " becomes "demo" and passes a project named "My Demo Mix".
    const QString query = searchText.trimmed().toLower();
    Json passing = Json::array();
    // Anything but an array yields an empty array.
    if (!projects.is_array())
        return passing;
    for (const Json &project : projects) {
        if (query.isEmpty() || samplyProjectName(project).toLower().contains(query))
            passing.push_back(project);
    }
    return passing;
}

SamplyPickerState::SamplyPickerState(AppContainer &container, QString token)
    : token(std::move(token))
    , _container(container)
{
    // Starting from the model's choice means confirming without a tap keeps the current project.
    const ExportDataModel &model = container.read(exportProvider);
    pendingProjectId = model.samplyProjectId;
    pendingProjectName = model.samplyProjectName;
    connect(&container.read(samplyProjectsProvider), &ChangeNotifier::changed, this, &SamplyPickerState::lookForToken);
}

void SamplyPickerState::lookForToken()
{
    if (!token.isEmpty())
        return;
    if (_readingToken) {
        // A reading under way may have begun before the token was stored.
        _readAgain = true;
        return;
    }
    _readingToken = true;
    // The QPointer is a parameter, not a capture, so it lives in the coroutine frame after the
    // temporary lambda is gone.
    detach([](QPointer<SamplyPickerState> self) -> QCoro::Task<> {
        QString stored;
        do {
            self->_readAgain = false;
            stored = co_await readSamplyToken();
        } while (self && self->_readAgain && stored.isEmpty());
        if (!self)
            co_return;
        self->_readingToken = false;
        // Logged out meanwhile, or signed in already: the picker's own token stands.
        if (stored.isEmpty() || !self->token.isEmpty())
            co_return;
        qCInfo(lcApp).noquote() << "Samply sign-in arrived; the picker shows the projects.";
        self->token = stored;
        self->notifyListeners();
    }(QPointer<SamplyPickerState>(this)));
}

void SamplyPickerState::tapProject(const Json &project)
{
    const QString id = samplyProjectId(project);
    // A second tap on the pending project clears it but leaves needsProject as it was.
    if (pendingProjectId == id) {
        pendingProjectId.reset();
        pendingProjectName.reset();
    } else {
        pendingProjectId = id;
        pendingProjectName = samplyProjectName(project);
        needsProject = false;
    }
    notifyListeners();
}

void SamplyPickerState::setSearchText(QString text)
{
    assignAndNotify(searchText, std::move(text));
}

bool SamplyPickerState::confirm()
{
    ExportDataModel &model = _container.read(exportProvider);
    // Three cases: a pending project is written; none pending while the model has one clears the
    // model's choice; none in either raises needsProject.
    if (!pendingProjectId) {
        // Letting go of the chosen project is a choice; confirming nothing at all is not.
        if (!model.samplyProjectId) {
            assignAndNotify(needsProject, true);
            return false;
        }
        model.emptySamplyProjectSelection();
        return true;
    }
    model.setSamplyProjectID(*pendingProjectId);
    // A pending id with no name stores an empty name.
    model.setSamplyProjectName(pendingProjectName.value_or(QString()));
    return true;
}

QCoro::Task<> SamplyPickerState::logout()
{
    QPointer<SamplyPickerState> self(this);
    // Kept in a local so the steps after the await do not go through a picker that may be gone.
    AppContainer &container = _container;
    container.read(exportProvider).emptySamplyProjectSelection();
    co_await writeSamplyToken(QString());
    if (self) {
        self->token.clear();
        self->notifyListeners();
    }
    // Logged and invalidated even when the picker was closed during the write.
    console(QStringLiteral("Logged out from Samply."));
    invalidateSamplyProjects(container);
}

QCoro::Task<> SamplyPickerState::login()
{
    AppContainer &container = _container;
    // Raised first: the browser may send the token back before the launch returns.
    container.read(samplySignInAwaitedProvider).setState(true);
    try {
        co_await launchUrl(container.read(webSettingsProvider).samplyLoginUrl);
    } catch (...) {
        // A failed launch lowers the awaited flag again and passes the error on; the lists are not
        // read again.
        container.read(samplySignInAwaitedProvider).setState(false);
        throw;
    }
    invalidateSamplyProjects(container);
}

void SamplyPickerState::refresh()
{
    invalidateSamplyProjects(_container);
}

QCoro::Task<bool> SamplyPickerState::create(QString name)
{
    if (name.isEmpty())
        co_return true;
    QPointer<SamplyPickerState> self(this);
    AppContainer &container = _container;
    // Raised and notified before the request so the picker can show it is busy.
    isCreatingProject = true;
    notifyListeners();
    bool created = true;
    QString problem;
    try {
        co_await createProject(container.read(webSettingsProvider).samplyApiUrl, name, token);
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << "Samply project not created:" << what(error);
        created = false;
        // Checking the connection does not help a sign-in Samply no longer takes.
        problem = samplyProblemKind(error) == SamplyProblemKind::signIn ? samplyListProblem(SamplyProblemKind::signIn)
                                                                         : QStringLiteral("Failed to create project: please check your internet connection and try again.");
    }
    if (self) {
        self->createProblem = problem;
        self->isCreatingProject = false;
        self->notifyListeners();
    }
    // Only a success makes the lists be read again, whether or not the picker still exists.
    if (created)
        invalidateSamplyProjects(container);
    co_return created;
}

QCoro::Task<bool> SamplyPickerState::addProject(std::function<QCoro::Task<std::optional<QString>>(QString initial)> askName)
{
    QPointer<SamplyPickerState> self(this);
    // For example a 60-character base name offers its first 50 characters.
    const QString initial = _container.read(exportProvider).baseFileName.left(samplyProjectNameLimit);
    const std::optional<QString> name = co_await askName(initial);
    if (!self || !name || name->isEmpty())
        co_return true;
    co_return co_await self->create(*name);
}

} // namespace cadro
