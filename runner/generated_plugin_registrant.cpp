/*
 * Fills the platform's facility registry in a fixed order, marking each facility available or not,
 * and installs the real object behind most available ones. Each registerFacility call sits next to
 * the setter that provides it, so the flag and the object go in together. File drop, window close
 * interception and screen info are marked available with no object set here. Status icon, video
 * playback and web view are registered as unavailable. After the registry, the services that have
 * no registry entry are set.
 */
#include "generated_plugin_registrant.h"

#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/credential_store.h"
#include "platform/deep_link_source.h"
#include "platform/desktop_notifier.h"
#include "platform/gui/desktop_url_launcher.h"
#include "platform/gui/qt_audio_player.h"
#include "platform/gui/qt_file_dialogs.h"
#include "platform/gui/qt_hot_key_manager.h"
#include "platform/gui/qt_window_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/standard_folders.h"

#include <QMainWindow>

#include <memory>

namespace cadro {

void registerGeneratedPlugins(Platform &platform, QMainWindow &window)
{
    // The only place the real facilities are made. Those this OS lacks are registered all
    // the same, marked unavailable, so the order stays whole.
    platform.registerFacility(QStringLiteral("deep_links"), true);
    platform.setDeepLinks(std::make_shared<DeepLinkSource>());
    platform.registerFacility(QStringLiteral("audio_playback"), true);
    // A factory, not an instance: every call yields a fresh player, owned by the caller through
    // unique_ptr.
    platform.setAudioPlayerFactory([] { return std::make_unique<QtAudioPlayer>(); });
    platform.registerFacility(QStringLiteral("file_drop"), true);
    platform.registerFacility(QStringLiteral("window_close_interception"), true);
    platform.registerFacility(QStringLiteral("hot_keys"), true);
    platform.setHotKeyManager(std::make_shared<QtHotKeyManager>());
    platform.registerFacility(QStringLiteral("notifications"), true);
    platform.setDesktopNotifier(std::make_shared<DBusDesktopNotifier>());
    platform.registerFacility(QStringLiteral("standard_folders"), true);
    platform.setStandardFolders(std::make_shared<QtStandardFolders>());
    platform.registerFacility(QStringLiteral("analytics"), true);
    platform.setAnalytics(std::make_shared<HttpAnalyticsClient>());
    platform.registerFacility(QStringLiteral("screen_info"), true);
    platform.registerFacility(QStringLiteral("preferences"), true);
    platform.setPreferences(openPreferenceStore());
    platform.registerFacility(QStringLiteral("status_icon"), false);
    platform.registerFacility(QStringLiteral("url_launcher"), true);
    platform.setUrlLauncher(std::make_shared<DesktopUrlLauncher>());
    platform.registerFacility(QStringLiteral("video_playback"), false);
    platform.registerFacility(QStringLiteral("web_view"), false);
    platform.registerFacility(QStringLiteral("window_manager"), true);
    platform.setWindowManager(std::make_shared<QtWindowManager>(&window));

    // What the app needs beyond the registry: child processes, dialogs, secrets, the back-end.
    platform.setProcessRunner(std::make_shared<QProcessRunner>());
    platform.setFileDialogs(std::make_shared<QtFileDialogs>());
    // One credential store serves both the platform and the back-end client, which is handed a
    // reference to it, so the store is made before both.
    auto credentials = std::make_shared<KeychainCredentialStore>();
    platform.setCredentialStore(credentials);
    platform.setBackend(std::make_shared<BackendClient>(*credentials));
}

} // namespace cadro
