#pragma once

#include "platform/audio_player.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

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

/** Asking for a facility nobody installed; the message names the facility. */
class MissingFacility : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

/**
 * The one place where the app reaches its platform facilities. Nothing is created here:
 * the program installs the real facilities once at start-up, tests install fakes. Asking
 * for one nobody installed throws MissingFacility and records the miss, so a miss inside a
 * detached task, which only gets logged, still shows.
 */
class Platform
{
public:
    ProcessRunner &processRunner();
    /** Answers the runner it replaces, so a test can put it back. */
    std::shared_ptr<ProcessRunner> setProcessRunner(std::shared_ptr<ProcessRunner> runner);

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

    /** The one back-end client. */
    BackendClient &backend();
    void setBackend(std::shared_ptr<BackendClient> backend);

    DeepLinkSource &deepLinks();
    void setDeepLinks(std::shared_ptr<DeepLinkSource> source);

    /** A new preview player; each owner keeps its own. */
    std::unique_ptr<AudioPlayer> createAudioPlayer();
    void setAudioPlayerFactory(AudioPlayerFactory factory);

    /** Drops every facility and every recorded miss; tests start from nothing. */
    void reset();

    /** The facilities asked for but missing since the last call, by name, in order. */
    QStringList takeMisses();

private:
    template<typename T>
    T &installed(const std::shared_ptr<T> &slot, const char *name);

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
    AudioPlayerFactory _audioPlayers;
    QStringList _misses;
};

Platform &platform();

} // namespace cadro
