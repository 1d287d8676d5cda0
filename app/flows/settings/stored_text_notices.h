#pragma once

#include <QString>

#include <optional>

namespace cadro {

class AppContainer;
class InstrumentTypeNotifier;

// What a settings dialog tells of the stored settings it saves that Cadro could not read: what
// is shown instead, and where the stored text is kept. None while everything read.

/** The import settings dialog: the categories, and the settings it and its option dialogs save. */
std::optional<QString> importSettingsNotice(AppContainer &container);
/** The export categories settings. */
std::optional<QString> exportCategoriesNotice(AppContainer &container);
/** The custom instruments editor. */
std::optional<QString> customInstrumentsNotice(const InstrumentTypeNotifier &types);

} // namespace cadro
