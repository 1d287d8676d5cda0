// The ".cadro" import preset: the bytes of a file the user picked, parsed and applied.
#include "fuzz_support.h"

#include "core/app_container.h"
#include "state/import_settings_persistence.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    {
        AppContainer container;
        fuzz::read([&] { applyImportPreset(container, fuzz::bytes(data, size), QStringLiteral("/presets/Fuzzed.cadro")); });
    }
    // What the notifiers posted for their next turn goes with them.
    QCoreApplication::processEvents();
    return 0;
}
