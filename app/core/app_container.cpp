/*
 * Keeps the application's single container as a function-local static, built on first call and
 * destroyed at exit.
 */
#include "core/app_container.h"

namespace cadro {

AppContainer &appContainer()
{
    static AppContainer container;
    return container;
}

} // namespace cadro
