/*
 * Checks SamplyArtwork's fetching against a local CompanionTestServer. Each listed address outside
 * the server answers unavailable. The first request for a server address reports loading and
 * fetches it, and a repeat while loading sends nothing new. Once both answers arrive, the served
 * picture reads as arrived with its bytes, the 404 address as unavailable with no data, and the
 * server has seen exactly two requests.
 */
#include "flows/export/samply_artwork.h"

#include "support/companion_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

using Status = SamplyArtwork::Status;

TEST(SamplyArtwork, OnlyAWebAddressIsFetched_OnceEach)
{
    CompanionTestServer server(CompanionTestServer::Peer::other);
    server.answer(QStringLiteral("/a.png"), {200, QByteArray("picture bytes"), "image/png"});
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    SamplyArtwork artwork;
    int notices = 0;
    QObject::connect(&artwork, &ChangeNotifier::changed, [&] { ++notices; });

    // Addresses the project's owner may have put there that point anywhere but the web.
    for (const QString &address : {QString(), QStringLiteral("file:///etc/hosts"), QStringLiteral("data:image/png;base64,AAAA"),
                                   QStringLiteral("ftp://example.com/a.png"), QStringLiteral("/artwork/relative.png"),
                                   QStringLiteral("http://example.com/a.png")}) {
        EXPECT_EQ(artwork.request(address), Status::unavailable) << address.toStdString();
    }

    EXPECT_EQ(artwork.request(base + "/a.png"), Status::loading);
    EXPECT_EQ(artwork.request(base + "/a.png"), Status::loading) << "asked once";
    EXPECT_EQ(artwork.request(base + "/missing.png"), Status::loading);
    // The test waits for two notices, one for each fetched address.
    ASSERT_TRUE(waitUntil([&] { return notices == 2; }));
    EXPECT_EQ(artwork.request(base + "/a.png"), Status::arrived);
    EXPECT_EQ(artwork.data(base + "/a.png"), QByteArray("picture bytes"));
    EXPECT_EQ(artwork.request(base + "/missing.png"), Status::unavailable) << "a 404 leaves the default picture";
    EXPECT_TRUE(artwork.data(base + "/missing.png").isEmpty());
    EXPECT_EQ(server.requests.size(), 2u);
}

} // namespace
