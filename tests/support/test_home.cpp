/*
 * Creates a temporary home with Documents and tmp folders and installs standard folders pointing
 * at them. The companion key file, and its key, come from that home's path.
 */
#include "support/test_home.h"

#include "platform/companion_key.h"
#include "platform/platform.h"

#include <QDir>

namespace cadro::test {

TestHome::TestHome()
{
    QDir().mkpath(_folder.file(QStringLiteral("Documents")));
    QDir().mkpath(_folder.file(QStringLiteral("tmp")));
    // Application support also resolves to tmp here.
    platform().setStandardFolders(std::make_shared<FolderStandardFolders>(_folder.file(QStringLiteral("Documents")), _folder.file(QStringLiteral("tmp"))));
}

QString TestHome::keyFile() const
{
    return companionKeyFile(path());
}

QByteArray TestHome::key() const
{
    return readOrMakeCompanionKey(keyFile());
}

} // namespace cadro::test
