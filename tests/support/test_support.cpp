#include "support/test_support.h"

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

} // namespace cadro::test
