#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

/**
 * Asks for a new project's name, starting with `initial` (cut to the limit). Gives the text as
 * typed, not trimmed, or none when cancelled.
 */
QCoro::Task<std::optional<QString>> showProjectNameDialog(QString initial);

/** Tells that creating a project failed: `text` says why and what to do. */
QCoro::Task<> showErrorDialog(QString text);

} // namespace cadro
