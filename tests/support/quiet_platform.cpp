/*
 * Resets the global platform and installs a test double for each facility tests are expected to
 * reach. It also installs a back-end client paired with its credential store.
 */
#include "support/quiet_platform.h"

#include "platform/backend_client.h"
#include "platform/deep_link_source.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"

#include <QTemporaryDir>

#include <memory>

namespace cadro::test {

namespace {

// The preference file of the running test; replaced, and so removed, by the next one.
std::unique_ptr<QTemporaryDir> g_preferencesFolder;

} // namespace

void installQuietPlatform()
{
    Platform &facilities = platform();
    facilities.reset();
    // Assigning the new folder destroys the previous test's folder, which removes its preference
    // file.
    g_preferencesFolder = std::make_unique<QTemporaryDir>();
    facilities.setPreferences(std::make_shared<Preferences>(g_preferencesFolder->filePath(QStringLiteral("preferences.ini"))));
    installBackend();
    facilities.setAnalytics(std::make_shared<RecordingAnalytics>());
    // The notifier and the hot-key manager share one call list, so their calls are recorded
    // together, in order.
    auto calls = std::make_shared<QStringList>();
    facilities.setDesktopNotifier(std::make_shared<FakeDesktopNotifier>(calls));
    facilities.setHotKeyManager(std::make_shared<FakeHotKeyManager>(calls));
    facilities.setUrlLauncher(std::make_shared<RecordingUrlLauncher>());
    facilities.setFileDialogs(std::make_shared<FakeFileDialogs>());
    facilities.setDeepLinks(std::make_shared<DeepLinkSource>());
    installFakeAudioPlayers();
}

BackendClient &installBackend(std::shared_ptr<CredentialStore> credentials)
{
    if (!credentials)
        credentials = std::make_shared<InMemoryCredentialStore>();
    // The client is built over the store before the pointer moves into the platform, which from
    // then on keeps the store alive.
    auto backend = std::make_shared<BackendClient>(*credentials);
    platform().setCredentialStore(std::move(credentials));
    platform().setBackend(backend);
    return *backend;
}

} // namespace cadro::test
