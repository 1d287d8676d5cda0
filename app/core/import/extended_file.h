#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace cadro {

/** A file known by its path: dropped, picked, found in a dropped folder or made by the app. */
class ExtendedFile
{
public:
    /** `name` is the last segment of the path, extension included. */
    explicit ExtendedFile(QString path);
    ExtendedFile(QString name, QString path);

    QString name;
    QString path;
};

/** Files are shared, never copied: a track and the file list hold the same object. */
using FileRef = std::shared_ptr<const ExtendedFile>;
using FileList = std::vector<FileRef>;

inline FileRef makeFile(QString path)
{
    return std::make_shared<const ExtendedFile>(std::move(path));
}

} // namespace cadro
