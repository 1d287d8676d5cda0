#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace cadro {

class AnalyticsClient;
class BackendClient;
class CredentialStore;
class DeepLinkSource;
class DesktopNotifier;
class FileDialogs;
class HotKeyManager;
class Preferences;
class ProcessRunner;
class StandardFolders;
class UrlLauncher;
class WindowManager;

/** One facility the native side registered, in registration order. */
struct FacilityEntry
{
    QString name;
    /** False for what this OS lacks; the entry is there so the order stays whole. */
    bool available = true;
};

/**
 * The one place where the app reaches its platform facilities. Each is created with its
 * real implementation on first use; tests put fakes in before the code under test runs.
 * The window manager and the deep-link source have no default: the runner provides them.
 */
class Platform
{
public:
    ProcessRunner &processRunner();
    /** Answers the runner it replaces, so a test can put it back. */
    std::shared_ptr<ProcessRunner> setProcessRunner(std::shared_ptr<ProcessRunner> runner);

    /** The store named by CADRO_PREFERENCES (an INI file) when set, else the user's own. */
    Preferences &preferences();
    /** Answers the store it replaces, so a test can put it back. */
    std::shared_ptr<Preferences> setPreferences(std::shared_ptr<Preferences> preferences);

    WindowManager &windowManager();
    void setWindowManager(std::shared_ptr<WindowManager> manager);

    HotKeyManager &hotKeyManager();
    void setHotKeyManager(std::shared_ptr<HotKeyManager> manager);

    DesktopNotifier &desktopNotifier();
    void setDesktopNotifier(std::shared_ptr<DesktopNotifier> notifier);

    UrlLauncher &urlLauncher();
    void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher);

    StandardFolders &standardFolders();
    void setStandardFolders(std::shared_ptr<StandardFolders> folders);

    FileDialogs &fileDialogs();
    void setFileDialogs(std::shared_ptr<FileDialogs> dialogs);

    CredentialStore &credentialStore();
    void setCredentialStore(std::shared_ptr<CredentialStore> store);

    AnalyticsClient &analytics();
    void setAnalytics(std::shared_ptr<AnalyticsClient> analytics);

    /** The one back-end client; built over the credential store on first use. */
    BackendClient &backend();
    void setBackend(std::shared_ptr<BackendClient> backend);

    DeepLinkSource &deepLinks();
    void setDeepLinks(std::shared_ptr<DeepLinkSource> source);

    /** The native side's registry of facilities, in the order it registered them. */
    void registerFacility(QString name, bool available);
    const std::vector<FacilityEntry> &facilities() const { return _facilities; }
    bool isAvailable(const QString &name) const;

    /** Drops every facility; tests start from nothing. */
    void reset();

private:
    std::shared_ptr<ProcessRunner> _processRunner;
    std::shared_ptr<Preferences> _preferences;
    std::shared_ptr<WindowManager> _windowManager;
    std::shared_ptr<HotKeyManager> _hotKeyManager;
    std::shared_ptr<DesktopNotifier> _desktopNotifier;
    std::shared_ptr<UrlLauncher> _urlLauncher;
    std::shared_ptr<StandardFolders> _standardFolders;
    std::shared_ptr<FileDialogs> _fileDialogs;
    std::shared_ptr<CredentialStore> _credentialStore;
    std::shared_ptr<AnalyticsClient> _analytics;
    std::shared_ptr<BackendClient> _backend;
    std::shared_ptr<DeepLinkSource> _deepLinks;
    std::vector<FacilityEntry> _facilities;
};

Platform &platform();

} // namespace cadro
