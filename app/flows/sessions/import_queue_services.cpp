#include "flows/sessions/import_queue_services.h"

#include "daw/batch_boucer.h"

namespace cadro {

std::unique_ptr<ImportQueueServices> buildImportQueueServices(AppContainer &)
{
    return std::make_unique<ImportQueueServices>(
        ImportQueueServices{[](QString path, Daw daw) { return BatchBoucer::openSession(std::move(path), daw); }});
}

} // namespace cadro
