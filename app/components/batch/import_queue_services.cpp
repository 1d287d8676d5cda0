/*
 * Gives the import queue one shared set of services, whose session opener passes the path and DAW
 * on to BatchBoucer::openSession.
 */
#include "components/batch/import_queue_services.h"

#include "components/stubs.h"

namespace cadro {

ImportQueueServices &importQueueServices()
{
    static ImportQueueServices services{[](QString path, Daw daw) { return BatchBoucer::openSession(path, daw); }};
    return services;
}

} // namespace cadro
