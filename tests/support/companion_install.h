#pragma once

#include "support/test_support.h"

#include <QString>

#include <memory>

namespace cadro {
class ProcessRunner;
}

namespace cadro::test {

/**
 * A fake installation for the companion programs, while the object lives: a bundle
 * "Cadro.app" with Contents/Info.plist (the version) and Contents/Resources/cm, signed by
 * testTeam and named by the bundle setting; a home whose "Documents" the standard folders answer; the companion folder
 * "<home>/.cadro/<version>" with "main" (a shell script the test writes) and "CManager.app"
 * (a script that only notes its start in managerStarts(), or the built manager stand-in); and a bin folder first on PATH, before the stand-ins, whose
 * `open` starts a bundle's executable detached. The real process runner is installed.
 */
class CompanionInstall
{
public:
    enum class Manager { recording, standin };
    /** `bundleName` names the bundle "<bundleName>.app" and so the running executable. */
    explicit CompanionInstall(Manager manager = Manager::recording, const QString &version = QStringLiteral("3.17.0"),
                              const QString &bundleName = QStringLiteral("Cadro"));
    ~CompanionInstall();
    CompanionInstall(const CompanionInstall &) = delete;
    CompanionInstall &operator=(const CompanionInstall &) = delete;

    /** Writes the companion folder's "main" as a shell script with this body, signed by testTeam. */
    void writeServer(const QString &body) const;

    QString bundle() const { return _root.file(_bundleName + QStringLiteral(".app")); }
    QString home() const { return _root.file(QStringLiteral("home")); }
    QString companionFolder() const;
    QString temporary() const { return _root.file(QStringLiteral("tmp")); }
    /** One line per start of the recording manager. */
    QString managerStarts() const { return _root.file(QStringLiteral("manager-starts.log")); }
    /** A file in a scratch folder of the test. */
    QString file(const QString &name) const { return _root.file(name); }

private:
    QString _version;
    QString _bundleName;
    TempFolder _root;
    std::unique_ptr<ScopedEnvironmentVariable> _path;
    std::shared_ptr<ProcessRunner> _previousRunner;
};

/** The built manager stand-in's bundle, CManager.app. */
QString managerStandinBundle();

} // namespace cadro::test
