#pragma once

#include "platform/standard_folders.h"
#include "support/test_support.h"

#include <QString>

namespace cadro::test {

/** Standard folders over fixed paths. */
class FolderStandardFolders : public StandardFolders
{
public:
    FolderStandardFolders(QString documents, QString temporary)
        : _documents(std::move(documents)), _temporary(std::move(temporary))
    {
    }
    QString documents() const override { return _documents; }
    QString temporary() const override { return _temporary; }
    QString applicationSupport() const override { return _temporary; }

private:
    QString _documents;
    QString _temporary;
};

/**
 * A home folder of the test's own, with "Documents" and "tmp", that the standard folders name
 * while the object lives: the app's Cadro folder, and the companion key in it, are made there.
 */
class TestHome
{
public:
    TestHome();
    QString path() const { return _folder.path(); }
    /** The companion key file of this home, made when missing, and its key. */
    QString keyFile() const;
    QByteArray key() const;

private:
    TempFolder _folder;
};

} // namespace cadro::test
