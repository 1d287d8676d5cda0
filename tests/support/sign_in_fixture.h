#pragma once

#include "core/app_container.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/screen_fixture.h"
#include "support/standin_process.h"
#include "support/test_support.h"
#include "ui/shell/navigator.h"

#include <QStackedWidget>
#include <QStringList>

#include <memory>

namespace cadro::test {

/**
 * The sign-in screens as a user meets them: both permissions granted, links and analytics
 * recorded, no onboarding due, screens pushed into `stack`, and the back-end stand-in with one
 * user once a test starts it.
 */
class SignInScreenFixture : public ScreenFixture
{
protected:
    SignInScreenFixture()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        platform().setProcessRunner(processes);
        processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, QStringLiteral("true\n"), {}});
        processes->onScriptContaining(QStringLiteral("automationEnabled"), {0, QStringLiteral("true\n"), {}});
        platform().setUrlLauncher(launcher);
        platform().setAnalytics(analytics);
        container.read(utilityStatesProvider).onboardingPending = false;
        // The companion's port answers the probe here with nothing behind it to ask who holds it.
        container.read(homeServicesProvider).companionPortHolder = quietHome().companionPortHolder;
        navigatorKey().attach(&stack);
    }

    /** Starts the back-end stand-in with the one user (`extra` adds options) and connects to it. */
    void startBackend(const QString &anonKey, const QString &email, const QString &password, const QStringList &extra = {})
    {
        _anonKey = anonKey;
        database = folder.file(QStringLiteral("backend.sqlite"));
        sim = startBackendSim(database, anonKey, email, password, extra);
        connectClient();
    }

    /** A client as a fresh start of the app makes it, over the same credential store. */
    void connectClient()
    {
        auto client = std::make_shared<BackendClient>(*credentials);
        client->setup(sim->address(), _anonKey);
        platform().setBackend(client);
    }

    TempFolder folder;
    ScopedPreferences preferences;
    QString database;
    std::unique_ptr<StandinProcess> sim;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    AppContainer container;
    QStackedWidget stack;

private:
    QString _anonKey;
};

} // namespace cadro::test
