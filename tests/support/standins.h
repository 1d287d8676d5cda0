#pragma once

#include "core/json.h"
#include "support/test_support.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace cadro {
class ProcessRunner;
}

namespace cadro::test {

/** Where the stand-in executables are built. */
QString standinDir();

/**
 * Puts the stand-ins first on PATH for the life of the object, so the child processes the
 * app starts find them before anything of the machine, and installs the real process
 * runner that starts them; the runner that was there before comes back after.
 */
class ScopedStandinPath
{
public:
    ScopedStandinPath();
    ~ScopedStandinPath();
    ScopedStandinPath(const ScopedStandinPath &) = delete;
    ScopedStandinPath &operator=(const ScopedStandinPath &) = delete;

private:
    ScopedEnvironmentVariable _path;
    std::shared_ptr<ProcessRunner> _previousRunner;
};

/**
 * Whether process `pid` runs in this test's world (its environment carries the CADRO_WORLD mark
 * the test main set): a pid written down earlier may since have gone to a stranger, which a test
 * must neither take for its own nor end.
 */
bool inThisWorld(qint64 pid);

/** The team the fake bundles and test releases are signed by, and a team that is not ours. */
inline constexpr auto testTeam = "CADROTEAM1";
inline constexpr auto otherTeam = "OTHERTEAM9";

/**
 * Signs a file or a bundle with the codesign stand-in as a developer of `team` ("-" signs
 * ad hoc, without a team), replacing a signature it has; throws when the stand-in fails.
 */
void signCode(const QString &path, const QString &team = QString::fromLatin1(testTeam));

/** A stand-in's log: one JSON value per line, in order. Empty when the file does not exist. */
QList<Json> readStandinLog(const QString &path);

/**
 * How often the Samply stand-in took each file whole, from its log at `samplyLog`: an upload
 * request and then its put, both answered 200.
 */
QMap<QString, int> samplyFilesTaken(const QString &samplyLog);

/**
 * The osascript stand-in scripted for one test. While the object lives, the stand-ins are first
 * on PATH and osascript answers from this object's rules and logs into its folder.
 *
 * Rules are asked in the order they were added; the first that matches answers. A script no
 * rule matches gets no output and exit code 0.
 *
 *     OsascriptStandIn osascript;
 *     osascript.onScriptContaining("title of every window", {.err = "Edit: Mix, Session Notes\n"});
 *     osascript.onScriptContaining("contains \"Edit: \"", {{.err = "false\n"}, {.err = "true\n"}});
 *     ... run the code ...
 *     EXPECT_EQ(osascript.scripts().size(), 2);
 */
class OsascriptStandIn
{
public:
    struct Answer
    {
        QString out;
        /** Where a script's `log` lines arrive. */
        QString err;
        int exitCode = 0;
    };

    OsascriptStandIn();

    OsascriptStandIn &onScriptContaining(const QString &fragment, const Answer &answer);
    /** Gives the answers in turn, one per matching run; the last then repeats. */
    OsascriptStandIn &onScriptContaining(const QString &fragment, const QList<Answer> &answers);
    OsascriptStandIn &onScriptMatching(const QString &regex, const Answer &answer);
    /** Answers scripts in which a string literal never closes (a quote that was not escaped). */
    OsascriptStandIn &onUnbalancedLiteral(const Answer &answer);
    /** Answers scripts whose code, outside string literals and comments, contains `fragment`. */
    OsascriptStandIn &onCodeContaining(const QString &fragment, const Answer &answer);
    /** A rule in the stand-in's own JSON form (see the README), for anything the helpers lack. */
    OsascriptStandIn &addRule(Json rule);

    /** Every script the stand-in received, in order. */
    QStringList scripts() const;

    QString rulesPath() const { return _folder.file(QStringLiteral("osascript-rules.json")); }
    QString logPath() const { return _folder.file(QStringLiteral("osascript.log")); }

private:
    static Json answerJson(const Answer &answer);
    void writeRules();

    TempFolder _folder;
    Json _rules = Json::array();
    ScopedStandinPath _path;
    ScopedEnvironmentVariable _rulesVariable;
    ScopedEnvironmentVariable _logVariable;
};

/**
 * A folder of fake applications that the app takes for its applications folder while the object
 * lives (through a preference store of its own in the platform; the default store is back after).
 */
class FakeApplicationsFolder
{
public:
    FakeApplicationsFolder();

    /**
     * Creates "<name>.app" with a Contents/Info.plist; `shortVersion` is its
     * "CFBundleShortVersionString", left out when absent. `name` may hold folders ("Avid/Avid Link/Avid Link").
     */
    void install(const QString &name, std::optional<QString> shortVersion);
    /** Creates "<name>.app" with nothing inside. */
    void installBundleOnly(const QString &name);

    QString path() const { return _folder.file(QStringLiteral("Applications")); }
    QString infoPlistOf(const QString &name) const;

private:
    TempFolder _folder;
    ScopedPreferences _preferences;
};

} // namespace cadro::test
