/*
 * Tests requestManager against a local test server whose port is stored under managerPortKey in
 * the preferences. The request is sent to that port. A 2xx body comes back as bytes, an error
 * status raises HttpError, and a refused connection also throws.
 */
#include "daw/services/manager_repository.h"

#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/companion_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(ManagerRepository, Requests_GoToTheManagerPortSetting_AndFailOnRefusalOrErrorStatus)
{
    test::CompanionTestServer manager(test::CompanionTestServer::Peer::other);
    // requestManager reads this preference to pick its port, so it must be set before each call.
    platform().preferences().setInt(QString::fromLatin1(managerPortKey), manager.port());
    manager.answer(QStringLiteral("/module"), {200, "ok", "text/plain"});
    manager.answer(QStringLiteral("/update"), {500, "broken", "text/plain"});

    // The path and query are passed through as given: the server sees one GET whose module
    // parameter is "import".
    EXPECT_EQ(test::run(requestManager(QStringLiteral("/module?module=import"))), QByteArray("ok"));
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0].method, QStringLiteral("GET"));
    EXPECT_EQ(manager.requests[0].query(QStringLiteral("module")), QStringLiteral("import"));

    // The 500 reply's body "broken" is not returned; the status alone makes the call throw
    // HttpError.
    EXPECT_THROW(test::run(requestManager(QStringLiteral("/update"))), HttpError);

    // Nothing listens on the port any more.
    {
        // The server lives only inside this block. Its port is stored and then released when the
        // block ends, so the next request finds nothing listening.
        test::CompanionTestServer gone(test::CompanionTestServer::Peer::other);
        platform().preferences().setInt(QString::fromLatin1(managerPortKey), gone.port());
    }
    // Only that some exception is raised is checked, not its type.
    EXPECT_ANY_THROW(test::run(requestManager(QStringLiteral("/logout"))));
}
