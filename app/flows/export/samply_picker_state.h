#pragma once

#include "core/change_notifier.h"
#include "core/json.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace cadro {

class AppContainer;

/** At most this many characters go into a new project's name. */
inline constexpr int samplyProjectNameLimit = 50;

/** A project's "id", "" when absent. */
QString samplyProjectId(const Json &project);
/** A project's "name", "" when absent. */
QString samplyProjectName(const Json &project);
/** What a row shows of the project's creator: its "displayName", else "Unknown creator". */
QString samplyCreatorName(const Json &project);
/** The projects, in order, whose name holds the search text trimmed and lower-cased; all when it is blank. */
Json filterSamplyProjects(const Json &projects, const QString &searchText);

/**
 * What the Samply project picker holds while it is open: the choice under way, the token it
 * was opened with, the search text and whether a project is being created. Only confirm()
 * and logout() reach the export model.
 */
class SamplyPickerState : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Takes the export model's chosen project as the pending one. */
    SamplyPickerState(AppContainer &container, QString token);

    AppContainer &container() const { return _container; }

    /** A tap on a row: the pending project becomes it, or none when it already was. */
    void tapProject(const Json &project);
    void setSearchText(QString text);
    /**
     * Writes the pending choice into the export model and answers true (the picker closes). With
     * no project pending while the export had none chosen either, nothing changes: `needsProject`
     * is raised for the picker to say so, and it answers false.
     */
    bool confirm();
    /** Clears the chosen project and the stored token; the picker shows the sign-in. */
    QCoro::Task<> logout();
    /**
     * Opens the sign-in page in the browser, then reads the lists again. The token that page
     * sends back by link is taken without a question.
     */
    QCoro::Task<> login();
    /** Reads the project lists again. */
    void refresh();
    /** Creates the project; answers false when that failed. An empty name does nothing. */
    QCoro::Task<bool> create(QString name);
    /**
     * "+ Add new": asks for the new project's name (`askName`, starting from the export's base
     * file name cut to the limit) and creates the project. Answers false only when creating
     * failed: a cancelled or empty name, or a picker gone meanwhile, creates nothing.
     */
    QCoro::Task<bool> addProject(std::function<QCoro::Task<std::optional<QString>>(QString initial)> askName);

    std::optional<QString> pendingProjectId;
    std::optional<QString> pendingProjectName;
    QString token;
    bool isCreatingProject = false;
    /** Why the last project was not created and what to do, for the error dialog. */
    QString createProblem;
    QString searchText;
    /** Confirm was pressed without a project to upload to; a tap on a project lowers it. */
    bool needsProject = false;

private:
    /**
     * While signed out: the token the sign-in page sends back by link is stored before the lists
     * are read again, so each new reading looks for it and shows the library once it is there.
     */
    void lookForToken();

    AppContainer &_container;
    bool _readingToken = false;
    bool _readAgain = false;
};

} // namespace cadro
