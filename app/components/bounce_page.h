#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** The bounce page's name among the navigator's named screens. */
inline constexpr auto exportedPrintsScreen = "ExportedPrints";

/**
 * Pushes the bounce page over the whole export queue and stays busy until it is gone; when the
 * page cannot be pushed (not registered), busy comes down at once.
 */
QCoro::Task<> openBouncePage(AppContainer &ref);

} // namespace cadro
