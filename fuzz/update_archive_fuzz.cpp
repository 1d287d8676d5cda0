// Downloaded update archives: their central directory, the links they hold and the names
// checked before anything is unpacked.
#include "fuzz_support.h"

#include "daw/services/archive_entries.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    const QByteArrayView archive(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::read([&] { (void)entryLeavingFolder(readZipEntries(archive)); });
    return 0;
}
