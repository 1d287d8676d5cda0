#include "ui/controls/ui_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside of any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace cadro {

void ensureUiResources()
{
    static const bool done = (initResources(), true);
    Q_UNUSED(done);
}

} // namespace cadro
