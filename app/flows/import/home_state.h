#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"
#include "core/daw.h"
#include "core/import/extended_file.h"
#include "daw/services/companion_handshake.h"
#include "state/overlay_panels.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;

namespace cadro {

/**
 * What the import start screen asks of the DAW flows and the companion programs. The entry
 * holds the real ones; tests of the screen put in their own, as those flows have tests of theirs.
 */
struct HomeServices
{
    /** Which DAWs run; sets the running DAW unless the probe fails. */
    std::function<QCoro::Task<std::optional<RunningDaws>>(AppContainer &)> runningDaw;
    /** The DAW presence monitor, running while its screen lives. */
    std::function<QCoro::Task<>(ScreenContext, AppContainer &)> presenceMonitor;
    /** The companion server started with administrator rights. */
    std::function<QCoro::Task<>()> startServerAsAdministrator;
    /** Who answers at the companion's port once something does: Cadro's companion or another program. */
    std::function<QCoro::Task<CompanionPortHolder>()> companionPortHolder;
};
std::unique_ptr<HomeServices> buildHomeServices(AppContainer &container);
inline const Provider<HomeServices> homeServicesProvider{"homeServicesProvider", buildHomeServices};

/** What the import start screen opens for its state: the dialogs over it. */
struct HomePresenter
{
    /** The next-session dialog over the screen, while one DAW runs; not awaited. */
    std::function<void()> openNextSessionDialog;
    /** The session dialog of both DAWs over the screen; not awaited. */
    std::function<void()> openSessionDialogAll;
    /** The settings dialog; completes once it has closed. */
    std::function<QCoro::Task<>()> showSettings;
    /** An alert over the screen, not awaited: what an earlier start left unfinished. */
    std::function<void(QString title, QString message)> tellUnfinishedImports;
};

/** What the screen says when the walk of a drop failed; the reason goes to the log. */
inline constexpr auto dropNotRead = "Cadro could not read the dropped files. Drop them again.";

/**
 * The import start screen's state and flows: the start-up activities (the manager's module
 * announcement, the warm-up timer and the companion-server probe, the preference loading and
 * the next-session check, the DAW presence monitor), drops and picks, the first-use settings
 * and the session-changed card's actions. It lives as long as its screen: every activity that
 * waits ends once it is gone.
 */
class HomeState : public ChangeNotifier
{
    Q_OBJECT
public:
    /** `screen` is what the panels are shown for; it owns this state. */
    HomeState(QObject *screen, bool openSessionDialog, AppContainer &container, HomeServices services,
              HomePresenter presenter);
    /** A walk still running stops at its next entry. */
    ~HomeState() override;

    /** Tells what an earlier start left unfinished, then starts the four activities side by side and awaits none of them. */
    void initState();
    /** What imports an earlier start of Cadro left unfinished, to the presenter; once per start. */
    void tellOfUnfinishedImports();

    QCoro::Task<> initManagerModule();
    QCoro::Task<> initWarmUp();
    QCoro::Task<> warmUpcheck();
    QCoro::Task<> initAll();
    QCoro::Task<> getPreferences();
    QCoro::Task<> checkimport();

    void setDragging(bool value);
    /**
     * The dropped items in their order: folders are walked on a worker thread (reading() is up
     * meanwhile), the audio files not yet listed are added in one go and what was not audio is
     * named in the file list's report.
     */
    QCoro::Task<> dropFiles(QStringList paths);
    /** A drop's paths are being walked. */
    bool reading() const { return _walks > 0; }
    /** "Import audio files". */
    QCoro::Task<> handleFilePicker();
    /** "Continue": the companion server started with administrator rights. */
    QCoro::Task<> checkRoot();
    /** The session-changed card's "Dismiss". */
    void dismissSessionChanged();
    /** The session-changed card's "Refresh routing". */
    QCoro::Task<> refreshRouting();

    AppContainer &container() const { return _ref; }
    bool openSessionDialog() const { return _openSessionDialog; }

    /** Cadro's companion answers at its port. */
    bool serverRunning = false;
    /** "Another program is using the companion's port 64183" while one does; else empty. */
    QString companionPortTaken() const;
    bool warmUpTimedOut = false;
    bool preferencesSet = false;
    bool isDragging = false;
    QString statusLine = QStringLiteral("Ready to process audio files");

signals:
    /** Something failed that the user must see (the administrator start, a dropped folder's walk). */
    void failed(const QString &text);

private:
    QCoro::Task<> settingsOnFirstUse();

    QObject *_screen;
    bool _openSessionDialog;
    AppContainer &_ref;
    HomeServices _services;
    HomePresenter _presenter;
    QTimer *_warmUpTimer = nullptr;
    int _warmUpTicks = 0;
    /** Walks of dropped paths under way. */
    int _walks = 0;
    /** Set when this state goes: the walks still running stop. */
    std::shared_ptr<std::atomic<bool>> _walksCancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace cadro
