#pragma once

#include "core/cadro_session.h"

#include <QString>

namespace cadro {

/**
 * Whether the DAW must switch to the queued session before its import or bounce: another name,
 * or the same name in another known folder.
 */
bool needsSessionSwitch(const QString &openName, const QString &openPath, const CadroSession &queued);

} // namespace cadro
