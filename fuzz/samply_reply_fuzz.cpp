// Samply's answers: the project list (and what the picker reads of each project, with a search
// taken from the same input) and the answer to an upload request.
#include "fuzz_support.h"

#include "flows/export/samply_picker_state.h"
#include "platform/samply_client.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    const QByteArray body = fuzz::bytes(data, size);
    fuzz::read([&] {
        const Json projects = samplyProjectList(200, body);
        for (const Json &project : projects) {
            (void)samplyProjectId(project);
            (void)samplyProjectName(project);
            (void)samplyCreatorName(project);
        }
        (void)filterSamplyProjects(projects, QString::fromUtf8(body.left(8)));
    });
    fuzz::read([&] { (void)samplyUploadTarget(body); });
    return 0;
}
