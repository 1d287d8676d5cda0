/*
 * Holds one shared ImportQueueServices, whose default openSession calls BatchBoucer::openSession.
 */
#include "ui/import/import_queue_services.h"

#include "daw/batch_boucer.h"

namespace cadro {

ImportQueueServices &importQueueServices()
{
    // Made on the first call and returned by reference, so callers can replace openSession.
    static ImportQueueServices services{[](QString path, Daw daw) { return BatchBoucer::openSession(std::move(path), daw); }};
    return services;
}

} // namespace cadro
