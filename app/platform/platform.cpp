/*
 * Holds the one Platform of the process and its facility slots. Each setter stores a shared
 * pointer, and each getter hands out a reference through installed(), which records a miss and
 * throws MissingFacility when the slot is empty. Only the process runner and preference setters
 * answer the value they replace. Audio players come from a factory, a new one per call, with the
 * same miss handling.
 */
#include "platform/platform.h"

#include <utility>

namespace cadro {

Platform &platform()
{
    // A function-local static is built on the first call, once even when threads race to it, and
    // lives until the program exits.
    static Platform instance;
    return instance;
}

template<typename T>
T &Platform::installed(const std::shared_ptr<T> &slot, const char *name)
{
    if (!slot) {
        // The miss is recorded before the throw, so it stays even when a caller catches the
        // exception, as the permission probes do. Two asks with no runner installed leave
        // {"process runner", "process runner"}; repeats are kept.
        _misses.append(QString::fromLatin1(name));
        throw MissingFacility(std::string("No ") + name + " installed");
    }
    // The reference lives only as long as some shared_ptr keeps the object; replacing the slot or
    // calling reset() can end it.
    return *slot;
}

ProcessRunner &Platform::processRunner()
{
    return installed(_processRunner, "process runner");
}

std::shared_ptr<ProcessRunner> Platform::setProcessRunner(std::shared_ptr<ProcessRunner> value)
{
    // Passing nullptr empties the slot, and processRunner() then throws again.
    return std::exchange(_processRunner, std::move(value));
}

Preferences &Platform::preferences()
{
    return installed(_preferences, "preference store");
}

std::shared_ptr<Preferences> Platform::setPreferences(std::shared_ptr<Preferences> value)
{
    return std::exchange(_preferences, std::move(value));
}

WindowManager &Platform::windowManager()
{
    return installed(_windowManager, "window manager");
}

void Platform::setWindowManager(std::shared_ptr<WindowManager> value)
{
    _windowManager = std::move(value);
}

HotKeyManager &Platform::hotKeyManager()
{
    return installed(_hotKeyManager, "hot key manager");
}

void Platform::setHotKeyManager(std::shared_ptr<HotKeyManager> value)
{
    _hotKeyManager = std::move(value);
}

DesktopNotifier &Platform::desktopNotifier()
{
    return installed(_desktopNotifier, "desktop notifier");
}

void Platform::setDesktopNotifier(std::shared_ptr<DesktopNotifier> value)
{
    _desktopNotifier = std::move(value);
}

UrlLauncher &Platform::urlLauncher()
{
    return installed(_urlLauncher, "URL launcher");
}

void Platform::setUrlLauncher(std::shared_ptr<UrlLauncher> value)
{
    _urlLauncher = std::move(value);
}

StandardFolders &Platform::standardFolders()
{
    return installed(_standardFolders, "standard folders");
}

void Platform::setStandardFolders(std::shared_ptr<StandardFolders> value)
{
    _standardFolders = std::move(value);
}

FileDialogs &Platform::fileDialogs()
{
    return installed(_fileDialogs, "file dialogs");
}

void Platform::setFileDialogs(std::shared_ptr<FileDialogs> value)
{
    _fileDialogs = std::move(value);
}

CredentialStore &Platform::credentialStore()
{
    return installed(_credentialStore, "credential store");
}

void Platform::setCredentialStore(std::shared_ptr<CredentialStore> value)
{
    _credentialStore = std::move(value);
}

AnalyticsClient &Platform::analytics()
{
    return installed(_analytics, "analytics client");
}

void Platform::setAnalytics(std::shared_ptr<AnalyticsClient> value)
{
    _analytics = std::move(value);
}

BackendClient &Platform::backend()
{
    return installed(_backend, "back-end client");
}

void Platform::setBackend(std::shared_ptr<BackendClient> value)
{
    _backend = std::move(value);
}

DeepLinkSource &Platform::deepLinks()
{
    return installed(_deepLinks, "deep-link source");
}

void Platform::setDeepLinks(std::shared_ptr<DeepLinkSource> value)
{
    _deepLinks = std::move(value);
}

std::unique_ptr<AudioPlayer> Platform::createAudioPlayer()
{
    if (!_audioPlayers) {
        _misses.append(QStringLiteral("audio player"));
        throw MissingFacility("No audio player installed");
    }
    // The factory runs on every call, so no two callers share a player.
    return _audioPlayers();
}

void Platform::setAudioPlayerFactory(AudioPlayerFactory factory)
{
    _audioPlayers = std::move(factory);
}

// Assigns a fresh Platform: each slot lets go of its object, which is destroyed unless another
// owner keeps it, and the miss list empties.
void Platform::reset()
{
    *this = Platform();
}

QStringList Platform::takeMisses()
{
    // Swaps in an empty list, so a second call right after answers nothing.
    return std::exchange(_misses, {});
}

} // namespace cadro
