#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/** The preference naming the folder the DAWs are installed in; tests and the demo point it at a fake one. */
inline constexpr auto applicationsFolderKey = "applicationsFolder";
inline constexpr auto defaultApplicationsFolder = "/Applications";

/** The folder the DAWs are installed in: the preference, else "/Applications". */
QString applicationsFolder();

/** The installed Pro Tools version, or "" when it is not installed or cannot be read. */
QCoro::Task<QString> getSingleSoftwareVersions();

/** {"Pro Tools": version, "Logic Pro": version}, each "Not Installed" when absent or unreadable. */
QCoro::Task<Json> getDawsVersions();

/** {"Avid Link": version}, "Not Installed" when absent or unreadable. */
QCoro::Task<Json> getSoftwareVersions();

} // namespace cadro
