#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * The Samply project picker over the current screen: signs in to Samply, lists, searches and
 * creates projects and chooses the one the bounced files go to. Completes when it closes.
 */
QCoro::Task<> showSamplyFilesystem(AppContainer &container);

} // namespace cadro
