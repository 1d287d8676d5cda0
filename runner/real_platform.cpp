/*
 * Builds the concrete facilities and hands each to the platform through its setter, with the
 * window manager tied to the given main window. It sets the same objects as
 * registerGeneratedPlugins but records no facility availability.
 */
#include "real_platform.h"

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

void installRealPlatform(Platform &platform, QMainWindow &window)
{
    // The only place the real facilities are made.
    platform.setDeepLinks(std::make_shared<DeepLinkSource>());
    // A factory: each call makes a new player owned through unique_ptr.
    platform.setAudioPlayerFactory([] { return std::make_unique<QtAudioPlayer>(); });
    platform.setHotKeyManager(std::make_shared<QtHotKeyManager>());
    platform.setDesktopNotifier(std::make_shared<DBusDesktopNotifier>());
    platform.setStandardFolders(std::make_shared<QtStandardFolders>());
    platform.setAnalytics(std::make_shared<HttpAnalyticsClient>());
    platform.setPreferences(openPreferenceStore());
    platform.setUrlLauncher(std::make_shared<DesktopUrlLauncher>());
    platform.setWindowManager(std::make_shared<QtWindowManager>(&window));
    platform.setProcessRunner(std::make_shared<QProcessRunner>());
    platform.setFileDialogs(std::make_shared<QtFileDialogs>());
    // The credential store is made first because the back-end client is built over a reference to
    // it. The same instance is also set on the platform.
    auto credentials = std::make_shared<KeychainCredentialStore>();
    platform.setCredentialStore(credentials);
    platform.setBackend(std::make_shared<BackendClient>(*credentials));
}

} // namespace cadro
