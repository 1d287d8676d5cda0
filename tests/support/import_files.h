#pragma once

#include "core/app_container.h"
#include "flows/import/file_notifier.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace cadro::test {

/** An empty file at `path`, its folders made first. */
inline void touchFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

/** The paths of the import workspace's files, in their order. */
inline QStringList importFilePaths(AppContainer &container)
{
    QStringList paths;
    for (const auto &file : *container.read(fileProvider).files)
        paths.append(file->path);
    return paths;
}

/** The first-use settings were confirmed on an earlier run. */
inline void givenImportSettingsConfirmed()
{
    platform().preferences().setBool(QStringLiteral("isPreferencesSetTest"), true);
}

} // namespace cadro::test
