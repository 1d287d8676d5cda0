#pragma once

#include "core/app_container.h"
#include "state/instrument_class_notifier.h"
#include "state/instrument_type_notifier.h"
#include "state/providers.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QStringList>

#include <initializer_list>

namespace cadro::test {

inline QStringList idsOf(const InstrumentTypeList &types)
{
    QStringList out;
    for (const auto &type : types)
        out << type->id;
    return out;
}

inline QStringList namesOf(const InstrumentTypeList &types)
{
    QStringList out;
    for (const auto &type : types)
        out << type->name;
    return out;
}

/**
 * What the custom instruments editor's tests stand on, the state's and the dialog's alike: the
 * built-in types and three categories, Drums (Kick, Snare), Vocals (Vocal) and Perc (Clap).
 * `Base` is the test class below it (a plain test or a screen fixture).
 */
template<typename Base>
class CustomInstrumentsFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        types = &container.read(instrumentTypeProvider);
        // The stored custom types (none) are merged on the next turn.
        QCoreApplication::processEvents();
        classes = &container.read(instrumentProvider);
        classes->instruments->push_back(makeClass("Drums", {"Kick", "Snare"}));
        classes->instruments->push_back(makeClass("Vocals", {"Vocal"}));
        classes->instruments->push_back(makeClass("Perc", {"Clap"}));
    }

    InstrumentClassRef makeClass(const char *id, std::initializer_list<const char *> typeIds)
    {
        auto list = std::make_shared<InstrumentTypeList>();
        for (const char *typeId : typeIds)
            list->push_back(global(typeId));
        return std::make_shared<InstrumentClass>(id, 0xFF336699, list);
    }

    InstrumentTypeRef global(const QString &id)
    {
        for (const auto &type : types->types) {
            if (type->id == id)
                return type;
        }
        return nullptr;
    }

    InstrumentTypeRef addCustom(const QString &id, const QString &name)
    {
        auto type = InstrumentType::custom(id, name);
        types->types.push_back(type);
        return type;
    }

    InstrumentClassRef classAt(int index) { return (*classes->instruments)[size_t(index)]; }

    ScopedPreferences preferences;
    LogCapture log;
    AppContainer container;
    InstrumentTypeNotifier *types = nullptr;
    InstrumentClassNotifier *classes = nullptr;
};

} // namespace cadro::test
