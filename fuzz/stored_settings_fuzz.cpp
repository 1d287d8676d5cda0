// The preference store's JSON lists: the custom instrument types and the instrument classes,
// each read as the app reads it at start (the same text under both keys).
#include "fuzz_support.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_preferences.h"
#include "state/instrument_type_notifier.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    const QString stored = fuzz::text(data, size);
    Preferences &store = platform().preferences();
    store.setString(QString::fromLatin1(InstrumentTypeNotifier::storageKey), stored);
    store.setString(QStringLiteral("classesConfigTest1"), stored);

    {
        // Its first turn merges the stored types; the explicit load reads them once more.
        InstrumentTypeNotifier types;
        fuzz::run(types.loadCustomInstrumentTypes());
    }
    {
        AppContainer container;
        fuzz::run(loadImportPreferences(container));
    }
    // What could not be read was kept aside; the next input starts from an empty shelf.
    for (const char *key : {InstrumentTypeNotifier::storageKey, "classesConfigTest1"}) {
        const QString aside = QString::fromLatin1(key) + QStringLiteral(".unreadable");
        if (store.contains(aside))
            store.remove(aside);
    }
    return 0;
}
