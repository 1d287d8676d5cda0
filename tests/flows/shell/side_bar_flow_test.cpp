// The rail's sign-out without the rail: what it drops, and what stops it.
#include "flows/import/file_notifier.h"
#include "flows/shell/side_bar_flow.h"

#include "core/app_container.h"
#include "daw/services/manager_repository.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/log_capture.h"
#include "support/quiet_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// A store that cannot forget the session: the back-end's sign-out fails.
class UnforgettingStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    // Every call that would delete a stored entry throws, so a sign-out that reaches the store
    // fails with this text; the second test expects exactly it back from signOut.
    QCoro::Task<> remove(QString) override { throw std::runtime_error("the keyring is locked"); }
};

class SideBarFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing listens for the companion manager.
        platform().preferences().setInt(QString::fromLatin1(managerPortKey), freePort());
        // Seeds one value in each piece of state sign-out resets (module "Export", one track, one
        // history entry, one file), so every emptiness check in the tests sees a real change.
        container.read(utilityStatesProvider).currentModule = QStringLiteral("Export");
        tracks()->push_back(std::make_shared<Instrument>(QStringLiteral("Kick"), QStringLiteral("Kick"), Argb(0xFF102E52),
                                                         Json::object(), QStringLiteral("kick"),
                                                         makeFile(QStringLiteral("/a/Kick.wav"))));
        container.read(instrumentNotifierProvider).history.push_back(Json{{"kind", "rename"}});
        container.read(fileProvider).addFiles({makeFile(QStringLiteral("/a/Kick.wav"))});
    }

    std::shared_ptr<InstrumentList> tracks() { return container.read(instrumentNotifierProvider).tracks; }

    LogCapture log;
    AppContainer container;
    // Built from container, which is declared above it and so constructed first; declaring flow
    // earlier would hand it an unbuilt container.
    SideBarFlow flow{container};
};

} // namespace

TEST_F(SideBarFlowTest, SignOut_GivesNewEmptyListsAndMarksImport_AManagerDownIsOnlyLogged)
{
    // Keeps the pre-sign-out list alive: had sign-out cleared it in place, held would be empty
    // too, so its size of 1 shows a fresh list was installed.
    const auto held = tracks();
    run(flow.signOut());
    EXPECT_TRUE(tracks()->empty());
    EXPECT_EQ(held->size(), 1u) << "a new list, not the old one emptied";
    EXPECT_TRUE(container.read(instrumentNotifierProvider).history.empty());
    EXPECT_TRUE(container.read(fileProvider).files->empty());
    EXPECT_EQ(container.read(utilityStatesProvider).currentModule, QStringLiteral("Import"));
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Error logging out: "))) << log.dump();
}

TEST_F(SideBarFlowTest, SignOut_ThatTheBackEndRefuses_ChangesNothing)
{
    installBackend(std::make_shared<UnforgettingStore>());
    EXPECT_EQ(failureOf(flow.signOut()), QStringLiteral("the keyring is locked"));
    EXPECT_EQ(tracks()->size(), 1u);
    EXPECT_EQ(container.read(fileProvider).files->size(), 1u);
    EXPECT_EQ(container.read(utilityStatesProvider).currentModule, QStringLiteral("Export"));
    EXPECT_FALSE(log.hasPrefix(QStringLiteral("Error logging out: ")));
}
