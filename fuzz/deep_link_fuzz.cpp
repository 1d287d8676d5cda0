// Incoming links: the words of the link text and the query values they read.
#include "fuzz_support.h"

#include "platform/deep_link_source.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    const QString link = fuzz::text(data, size);
    (void)linkForLog(link);
    fuzz::read([&] { (void)readDeepLink(link); });
    return 0;
}
