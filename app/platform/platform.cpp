#include "platform/platform.h"

#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/credential_store.h"
#include "platform/deep_link_source.h"
#include "platform/desktop_notifier.h"
#include "platform/file_dialogs.h"
#include "platform/hot_key_manager.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/standard_folders.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"

#include <stdexcept>

#include <utility>

namespace cadro {

namespace {

template<typename T, typename Make>
T &orMake(std::shared_ptr<T> &slot, Make make)
{
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

Platform &platform()
{
    static Platform instance;
    return instance;
}

ProcessRunner &Platform::processRunner()
{
    return orMake(_processRunner, [] { return std::make_shared<QProcessRunner>(); });
}

std::shared_ptr<ProcessRunner> Platform::setProcessRunner(std::shared_ptr<ProcessRunner> runner)
{
    return std::exchange(_processRunner, std::move(runner));
}

Preferences &Platform::preferences()
{
    return orMake(_preferences, [] {
        const QString file = qEnvironmentVariable("CADRO_PREFERENCES");
        return file.isEmpty() ? std::make_shared<Preferences>() : std::make_shared<Preferences>(file);
    });
}

std::shared_ptr<Preferences> Platform::setPreferences(std::shared_ptr<Preferences> preferences)
{
    return std::exchange(_preferences, std::move(preferences));
}

WindowManager &Platform::windowManager()
{
    if (!_windowManager)
        throw std::runtime_error("No window manager registered");
    return *_windowManager;
}

void Platform::setWindowManager(std::shared_ptr<WindowManager> manager)
{
    _windowManager = std::move(manager);
}

HotKeyManager &Platform::hotKeyManager()
{
    return orMake(_hotKeyManager, [] { return std::make_shared<QtHotKeyManager>(); });
}

void Platform::setHotKeyManager(std::shared_ptr<HotKeyManager> manager)
{
    _hotKeyManager = std::move(manager);
}

DesktopNotifier &Platform::desktopNotifier()
{
    return orMake(_desktopNotifier, [] { return std::make_shared<DBusDesktopNotifier>(); });
}

void Platform::setDesktopNotifier(std::shared_ptr<DesktopNotifier> notifier)
{
    _desktopNotifier = std::move(notifier);
}

UrlLauncher &Platform::urlLauncher()
{
    return orMake(_urlLauncher, [] { return std::make_shared<DesktopUrlLauncher>(); });
}

void Platform::setUrlLauncher(std::shared_ptr<UrlLauncher> launcher)
{
    _urlLauncher = std::move(launcher);
}

StandardFolders &Platform::standardFolders()
{
    return orMake(_standardFolders, [] { return std::make_shared<QtStandardFolders>(); });
}

void Platform::setStandardFolders(std::shared_ptr<StandardFolders> folders)
{
    _standardFolders = std::move(folders);
}

FileDialogs &Platform::fileDialogs()
{
    return orMake(_fileDialogs, [] { return std::make_shared<QtFileDialogs>(); });
}

void Platform::setFileDialogs(std::shared_ptr<FileDialogs> dialogs)
{
    _fileDialogs = std::move(dialogs);
}

CredentialStore &Platform::credentialStore()
{
    return orMake(_credentialStore, [] { return std::make_shared<KeychainCredentialStore>(); });
}

void Platform::setCredentialStore(std::shared_ptr<CredentialStore> store)
{
    _credentialStore = std::move(store);
}

AnalyticsClient &Platform::analytics()
{
    return orMake(_analytics, [] { return std::make_shared<HttpAnalyticsClient>(); });
}

void Platform::setAnalytics(std::shared_ptr<AnalyticsClient> analytics)
{
    _analytics = std::move(analytics);
}

BackendClient &Platform::backend()
{
    return orMake(_backend, [this] { return std::make_shared<BackendClient>(credentialStore()); });
}

void Platform::setBackend(std::shared_ptr<BackendClient> backend)
{
    _backend = std::move(backend);
}

DeepLinkSource &Platform::deepLinks()
{
    return orMake(_deepLinks, [] { return std::make_shared<DeepLinkSource>(); });
}

void Platform::setDeepLinks(std::shared_ptr<DeepLinkSource> source)
{
    _deepLinks = std::move(source);
}

void Platform::registerFacility(QString name, bool available)
{
    _facilities.push_back({std::move(name), available});
}

bool Platform::isAvailable(const QString &name) const
{
    for (const FacilityEntry &entry : _facilities) {
        if (entry.name == name)
            return entry.available;
    }
    return false;
}

void Platform::reset()
{
    *this = Platform();
}

} // namespace cadro
