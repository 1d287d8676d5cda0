#pragma once

#include "ui/settings/settings_widgets.h"

class QWidget;

namespace cadro {

class AppContainer;

/** The "Module" page: the track renaming, the per-DAW import modes and clip renaming, the track height. */
QWidget *globalsContainer(const SettingsActions &actions, QWidget *parent, AppContainer &container);

} // namespace cadro
