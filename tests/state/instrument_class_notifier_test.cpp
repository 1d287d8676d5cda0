/*
 * Tests InstrumentClassNotifier taken from the instrumentProvider of an AppContainer. These tests
 * cover its fifteen template classes built at construction, the live instruments list and the
 * notifications each operation sends. The fixture holds scoped preferences and a container, takes
 * the notifier in SetUp and counts listener calls in notified; tests compare that count with the
 * number of changing calls. Templates are checked against a pinned table and against the shared
 * instrument types, and live classes made from them are checked to be independent copies. Further
 * tests cover id numbering on add, bounds on indexed calls, replacement by id, the colour map and
 * the class names offered for import.
 */
#include "state/instrument_class_notifier.h"

#include "core/import/pro_tools_palette.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// preferences is declared before container, so it is constructed first and destroyed last; each
// test therefore builds its container over a fresh scoped store.
class InstrumentClassNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        notifier = &container.read(instrumentProvider);
        // The listener adds one per notification; SetUp runs before each test body, so counts
        // start at zero.
        notifier->addListener([this] { ++notified; });
    }

    // Each class gets its own empty type list; the default colour equals that of the Room, Sample
    // and Mix templates.
    static InstrumentClassRef makeClass(const QString &id, Argb color = 0xFF122052)
    {
        return std::make_shared<InstrumentClass>(id, color, std::make_shared<InstrumentTypeList>());
    }
    QStringList liveIds() const
    {
        QStringList out;
        for (const auto &c : *notifier->instruments)
            out << c->id;
        return out;
    }

    test::ScopedPreferences preferences;
    AppContainer container;
    InstrumentClassNotifier *notifier = nullptr;
    int notified = 0;
};

} // namespace

TEST_F(InstrumentClassNotifierTest, Templates_FifteenInOrderWithTheirColoursAndTypes)
{
    struct Row
    {
        const char *id;
        Argb color;
        std::size_t typeCount;
        const char *firstType;
        const char *lastType;
    };
    // Each row gives a template's id, colour, number of types and its first and last type ids, in
    // template order.
    const Row rows[] = {
        {"Percussion", 0xFF394015, 36, "Percussion", "Ocarina"},
        {"Drums", 0xFF57741F, 10, "Drums", "Rimshot"},
        {"Bass", 0xFF077AF5, 2, "Bass", "Bass synth"},
        {"Guitars", 0xFF11741E, 6, "Guitar", "Ukulele"},
        {"Synth", 0xFF761B7A, 1, "Synth", "Synth"},
        {"Keyboards", 0xFFBE28B3, 12, "Piano", "Harpsichord"},
        {"Brass", 0xFF201052, 8, "Trumpet", "Horns"},
        {"Strings", 0xFF2E1152, 19, "Strings", "Sitar"},
        {"Vocals", 0xFFBD1916, 3, "Vocal", "Whistle"},
        {"Backing Vocal", 0xFFBB471B, 1, "Backing vocal", "Backing vocal"},
        {"Woodwinds", 0xFF501E94, 9, "Flute", "Sax"},
        {"SFX", 0xFFB5BC31, 1, "SFX", "SFX"},
        {"Room", 0xFF122052, 1, "Room", "Room"},
        {"Sample", 0xFF122052, 1, "Sample", "Sample"},
        {"Mix", 0xFF122052, 1, "Mix", "Mix"},
    };
    const auto &templates = notifier->templateInstruments;
    ASSERT_EQ(templates.size(), std::size(rows));
    std::size_t typeTotal = 0;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const auto &t = *templates[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(t.id, rows[i].id);
        // Templates show their id as their name and route to no output.
        EXPECT_EQ(t.getName(), rows[i].id);
        EXPECT_EQ(t.color, rows[i].color);
        EXPECT_EQ(t.routeOutput, "");
        ASSERT_EQ(t.types->size(), rows[i].typeCount);
        EXPECT_EQ(t.types->front()->id, rows[i].firstType);
        EXPECT_EQ(t.types->back()->id, rows[i].lastType);
        typeTotal += t.types->size();
    }
    // The total is the sum of the typeCount column: 36+10+2+6+1+12+8+19+3+1+9+1+1+1+1 = 111.
    EXPECT_EQ(typeTotal, 111u);
    // Building the templates leaves the live list empty and sends no notification.
    EXPECT_TRUE(notifier->instruments->empty());
    EXPECT_EQ(notified, 0);
}

TEST_F(InstrumentClassNotifierTest, Templates_ShareTheTypeListsObjects)
{
    const auto &known = container.read(instrumentTypeProvider).types;
    const auto &drums = *notifier->templateInstruments[1];
    // Index 1 is Drums; this compares pointers, so the template holds the same shared object as
    // entry 39 of instrumentTypeProvider's list, not an equal copy.
    EXPECT_EQ((*drums.types)[2], known[39]); // "Kick": the very object of the type list

    // "Flugelhorn" is no built-in type: the Brass template has a plain one of its own.
    const auto flugelhorn = (*notifier->templateInstruments[6]->types)[4];
    // Index 6 is Brass; its fifth type matches no entry of the known list by value.
    EXPECT_EQ(flugelhorn->id, "Flugelhorn");
    EXPECT_EQ(flugelhorn->name, "Flugelhorn");
    EXPECT_FALSE(flugelhorn->isCustom);
    EXPECT_TRUE(std::none_of(known.begin(), known.end(), [&](const InstrumentTypeRef &t) { return *t == *flugelhorn; }));
}

TEST_F(InstrumentClassNotifierTest, Templates_KeepThePlainFlugelhornWhenACustomOneIsStored)
{
    // A custom Flugelhorn is stored under the type notifier's key before a new container is built,
    // so that container reads it at start-up.
    preferences.store().setString(QString::fromLatin1(InstrumentTypeNotifier::storageKey),
                                  R"([{"id":"Flugelhorn","name":"Flugel","isCustom":true}])");
    AppContainer fresh;
    const auto &types = fresh.read(instrumentTypeProvider);
    const auto &brass = *fresh.read(instrumentProvider).templateInstruments[6];
    // Queued events are processed here, and only then is the custom type expected in the list.
    QCoreApplication::processEvents();

    // The custom type arrives in the type list, but only after the templates were built.
    ASSERT_EQ(types.types.size(), 117u);
    EXPECT_TRUE(types.types.back()->isCustom);
    const auto flugelhorn = (*brass.types)[4];
    EXPECT_EQ(flugelhorn->name, "Flugelhorn");
    EXPECT_FALSE(flugelhorn->isCustom);
    // The template's JSON also keeps isCustom false, so a save would not carry the custom type
    // into Brass.
    EXPECT_FALSE(brass.toJson()["types"][4]["isCustom"].get<bool>());
}

TEST_F(InstrumentClassNotifierTest, TemplateClassOfType_AgreesWithTheTemplates)
{
    for (const auto &templateClass : notifier->templateInstruments) {
        for (const auto &type : *templateClass->types)
            EXPECT_EQ(templateClassOfType(type->id), templateClass->id) << type->id.toStdString();
    }
    // Built-in types that no template holds, and ids that differ only in case.
    EXPECT_EQ(templateClassOfType(QStringLiteral("Accordion")), QString());
    // The lookup is case-sensitive: "kick" differs from the template type "Kick" and finds
    // nothing.
    EXPECT_EQ(templateClassOfType(QStringLiteral("kick")), QString());
}

TEST_F(InstrumentClassNotifierTest, AddTemplateInstruments_LiveClassesAreCopiesThatEditsNeverReachTheTemplates)
{
    const auto oldList = notifier->instruments;
    // A JSON snapshot of all templates, taken before any live copies exist, to compare against
    // after the edits.
    const Json templatesBefore = [&] {
        Json out = Json::array();
        for (const auto &t : notifier->templateInstruments)
            out.push_back(t->toJson());
        return out;
    }();
    // One notification, and the list pointer is replaced, so a holder of the old pointer still
    // sees an empty list.
    notifier->addTemplateInstruments();
    EXPECT_EQ(notified, 1);
    EXPECT_NE(notifier->instruments, oldList);
    EXPECT_TRUE(oldList->empty());
    ASSERT_EQ(notifier->instruments->size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        const auto &live = (*notifier->instruments)[i];
        const auto &templ = notifier->templateInstruments[i];
        // Class, type list and name controller are distinct objects from the template's, while the
        // JSON is equal, so the copies are deep.
        EXPECT_NE(live, templ);
        EXPECT_NE(live->types, templ->types);
        EXPECT_NE(live->nameController, templ->nameController);
        EXPECT_EQ(live->toJson(), templ->toJson());
    }

    // Every kind of edit of a live class: rename, recolour, retype, route.
    auto &drums = *(*notifier->instruments)[1];
    // Edits to name, id, colour, types and output are applied, then reset and re-add must
    // reproduce the untouched template JSON.
    drums.nameController->text = "Beats";
    drums.id = "Beats";
    drums.color = 0xFF00BE3D;
    drums.types->clear();
    notifier->setInstrumentClassOutput(1, "Drum Bus");
    notifier->resetInstruments();
    notifier->addTemplateInstruments();

    Json templatesAfter = Json::array();
    Json restored = Json::array();
    for (std::size_t i = 0; i < 15; ++i) {
        templatesAfter.push_back(notifier->templateInstruments[i]->toJson());
        restored.push_back((*notifier->instruments)[i]->toJson());
    }
    EXPECT_EQ(templatesAfter, templatesBefore);
    EXPECT_EQ(restored, templatesBefore);
}

// As the cases show, a suffix is added from a count of the present classes with that id and its
// numbered forms: with Drums and Drums-2 present the count is 2, which repeats Drums-2.
TEST_F(InstrumentClassNotifierTest, AddInstrument_NumbersRepeatedIdsByCount)
{
    struct Case
    {
        QStringList present;
        QString added;
        QString expected;
    };
    const Case cases[] = {
        {{}, "Drums", "Drums"},
        {{"Drums"}, "Drums", "Drums-1"},
        {{"Drums", "Drums-1"}, "Drums", "Drums-2"},
        // The count, not the first free number.
        {{"Drums", "Drums-2"}, "Drums", "Drums-2"},
        // An id with "-" never counts against itself.
        {{"Hi-Hat"}, "Hi-Hat", "Hi-Hat"},
        {{"Drums-1"}, "Drums-1", "Drums-1"},
        {{"Drums"}, "drums", "drums"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.added.toStdString() + " after " + c.present.join(',').toStdString());
        // The list is cleared in place and refilled directly, bypassing the notifier, so only
        // addInstrument is counted.
        notifier->resetInstruments();
        for (const auto &id : c.present)
            notifier->instruments->push_back(makeClass(id));
        notified = 0;
        notifier->addInstrument(makeClass(c.added));
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(notifier->instruments->back()->id, c.expected);
        // The display name follows the final id, suffix included.
        EXPECT_EQ(notifier->instruments->back()->getName(), c.expected);
    }
}

TEST_F(InstrumentClassNotifierTest, AddInstrument_ShowsTheIdNotTheStoredName)
{
    // The stored name differs from the id, and fromJson keeps it as the display name until the
    // class is added.
    const auto keys = InstrumentClass::fromJson(
        parseJson(QStringLiteral(R"({"id":"Keys","name":"Piano and Keys","color":4290652339,"types":[]})")));
    EXPECT_EQ(keys->getName(), "Piano and Keys");
    notifier->addInstrument(keys);
    EXPECT_EQ(keys->getName(), "Keys");
}

TEST_F(InstrumentClassNotifierTest, IndexedOperations_OutsideTheListFailWithoutChange)
{
    notifier->addInstrument(makeClass("Drums"));
    notifier->addInstrument(makeClass("Bass"));
    notified = 0;

    // Inserting accepts 0 to size (2 here, used below), so 3 and -1 throw, as do remove at size
    // and setting the output at -1.
    EXPECT_THROW(notifier->insertInstrumentAt(3, makeClass("X")), std::out_of_range);
    EXPECT_THROW(notifier->insertInstrumentAt(-1, makeClass("X")), std::out_of_range);
    EXPECT_THROW(notifier->removeInstrumentAt(2), std::out_of_range);
    EXPECT_THROW(notifier->setInstrumentClassOutput(-1, "Bus"), std::out_of_range);
    // setTypes with a bad index throws nothing and changes nothing.
    notifier->setTypes(-1, std::make_shared<InstrumentTypeList>());
    notifier->setTypes(2, std::make_shared<InstrumentTypeList>());
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(liveIds(), QStringList({"Drums", "Bass"}));

    // Moving a class is a removal and an insertion; neither renumbers.
    const auto bass = (*notifier->instruments)[1];
    notifier->removeInstrumentAt(1);
    notifier->insertInstrumentAt(0, bass);
    notifier->insertInstrumentAt(2, makeClass("Drums"));
    EXPECT_EQ(liveIds(), QStringList({"Bass", "Drums", "Drums"}));
    EXPECT_EQ(notified, 3);
}

TEST_F(InstrumentClassNotifierTest, SetTypesAndOutput_TakeTheCallersObjects)
{
    notifier->addInstrument(makeClass("Drums"));
    auto types = std::make_shared<InstrumentTypeList>();
    // The list passed in is stored as it is, so the push below shows up in the class; add,
    // setTypes and output make three notifications.
    notifier->setTypes(0, types);
    notifier->setInstrumentClassOutput(0, "Drum Bus");
    EXPECT_EQ(notified, 3);
    types->push_back(InstrumentType::custom("Tabla", "Tabla"));
    EXPECT_EQ(notifier->instruments->front()->types->size(), 1u);
    EXPECT_EQ(notifier->instruments->front()->routeOutput, "Drum Bus");
}

TEST_F(InstrumentClassNotifierTest, ResetInstruments_EmptiesTheListEveryHolderSees)
{
    // reset clears the live list in place: the held pointer stays the notifier's list and becomes
    // empty, while templates stay at fifteen.
    notifier->addTemplateInstruments();
    const auto held = notifier->instruments;
    notifier->resetInstruments();
    EXPECT_TRUE(held->empty());
    EXPECT_EQ(held, notifier->instruments);
    EXPECT_EQ(notifier->templateInstruments.size(), 15u);
}

TEST_F(InstrumentClassNotifierTest, UpdateInstrument_ReplacesTheFirstClassOfTheId)
{
    // Two classes share the id "Drums" with colours 1 and 2; only the first is replaced by the new
    // object.
    notifier->instruments->push_back(makeClass("Drums", 1));
    notifier->instruments->push_back(makeClass("Drums", 2));
    const auto replacement = makeClass("Drums", 3);
    notifier->updateInstrument(replacement);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ((*notifier->instruments)[0], replacement);
    EXPECT_EQ((*notifier->instruments)[1]->color, 2u);

    // An id that no live class has changes nothing and sends no notification.
    notifier->updateInstrument(makeClass("Bass"));
    EXPECT_EQ(notified, 1);
}

TEST_F(InstrumentClassNotifierTest, GetColorsMap_LaterClassOfAnIdWins)
{
    // Classes are pushed in order Drums 1, Bass 2, Drums 3; the later Drums overwrites the earlier
    // in the map, giving Drums 3, and building the map sends no notification.
    notifier->instruments->push_back(makeClass("Drums", 1));
    notifier->instruments->push_back(makeClass("Bass", 2));
    notifier->instruments->push_back(makeClass("Drums", 3));
    const auto colours = notifier->getColorsMap();
    EXPECT_EQ(colours, (std::map<QString, Argb>{{"Drums", 3}, {"Bass", 2}}));
    EXPECT_EQ(notified, 0);
}

TEST_F(InstrumentClassNotifierTest, ImportClassNames_DisplayNamesThenOthersOnce)
{
    struct Case
    {
        QStringList names;
        QStringList expected;
    };
    // An empty list still yields just "others"; an exact "others" already present is kept in its
    // place and not added again.
    const Case cases[] = {
        {{}, {"others"}},
        {{"Drums", "Bass"}, {"Drums", "Bass", "others"}},
        {{"Drums", "others", "Bass"}, {"Drums", "others", "Bass"}},
        {{"Drums", "Others"}, {"Drums", "Others", "others"}}, // the batch itself compares ignoring case
    };
    for (const Case &c : cases) {
        notifier->instruments->clear();
        for (const QString &name : c.names)
            notifier->instruments->push_back(makeClass(name));
        EXPECT_EQ(notifier->importClassNames(), c.expected) << c.names.join(",").toStdString();
    }
    // The display name is the edited name, not the id.
    notifier->instruments->clear();
    InstrumentClassRef renamed = makeClass("Drums");
    // The name controller text, not the id, is what importClassNames returns.
    renamed->nameController->text = "Kit";
    notifier->instruments->push_back(renamed);
    EXPECT_EQ(notifier->importClassNames(), QStringList({"Kit", "others"}));
}
