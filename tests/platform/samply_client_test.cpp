#include "platform/samply_client.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/standin_process.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// The token the sim accepts by default; "other-token" gets 401 in the listing cases.
const QString simToken = QStringLiteral("sim-samply-token");

// The peak resident size of this process, in bytes.
qint64 peakResidentBytes()
{
    // VmHWM is the process's resident high-water mark; -1 means it could not be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   123456 kB" yields 123456 once the prefix is cut and the rest
        // split on spaces, then × 1024 gives bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

class SamplyClientTest : public ::testing::Test
{
protected:
    void startSim(const QStringList &options = {})
    {
        // The old sim is destroyed before its log is removed and a new one starts, so requests()
        // only holds this sim's lines.
        sim.reset();
        QFile::remove(logPath());
        sim = std::make_unique<StandinProcess>(QStringLiteral("samply_sim"),
                                               QStringList{QStringLiteral("--log"), logPath()} + options);
        // api is the base address every client call in a test receives.
        api = sim->address();
    }
    QString api;
    QString logPath() const { return folder.file(QStringLiteral("samply.log")); }
    QList<Json> requests() const { return readStandinLog(logPath()); }
    QStringList routes() const
    {
        QStringList seen;
        // at() throws if a logged line has no "route" field.
        for (const Json &line : requests())
            seen << QString::fromStdString(line.at("route").get<std::string>());
        return seen;
    }

    QString audioFile(const QString &name, qsizetype size)
    {
        const QString path = folder.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The chunk holds at most 1 MiB filled with i % 253. A 70000-byte file is one short write;
        // a 96 MiB file is 96 full ones.
        QByteArray chunk(qMin<qsizetype>(size, 1 << 20), '\0');
        for (qsizetype i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i % 253);
        for (qsizetype written = 0; written < size; written += chunk.size())
            file.write(chunk.constData(), qMin(chunk.size(), size - written));
        return path;
    }

    static QString sha1Of(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // addData reads through the device rather than loading the file whole; the digest is
        // compared with the "sha1" the sim logs for the PUT body.
        hash.addData(&file);
        return QString::fromLatin1(hash.result().toHex());
    }

    TempFolder folder;
    std::unique_ptr<StandinProcess> sim;
};

} // namespace

TEST(SamplyMimeType, BySuffix_CaseSensitive)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"take.wav", "audio/wav"},   {"take.mp3", "audio/mpeg"},  {"take.aiff", "audio/aiff"},
        {"take.aif", "audio/aiff"},  {"take.flac", "audio/flac"}, {"take.WAV", "application/octet-stream"},
        {"take.wav.zip", "application/octet-stream"},              {"take", "application/octet-stream"},
        {"mix.aif.wav", "audio/wav"},
    };
    // Only the exact lowercase suffix after the last dot counts: "take.WAV" and "take.wav.zip"
    // fall back to octet-stream, while "mix.aif.wav" is wav.
    for (const auto &[name, type] : cases)
        EXPECT_EQ(lookupMimeType(name), type) << name.toStdString();
}

TEST_F(SamplyClientTest, ListProjects_Status_OnlyTwoHundredIsAList)
{
    struct Case
    {
        QStringList options;
        QString token;
        QString failure; // empty: the list comes back
    };
    const std::vector<Case> cases{
        {{}, simToken, {}},
        {{"--status", "list=204"}, simToken, "HTTP 204: "},
        {{"--status", "list=202"}, simToken, "HTTP 202: "},
        {{"--status", "list=500"}, simToken, R"(HTTP 500: {"error":"status 500 chosen"})"},
        {{}, "other-token", R"(HTTP 401: {"error":"unauthorized"})"},
    };
    for (const Case &c : cases) {
        startSim(c.options);
        // An empty failure means success. A failure ending in ": " fixes only the prefix, because
        // the sim's reply body follows it.
        if (c.failure.isEmpty()) {
            const Json projects = run(listProjects(api, c.token));
            ASSERT_TRUE(projects.is_array());
            ASSERT_EQ(projects.size(), 3u);
            EXPECT_EQ(projects[0].at("name"), "Final mix");
        } else if (c.failure.endsWith(": ")) {
            // A 202 still carries the sim's list: the message holds the body after the status.
            EXPECT_TRUE(failureOf(listProjects(api, c.token)).startsWith(c.failure)) << c.options.join(' ').toStdString();
        } else {
            EXPECT_EQ(failureOf(listProjects(api, c.token)), c.failure) << c.options.join(' ').toStdString();
        }
        // Even failing calls must have sent the bearer token to the projects path, so the last
        // logged request is checked in every case.
        const Json request = requests().last();
        EXPECT_EQ(request.at("authorization"), ("Bearer " + c.token).toStdString());
        EXPECT_EQ(request.at("path"), "/api/v0/projects");
    }
}

TEST_F(SamplyClientTest, CreateProject_Status_TwoHundredOrTwoHundredOneSucceed)
{
    struct Case
    {
        QStringList options;
        QString failure;
    };
    const std::vector<Case> cases{
        {{}, {}}, // the sim answers 201
        {{"--status", "create=200"}, {}},
        {{"--status", "create=202"}, "Failed to create project: 202"},
        {{"--status", "create=500"}, "Failed to create project: 500"},
    };
    for (const Case &c : cases) {
        startSim(c.options);
        LogCapture log;
        // failureOf gives "<no exception>" on success, so one comparison covers both outcomes.
        EXPECT_EQ(failureOf(createProject(api, QStringLiteral("New mix"), simToken)),
                  c.failure.isEmpty() ? QStringLiteral("<no exception>") : c.failure);
        const Json request = requests().last();
        EXPECT_EQ(request.at("body"), (Json{{"name", "New mix"}}));
        EXPECT_EQ(request.at("contentType"), "application/json");
        if (c.failure == "Failed to create project: 500")
            EXPECT_TRUE(log.has(QStringLiteral(R"(Errore: 500 → {"error":"status 500 chosen"})"))) << log.dump();
    }
    // A created project is listed from then on.
    startSim();
    run(createProject(api, QStringLiteral("New mix"), simToken));
    // The sim appends created projects, so the new one is last in the next list.
    EXPECT_EQ(run(listProjects(api, simToken)).back().at("name"), "New mix");
}

TEST_F(SamplyClientTest, UploadFile_Statuses_DecideWhetherThePutRunsWhatIsLoggedAndWhetherItFails)
{
    struct Case
    {
        QStringList options;
        QStringList routes;
        QStringList logged;
        /** "" when the upload counts as done. */
        QString failure;
    };
    // An error status on the upload route stops before the PUT and says Samply refused; an error
    // on the PUT follows both routes and says the upload failed. A 202 on the upload route still
    // counts as success.
    const std::vector<Case> cases{
        {{}, {"upload", "put"}, {"file correctly uploaded!"}, {}},
        {{"--status", "upload=201"}, {"upload", "put"}, {"file correctly uploaded!"}, {}},
        {{"--status", "upload=202"}, {"upload", "put"}, {"file correctly uploaded!"}, {}},
        {{"--status", "put=201"}, {"upload", "put"}, {"file correctly uploaded!"}, {}},
        {{"--status", "put=403"},
         {"upload", "put"},
         {"upload error: 403", R"({"error":"status 403 chosen"})"},
         "The upload of Mix 1.aif failed: HTTP 403"},
        {{"--status", "put=500"}, {"upload", "put"}, {"upload error: 500"}, "The upload of Mix 1.aif failed: HTTP 500"},
        {{"--status", "upload=500"}, {"upload"}, {"error in request: 500"}, "Samply refused the upload of Mix 1.aif: HTTP 500"},
        {{"--status", "upload=403"}, {"upload"}, {"error in request: 403"}, "Samply refused the upload of Mix 1.aif: HTTP 403"},
    };
    const QString path = audioFile(QStringLiteral("Mix 1.aif"), 4096);
    for (const Case &c : cases) {
        startSim(c.options);
        LogCapture log;
        const QString failure = failureOf(uploadFileToProject(api, QStringLiteral("p-102"), simToken, path));

        const std::string what = c.options.join(' ').toStdString();
        EXPECT_EQ(failure, c.failure.isEmpty() ? QStringLiteral("<no exception>") : c.failure) << what;
        EXPECT_EQ(routes(), c.routes) << what;
        // The request line with the suffix's MIME type and the byte count is logged before either
        // step, whatever follows.
        EXPECT_TRUE(log.has(QStringLiteral("requesting upload URL for Mix 1.aif (audio/aiff, 4096 bytes)...")))
            << log.dump();
        for (const QString &line : c.logged)
            EXPECT_TRUE(log.has(line)) << line.toStdString() << "\n" << log.dump();
        // The success line appears exactly when no failure is expected.
        EXPECT_EQ(log.has(QStringLiteral("file correctly uploaded!")), c.failure.isEmpty()) << what;
    }
}

TEST_F(SamplyClientTest, UploadFile_SignedPut_CarriesTheMetadataAndTheWholeFile)
{
    startSim();
    const QString path = audioFile(QStringLiteral("Bass.wav"), 70000);
    run(uploadFileToProject(api, QStringLiteral("p-101"), simToken, path));

    const QList<Json> seen = requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].at("path"), "/api/v0/projects/p-101/files");
    // The first request gives the API the file's MIME type, name and size before any file byte is
    // sent.
    EXPECT_EQ(seen[0].at("body"), (Json{{"mimeType", "audio/wav"}, {"name", "Bass.wav"}, {"size", 70000}}));
    EXPECT_EQ(seen[1].at("method"), "PUT");
    EXPECT_EQ(seen[1].at("contentType"), "audio/wav");
    EXPECT_EQ(seen[1].at("headers"), (Json{{"x-goog-meta-boxpath", "/Bass.wav"},
                                           {"x-goog-meta-destination", "projects/p-101/Bass.wav"},
                                           {"x-goog-meta-projectid", "p-101"}}));
    // The bucket is not Samply: the bearer token stays with the API.
    EXPECT_EQ(seen[1].at("authorization"), "");
    EXPECT_EQ(seen[1].at("size"), 70000);
    // Size and SHA-1 of the received body match the file on disk, so the whole file arrived
    // unchanged.
    EXPECT_EQ(seen[1].at("sha1"), sha1Of(path).toStdString());
}

TEST_F(SamplyClientTest, UploadFile_LargeFile_IsStreamedNotHeldWhole)
{
    startSim();
    constexpr qsizetype size = 96 * 1024 * 1024;
    // 96 MiB is three times the 32 MiB growth allowed below, so holding the file whole would break
    // the bound.
    const QString path = audioFile(QStringLiteral("Long bounce.wav"), size);
    const qint64 before = peakResidentBytes();
    ASSERT_GT(before, 0);

    run(uploadFileToProject(api, QStringLiteral("p-101"), simToken, path));

    const QList<Json> seen = requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].at("size"), size);
    EXPECT_EQ(seen[1].at("sha1"), sha1Of(path).toStdString());
    // Read whole, the file alone would lift the peak by its size. AddressSanitizer keeps freed
    // blocks in quarantine, so there the peak says nothing about what was held at once.
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the resident peak is not measured under AddressSanitizer";
#endif
#endif
    // The peak covers the whole process's life, so only its growth across the upload is measured.
    EXPECT_LT(peakResidentBytes() - before, 32 * 1024 * 1024);
}

TEST_F(SamplyClientTest, Calls_StalledPeer_TimeOutAsFailedRequests)
{
    // The client reads its progress timeout from the platform preferences; 2000 ms keeps each
    // stalled case short.
    platform().preferences().setInt(QString::fromLatin1(samplyProgressTimeoutKey), 2000);
    struct Case
    {
        QString stalled;
        std::function<QCoro::Task<>()> call;
    };
    const QString path = audioFile(QStringLiteral("Kick.wav"), 2048);
    // The "put" and "upload" cases make the same call and differ only in the stalled route. With
    // "put" stalled the upload route has already answered; with "upload" stalled the PUT is never
    // reached.
    const std::vector<Case> cases{
        {"put", [&]() -> QCoro::Task<> { co_await uploadFileToProject(api, "p-101", simToken, path); }},
        {"upload", [&]() -> QCoro::Task<> { co_await uploadFileToProject(api, "p-101", simToken, path); }},
        {"list", [&]() -> QCoro::Task<> { co_await listProjects(api, simToken); }},
        {"create", [&]() -> QCoro::Task<> { co_await createProject(api, "Stuck", simToken); }},
    };
    for (const Case &c : cases) {
        startSim({QStringLiteral("--stall"), c.stalled});
        QElapsedTimer clock;
        clock.start();
        // The 30 s bound shows the 2 s setting ended each stall rather than a much longer wait.
        EXPECT_EQ(failureOf(c.call()), "Receive timeout") << c.stalled.toStdString();
        EXPECT_LT(clock.elapsed(), 30000);
        // The stalled route is the last one logged, so the client did not move past it.
        EXPECT_EQ(routes().last(), c.stalled);
    }
}

TEST_F(SamplyClientTest, UploadFile_UnknownProjectAndNoServiceFail)
{
    // A project the sim does not know answers 404; an unreachable service fails too.
    startSim();
    const QString path = audioFile(QStringLiteral("Snare.wav"), 100);
    LogCapture log;
    EXPECT_EQ(failureOf(uploadFileToProject(api, QStringLiteral("nope"), simToken, path)),
              "Samply refused the upload of Snare.wav: HTTP 404");
    EXPECT_TRUE(log.has(QStringLiteral("error in request: 404"))) << log.dump();

    // A port from freePort with no sim behind it gives a network error instead of an HTTP status.
    api = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
    EXPECT_EQ(failureOf(uploadFileToProject(api, QStringLiteral("p-101"), simToken, path)), "Network error occurred");
}

TEST_F(SamplyClientTest, UploadFile_ProjectId_StaysOnePathSegment)
{
    // The listed project id holds "..", "?" and "#"; the client must keep it one path segment so
    // the sim matches the project and both steps run.
    startSim({"--projects", R"([{"id":"../../x?y=1#z","name":"Odd"}])"});
    const QString path = audioFile(QStringLiteral("Hat.wav"), 10);
    LogCapture log;
    run(uploadFileToProject(api, QStringLiteral("../../x?y=1#z"), simToken, path));

    ASSERT_EQ(routes(), (QStringList{"upload", "put"}));
    EXPECT_TRUE(log.has(QStringLiteral("file correctly uploaded!"))) << log.dump();
}

// A sign-in that runs out between two uploads: the second fails with the status Samply gave, so
// the caller can tell the user to sign in again; the token the sign-in hands out next works.
TEST_F(SamplyClientTest, UploadFile_TokenTakenBack_FailsWith401_TheNextSignInsTokenWorks)
{
    startSim({"--revoke-token-after", "1"});
    const QString path = audioFile(QStringLiteral("Kick.wav"), 64);
    // The sim takes the token back after this first upload, so the second is refused at the upload
    // route.
    run(uploadFileToProject(api, QStringLiteral("p-101"), simToken, path));
    try {
        run(uploadFileToProject(api, QStringLiteral("p-101"), simToken, path));
        ADD_FAILURE() << "the second upload went through";
    } catch (const SamplyStatusError &error) {
        EXPECT_EQ(error.status(), 401);
        // storage() is false for this failure, which came at the upload route: the route list
        // below shows no PUT after it.
        EXPECT_FALSE(error.storage());
        EXPECT_STREQ(error.what(), "Samply refused the upload of Kick.wav: HTTP 401");
    }
    EXPECT_EQ(failureOf(listProjects(api, simToken)), R"(HTTP 401: {"error":"unauthorized"})");
    // The next sign-in's token is the old one with "-2" appended; it lists and uploads again.
    EXPECT_EQ(run(listProjects(api, simToken + "-2")).size(), 3u);
    run(uploadFileToProject(api, QStringLiteral("p-101"), simToken + "-2", path));
    // First upload's two steps, the refused upload, the failed and the successful list, then the
    // last upload's two steps.
    EXPECT_EQ(routes(), (QStringList{"upload", "put", "upload", "list", "list", "upload", "put"}));
}
