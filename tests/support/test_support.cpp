#include "support/test_support.h"

#include "core/change_notifier.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QFile>
#include <QTcpServer>

#include <stdexcept>

namespace cadro::test {

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

int notificationsOf(ChangeNotifier &notifier, const std::function<void()> &change)
{
    int count = 0;
    const auto id = notifier.addListener([&] { ++count; });
    change();
    notifier.removeListener(id);
    return count;
}

TempFolder::TempFolder()
{
    if (!_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char *name, const QByteArray &value)
    : _name(name)
    , _old(qgetenv(name))
    , _hadOld(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (_hadOld)
        qputenv(_name, _old);
    else
        qunsetenv(_name);
}

QString unwritableStorePath(const TempFolder &folder)
{
    const QString blocker = folder.file(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create " + blocker.toStdString());
    return blocker + QStringLiteral("/preferences.ini");
}

ScopedPreferences::ScopedPreferences()
    : _store(std::make_shared<Preferences>(_folder.file(QStringLiteral("preferences.ini"))))
    , _previous(platform().setPreferences(_store))
{
}

ScopedPreferences::~ScopedPreferences()
{
    platform().setPreferences(std::move(_previous));
}

} // namespace cadro::test
