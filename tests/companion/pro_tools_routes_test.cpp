#include "daw/pro_tools/pro_tools_automations.h"
#include "companion_process.h"
#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

QProcessEnvironment ptslAt(const QString &address)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CADRO_PTSL_ADDRESS"), address);
    return environment;
}

Json albumSession()
{
    return Json::parse(R"({
        "name": "Album Mix", "path": "/Sessions/Album Mix/Album Mix.ptx",
        "sample_rate": "SR_96000", "bit_depth": "Bit32Float",
        "tracks": [
            {"name": "Drums", "type": "TT_RoutingFolder", "id": "f-1", "selected": true, "color": "#FF102E52"},
            {"name": "Kick", "parent_folder_name": "Drums", "id": "t-2", "selected": true, "color": "#ff7f0000"},
            {"name": "Snare", "id": "t-3"},
            {"name": "Verb", "type": "TT_Aux", "id": "t-4", "selected": true, "color": "red"},
            {"name": "Keys", "type": "TT_Midi", "id": "t-5", "selected": true}
        ]
    })");
}

TEST(ProToolsRoutes, SessionName_AnswersTheOpenSession)
{
    PtslSimProcess sim(albumSession());
    CompanionProcess server(ptslAt(sim.address()));
    const CompanionReply reply = server.get("/session_name");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const Json session = reply.json();
    EXPECT_EQ(session["message"], "Album Mix");
    EXPECT_EQ(session["session_path"], "/Sessions/Album Mix/Album Mix.ptx");
    EXPECT_EQ(session["sample_rate"], 96000);
    EXPECT_EQ(session["bit_depth"], 32);
}

TEST(ProToolsRoutes, SessionName_CodeThatStandsForNoNumber_Answers502NamingIt)
{
    struct Case
    {
        const char *key;
        const char *code;
        const char *error;
    };
    for (const Case &c : {Case{"sample_rate", "SR_None", R"(Pro Tools answered an unexpected sample rate: "SR_None")"},
                          Case{"bit_depth", "Bit24x", R"(Pro Tools answered an unexpected bit depth: "Bit24x")"}}) {
        SCOPED_TRACE(c.code);
        Json session = albumSession();
        session[c.key] = c.code;
        PtslSimProcess sim(session);
        CompanionProcess server(ptslAt(sim.address()));
        const CompanionReply reply = server.get("/session_name");
        EXPECT_EQ(reply.status, 502);
        EXPECT_EQ(reply.json().value("error", ""), c.error) << reply.body.toStdString();
    }
}

TEST(ProToolsRoutes, SelectedTracks_AnswerWhatTheAppReads)
{
    PtslSimProcess sim(albumSession());
    CompanionProcess server(ptslAt(sim.address()));
    const CompanionReply reply = server.get("/get_selected_tracks");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json(), Json::parse(R"({"tracks": [
        {"name": "Drums", "type": 0, "id": "f-1", "color": "#FF102E52"},
        {"name": "Kick", "type": 2, "id": "t-2", "color": "#ff7f0000"},
        {"name": "Verb", "type": 1, "id": "t-4"},
        {"name": "Keys", "type": 2, "id": "t-5", "color": "#FF7F7F7F"}
    ]})"));

    // The app's own reader takes it as it is.
    const TrackList tracks = ProToolsAutomations::tracksFromReply(reply.json());
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0]->type, TrackType::routingFolder);
    EXPECT_EQ(tracks[1]->color, 0xFF7F0000u);
    EXPECT_EQ(tracks[2]->type, TrackType::aux);
}

TEST(ProToolsRoutes, NoSessionOpen_Answers502WithProToolsError)
{
    Json session = albumSession();
    session["open"] = false;
    PtslSimProcess sim(session);
    CompanionProcess server(ptslAt(sim.address()));
    for (const QByteArray path : {"/session_name", "/get_selected_tracks"}) {
        const CompanionReply reply = server.get(path);
        EXPECT_EQ(reply.status, 502) << path.toStdString();
        EXPECT_NE(reply.json().value("error", "").find("no session is open"), std::string::npos) << reply.body.toStdString();
    }
}

TEST(ProToolsRoutes, ProToolsNotRunning_Answers503AndTheServerGoesOn)
{
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(freePort());
    CompanionProcess server(ptslAt(nobody));
    for (const QByteArray path : {"/session_name", "/get_selected_tracks"}) {
        const CompanionReply reply = server.get(path);
        EXPECT_EQ(reply.status, 503) << path.toStdString();
        EXPECT_NE(reply.json().value("error", "").find("Pro Tools is not running"), std::string::npos) << reply.body.toStdString();
    }
    EXPECT_EQ(server.get("/set_strip?x1=1&x2=2&x3=3&x4=4").status, 200);
}

TEST(ProToolsRoutes, ClientGoneBeforeProToolsAnswers_ServerGoesOn)
{
    PtslSimProcess sim(albumSession(), {QStringLiteral("--delay"), QStringLiteral("GetSessionName=700")});
    CompanionProcess server(ptslAt(sim.address()));
    // The first request loads the scripting client and connects it, which on a busy machine can
    // take longer than the wait below allows: it is done and answered before the timed part.
    ASSERT_EQ(server.get("/session_name").status, 200);
    {
        QTcpSocket impatient;
        impatient.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_TRUE(impatient.waitForConnected(5000));
        impatient.write("GET /session_name HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\nX-Cadro-Proof: " + server.proof("GET", "/session_name")
                        + "\r\n\r\n");
        ASSERT_TRUE(impatient.waitForBytesWritten(5000));
        impatient.disconnectFromHost();
    }
    EXPECT_TRUE(server.waitForOutput(QStringLiteral("not sent, the client has gone"))) << server.output().toStdString();
    const CompanionReply reply = server.get("/session_name");
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
}

} // namespace
