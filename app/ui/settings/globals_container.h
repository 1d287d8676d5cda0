#pragma once

#include "ui/settings/settings_widgets.h"

class QWidget;

namespace cadro {

class AppContainer;

/**
 * The "Module" page: the track renaming, the per-DAW import modes and clip renaming, the track
 * height. Made empty; its content is built when the page is first shown.
 */
QWidget *globalsContainer(QWidget *parent);
bool globalsContainerBuilt(const QWidget *page);
void buildGlobalsContainer(QWidget *page, const SettingsActions &actions, AppContainer &container);

} // namespace cadro
