#pragma once

#include "core/import/instrument_class.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace cadro {

class AppContainer;

/**
 * Stores the import settings and the given classes (indented JSON under
 * "classesConfigTest1") in the preference store, and marks the settings as confirmed.
 */
QCoro::Task<> saveSettings(AppContainer &container, InstrumentClassList classes);

/**
 * Writes the import preset (".cadro") to the file the user picks, proposing `presetName`,
 * and takes the chosen file's name as the preset name once the file is written. A dismissed
 * dialog changes nothing; a failed write throws and leaves the name as it was.
 */
QCoro::Task<> saveSettingsToFile(AppContainer &container, std::optional<QString> presetName = std::nullopt);

/**
 * Loads an import preset the user picks. Each setting loads on its own (a bad one is logged
 * and kept). An export preset changes nothing. A file that is not a JSON object, or bad
 * classes, end it with an error before anything changes: a preset opens whole or not at all.
 */
QCoro::Task<> loadSettingsFromFile(AppContainer &container);

/** The part of loadSettingsFromFile after the read: the file's bytes applied; `path` names the preset. */
void applyImportPreset(AppContainer &container, const QByteArray &bytes, const QString &path);

/** The preset object of the current settings and live classes, keys in file order. */
Json importPreset(AppContainer &container);

} // namespace cadro
