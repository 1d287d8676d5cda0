#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** The preference key of the instrument classes (the import categories) as JSON. */
inline constexpr auto importClassesKey = "classesConfigTest1";

/**
 * Restores the instrument classes and the import settings from the preference store, as the
 * import start screen does when it opens, and answers whether the settings were confirmed
 * once ("isPreferencesSetTest"; written false when absent).
 *
 * An absent key keeps its field. A stored value of the wrong form is logged as
 * "Error loading <key>: ..." and keeps its field too; when a settings dialog saves that key, its
 * text is set aside at once (`unreadableTextsProvider`), so no save can lose it. The classes are
 * read whole before the live list is emptied; unreadable ones give the template classes and are
 * set aside the same way, the stored key left as it is. Only "moveTracks" notifies among the
 * settings.
 */
QCoro::Task<bool> loadImportPreferences(AppContainer &container);

} // namespace cadro
