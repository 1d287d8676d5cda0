#pragma once

#include <QString>

namespace cadro {

/**
 * `body` (lines indented by two tabs) told to the process "Pro Tools" of System Events; with
 * `activate` the application is first brought to the front.
 */
QString proToolsUiScript(const QString &body, bool activate = false);

/** The reference to menu item `item` of menu `menu` in Pro Tools' menu bar. */
QString proToolsMenuItem(const QString &menu, const QString &item);

} // namespace cadro
