/*
 * Tests how installed application versions are read: for each known bundle under the applications
 * folder, the defaults program is asked for the short version string of its Info.plist, and the
 * answers are gathered into JSON maps for the DAWs and for other software, plus one single version
 * string. A missing bundle gives "Not Installed", a plist without the key gives an empty version,
 * and a defaults program that cannot run is logged and counted as not installed. The fixture
 * builds a fake applications folder and points CADRO_DEFAULTS_LOG at a file where each defaults
 * call is recorded, so its arguments can be checked afterwards.
 */
#include "platform/application_versions.h"

#include "support/standins.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace cadro;

namespace {

// Collects the lines the code under test logs, for the texts the console must show.
class CapturedMessages
{
public:
    // Qt keeps one global handler, so the previous one is saved here and restored on destruction.
    CapturedMessages() { _previous = qInstallMessageHandler(&CapturedMessages::handle); }
    ~CapturedMessages() { qInstallMessageHandler(_previous); }
    QStringList lines() const { return _lines; }

private:
    // Static because a Qt message handler is a plain function with no object to reach; every
    // message type is recorded alike.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { _lines.append(message); }
    static inline QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

struct Install
{
    QString name;
    std::optional<QString> version;
};

class ApplicationVersionsTest : public ::testing::Test
{
protected:
    test::FakeApplicationsFolder apps;
    test::TempFolder logs;
    // Declared after logs because members are built in declaration order and this one needs the
    // log file's path.
    test::ScopedEnvironmentVariable defaultsLog{"CADRO_DEFAULTS_LOG", QFile::encodeName(logs.file("defaults.log"))};
    test::ScopedStandinPath standins;

    void given(const QList<Install> &installs)
    {
        for (const Install &install : installs)
            apps.install(install.name, install.version);
    }
};

} // namespace

TEST_F(ApplicationVersionsTest, VersionMaps_FollowWhatIsInstalled)
{
    struct Case
    {
        const char *name;
        QList<Install> installs;
        const char *daws;
        const char *single;
        const char *software;
    };
    // single follows only the first DAW entry: it stays empty when that entry is missing even with
    // the other DAW installed; a bundle at the wrong level of the folder is not found at all.
    const Case cases[] = {
        {"only Logic Pro", {{"Logic Pro", "10.8.1"}},
         R"({"Pro Tools":"Not Installed","Logic Pro":"10.8.1"})", "", R"({"Avid Link":"Not Installed"})"},
        {"neither", {},
         R"({"Pro Tools":"Not Installed","Logic Pro":"Not Installed"})", "", R"({"Avid Link":"Not Installed"})"},
        {"both and Avid Link", {{"Pro Tools", "2024.10.2"}, {"Logic Pro", "11.0"}, {"Avid/Avid Link/Avid Link", "24.3.0"}},
         R"({"Pro Tools":"2024.10.2","Logic Pro":"11.0"})", "2024.10.2", R"({"Avid Link":"24.3.0"})"},
        // The file is there but the key is not: `defaults` says nothing on stdout, so the version is empty.
        {"plists without the key", {{"Pro Tools", std::nullopt}, {"Logic Pro", std::nullopt}, {"Avid/Avid Link/Avid Link", std::nullopt}},
         R"({"Pro Tools":"","Logic Pro":""})", "", R"({"Avid Link":""})"},
        {"Avid Link in the wrong folder", {{"Avid Link", "24.3.0"}},
         R"({"Pro Tools":"Not Installed","Logic Pro":"Not Installed"})", "", R"({"Avid Link":"Not Installed"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so one case's installs cannot leak into the next.
        test::FakeApplicationsFolder caseApps;
        for (const Install &install : c.installs)
            caseApps.install(install.name, install.version);
        EXPECT_EQ(test::run(getDawsVersions()).dump(), c.daws);
        EXPECT_EQ(test::run(getSingleSoftwareVersions()), QString::fromUtf8(c.single));
        EXPECT_EQ(test::run(getSoftwareVersions()).dump(), c.software);
    }
}

TEST_F(ApplicationVersionsTest, Defaults_IsAskedForTheShortVersionOfEachInfoPlist)
{
    // The padded version comes back trimmed in the map below.
    given({{"Pro Tools", " 2024.10.2 "}, {"Logic Pro", "11.0"}, {"Avid/Avid Link/Avid Link", "24.3.0"}});
    EXPECT_EQ(test::run(getDawsVersions()).dump(), R"({"Pro Tools":"2024.10.2","Logic Pro":"11.0"})");
    test::run(getSoftwareVersions());

    const QList<Json> calls = test::readStandinLog(logs.file("defaults.log"));
    // Two calls for the DAW map and one for the other software, in that order, each reading the
    // key from that bundle's plist.
    ASSERT_EQ(calls.size(), 3);
    const char *bundles[] = {"Pro Tools", "Logic Pro", "Avid/Avid Link/Avid Link"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(calls[i], Json({"read", apps.infoPlistOf(bundles[i]).toStdString(), "CFBundleShortVersionString"}));
    EXPECT_EQ(apps.infoPlistOf("Pro Tools"), apps.path() + "/Pro Tools.app/Contents/Info.plist");
}

TEST_F(ApplicationVersionsTest, DefaultsThatCannotRun_IsLoggedAndGivesTheNeutralValue)
{
    given({{"Pro Tools", "2024.10.2"}, {"Logic Pro", "11.0"}, {"Avid/Avid Link/Avid Link", "24.3.0"}});
    test::TempFolder empty;
    // PATH holds only an empty folder, so defaults cannot be found.
    test::ScopedEnvironmentVariable path("PATH", QFile::encodeName(empty.path()));
    CapturedMessages messages;

    EXPECT_EQ(test::run(getDawsVersions()).dump(), R"({"Pro Tools":"Not Installed","Logic Pro":"Not Installed"})");
    EXPECT_EQ(test::run(getSingleSoftwareVersions()), QString());
    EXPECT_EQ(test::run(getSoftwareVersions()).dump(), R"({"Avid Link":"Not Installed"})");
    // The first DAW appears twice because the single-version call checks it again.
    EXPECT_EQ(messages.lines(), QStringList({
                                    "Error checking Pro Tools: Cannot run defaults: not found on PATH",
                                    "Error checking Logic Pro: Cannot run defaults: not found on PATH",
                                    "Error checking Pro Tools: Cannot run defaults: not found on PATH",
                                    "Error checking Avid Link: Cannot run defaults: not found on PATH",
                                }));
}

TEST(ApplicationsFolder, DefaultsToTheSystemFolder)
{
    test::ScopedPreferences preferences;
    EXPECT_EQ(applicationsFolder(), "/Applications");
}
