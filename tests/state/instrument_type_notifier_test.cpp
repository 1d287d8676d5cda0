/*
 * Checks InstrumentTypeNotifier, which holds 116 built-in instrument types plus custom ones stored
 * as a JSON array in preferences under "custom_instrument_types". The constructor loads the
 * built-ins at once and merges the stored types on the next event-loop turn, so tests call
 * letTheMergeRun before checking. Each test gets its own preference file, swapped in through
 * platform() and restored in TearDown. Qt log messages are captured into a list and matched by
 * prefix. Saves write only the types marked custom, plus any stored elements that could not be
 * read.
 */
#include "state/instrument_type_notifier.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// The Qt message handler is a plain function with no context, so it reaches the fixture's list
// through this pointer; while it is null, messages are dropped.
QStringList *g_logLines = nullptr;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_logLines)
        g_logLines->append(message);
}

class InstrumentTypeNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs = std::make_shared<Preferences>(folder.file("prefs.ini"));
        // The preferences that were active before are kept so TearDown can put them back.
        _previousPreferences = platform().setPreferences(prefs);
        g_logLines = &log;
        // The previous handler is saved so that TearDown can reinstall it.
        previousHandler = qInstallMessageHandler(captureLog);
    }
    void TearDown() override
    {
        // TearDown undoes SetUp in reverse order: handler, capture pointer, then preferences.
        qInstallMessageHandler(previousHandler);
        g_logLines = nullptr;
        platform().setPreferences(std::move(_previousPreferences));
    }

    void givenStored(const QString &text) { prefs->setString(key, text); }
    // "<absent>" separates a missing key from any stored text.
    QString stored() const { return prefs->getString(key).value_or("<absent>"); }
    bool logged(const QString &start) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QString &line) { return line.startsWith(start); });
    }

    // The stored types are merged on the next turn of the event loop.
    static void letTheMergeRun() { QCoreApplication::processEvents(); }

    // Called with first = 116, this lists only the types that come after the built-ins.
    static QStringList idsFrom(const InstrumentTypeNotifier &notifier, std::size_t first)
    {
        QStringList out;
        for (std::size_t i = first; i < notifier.types.size(); ++i)
            out << notifier.types[i]->id;
        return out;
    }

    const QString key = QStringLiteral("custom_instrument_types");
    test::TempFolder folder;
    std::shared_ptr<Preferences> prefs;
    std::shared_ptr<Preferences> _previousPreferences;
    QStringList log;
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_F(InstrumentTypeNotifierTest, Fresh_HoldsTheBuiltInsAndLeavesTheStoreAlone)
{
    InstrumentTypeNotifier notifier;
    int notified = 0;
    notifier.addListener([&] { ++notified; });
    letTheMergeRun();
    ASSERT_EQ(notifier.types.size(), 116u);
    EXPECT_EQ(notifier.types.front()->id, "Percussion");
    EXPECT_EQ(notifier.types.back()->id, "Clap");
    // Even with nothing stored, the merge notifies once and writes nothing.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(stored(), "<absent>");
}

TEST_F(InstrumentTypeNotifierTest, Fresh_ShowsTheBuiltInsFirstThenTheStoredTypesWithOneNotification)
{
    givenStored(R"([{"id":"Tabla","name":"Tabla","isCustom":true},{"id":"Udu","name":"Udu","isCustom":true}])");
    InstrumentTypeNotifier notifier;
    // Before the merge runs, only the built-ins are present.
    EXPECT_EQ(notifier.types.size(), 116u);

    // Attached after construction, in time for the merge.
    int notified = 0;
    notifier.addListener([&] { ++notified; });
    letTheMergeRun();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(idsFrom(notifier, 116), QStringList({"Tabla", "Udu"}));

    // A second event-loop turn sends no further notification, so the merge happens only once.
    letTheMergeRun();
    EXPECT_EQ(notified, 1);
}

TEST_F(InstrumentTypeNotifierTest, SaveBeforeTheMerge_KeepsTheStoredTypes)
{
    givenStored(R"([{"id":"Udu","name":"Udu","isCustom":true}])");
    InstrumentTypeNotifier notifier;
    // An addition made before the merge saves its own type followed by the still-stored Udu, and
    // the later merge adds no duplicate.
    notifier.addInstrumentType(InstrumentType::custom("Kalimba", "Kalimba"));
    EXPECT_EQ(idsFrom(notifier, 116), QStringList({"Kalimba", "Udu"}));
    EXPECT_EQ(stored(), R"([{"id":"Kalimba","name":"Kalimba","isCustom":true},{"id":"Udu","name":"Udu","isCustom":true}])");

    // The merge that was due finds it done.
    letTheMergeRun();
    EXPECT_EQ(idsFrom(notifier, 116), QStringList({"Kalimba", "Udu"}));
}

TEST_F(InstrumentTypeNotifierTest, StoreThatCannotBeWritten_LogsTheFailedSave)
{
    platform().setPreferences(std::make_shared<Preferences>(test::unwritableStorePath(folder)));
    InstrumentTypeNotifier notifier;
    letTheMergeRun();
    notifier.addInstrumentType(InstrumentType::custom("Kalimba", "Kalimba"));
    // The type is added in memory even though writing it to the store fails.
    EXPECT_EQ(notifier.types.size(), 117u);
    EXPECT_TRUE(logged("Error saving custom instruments: Could not save the preference \"custom_instrument_types\""))
        << log.join("\n").toStdString();
    EXPECT_FALSE(logged("Custom instruments saved to storage"));
}

TEST_F(InstrumentTypeNotifierTest, CustomTypes_RoundTripThroughTheStoreByteExact)
{
    // Non-ASCII letters and escaped quotes must survive a load and a save byte for byte.
    const QString text = QString::fromUtf8(
        R"([{"id":"Tabla","name":"Tabla","isCustom":true},{"id":"Berimbáu \"low\"","name":"Berimbáu","isCustom":true}])");
    givenStored(text);

    InstrumentTypeNotifier notifier;
    letTheMergeRun();
    ASSERT_EQ(notifier.types.size(), 118u);
    EXPECT_EQ(idsFrom(notifier, 116), QStringList({"Tabla", QString::fromUtf8("Berimbáu \"low\"")}));
    EXPECT_TRUE(notifier.types.back()->isCustom);

    test::run(notifier.saveCustomInstrumentTypes(*prefs));
    EXPECT_EQ(stored(), text);
}

TEST_F(InstrumentTypeNotifierTest, StoredTypes_CollidingWithABuiltInOrNotMarkedCustom_AreHandledAsStored)
{
    // The stored "Kick" clashes with built-in index 39 and is dropped; "Tabla" has no isCustom, so
    // it loads as not custom.
    givenStored(R"([{"id":"Kick","name":"My Kick","isCustom":true},{"id":"Tabla"},{"id":"Udu","isCustom":true}])");
    InstrumentTypeNotifier notifier;
    letTheMergeRun();

    // The built-in "Kick" stays as it is; the stored one is dropped.
    ASSERT_EQ(notifier.types.size(), 118u);
    EXPECT_EQ(notifier.types[39]->name, "Kick");
    EXPECT_FALSE(notifier.types[39]->isCustom);
    EXPECT_EQ(idsFrom(notifier, 116), QStringList({"Tabla", "Udu"}));
    EXPECT_FALSE(notifier.types[116]->isCustom);
    EXPECT_EQ(notifier.types[117]->name, "Udu");

    // Only types marked custom are written back.
    test::run(notifier.saveCustomInstrumentTypes(*prefs));
    EXPECT_EQ(stored(), R"([{"id":"Udu","name":"Udu","isCustom":true}])");
}

TEST_F(InstrumentTypeNotifierTest, CorruptElement_DoesNotLoseTheOthers)
{
    // The numeric id and the bare string are unreadable; "Tabla" has no name but is still read.
    givenStored(R"([{"id":"Tabla","isCustom":true},{"id":5,"name":"Five"},"junk",{"id":"Udu","isCustom":true}])");
    InstrumentTypeNotifier notifier;
    letTheMergeRun();

    EXPECT_EQ(idsFrom(notifier, 116), QStringList({"Tabla", "Udu"}));
    EXPECT_TRUE(logged("Skipped unreadable custom instrument"));
    EXPECT_EQ(notifier.unreadableCount(), 2) << "for the editor to tell";

    // A later save keeps what could not be read, so nothing of the user's is dropped.
    notifier.addInstrumentType(InstrumentType::custom("Kalimba", "Kalimba"));
    // Readable custom types come first, the new one next, and the unreadable elements last in
    // their stored order; Tabla is written with name "Tabla" although none was stored.
    EXPECT_EQ(stored(), R"([{"id":"Tabla","name":"Tabla","isCustom":true},{"id":"Udu","name":"Udu","isCustom":true},)"
                        R"({"id":"Kalimba","name":"Kalimba","isCustom":true},{"id":5,"name":"Five"},"junk"])");

    InstrumentTypeNotifier again;
    letTheMergeRun();
    EXPECT_EQ(idsFrom(again, 116), QStringList({"Tabla", "Udu", "Kalimba"}));
}

// A stored text that cannot be read is kept beside the key at once; the user's next custom types
// are then saved as usual, and the text stays where it was kept.
TEST_F(InstrumentTypeNotifierTest, UnreadableStore_IsKeptAsideAndTheNextSaveGoesThrough)
{
    // These are text that is not JSON, an object instead of an array, empty text, and a truncated
    // array.
    const char *texts[] = {"not json", R"({"id":"Tabla"})", "", R"([{"id":"Tabla")"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        log.clear();
        // The set-aside key is cleared each round so every case proves its own copy.
        prefs->remove(key + ".unreadable");
        givenStored(QString::fromUtf8(text));
        InstrumentTypeNotifier notifier;
        letTheMergeRun();
        EXPECT_EQ(notifier.types.size(), 116u);
        EXPECT_TRUE(logged("Error loading custom instruments"));
        EXPECT_EQ(prefs->getString(key + ".unreadable"), QString::fromUtf8(text));
        ASSERT_TRUE(notifier.setAside());
        EXPECT_EQ(notifier.setAside()->asideKey, key + ".unreadable");

        notifier.addInstrumentType(InstrumentType::custom("Kalimba", "Kalimba"));
        EXPECT_EQ(notifier.types.size(), 117u);
        // The save replaces the main key with only the new type, while the copy set aside stays
        // untouched.
        EXPECT_EQ(stored(), R"([{"id":"Kalimba","name":"Kalimba","isCustom":true}])");
        EXPECT_EQ(prefs->getString(key + ".unreadable"), QString::fromUtf8(text));
        EXPECT_FALSE(logged("Error saving custom instruments: "));
        EXPECT_FALSE(notifier.setAside()) << "the key holds Cadro's own text now";
    }
}

TEST_F(InstrumentTypeNotifierTest, AddInstrumentType_SkipsKnownIdsAndSavesOnlyCustomTypes)
{
    InstrumentTypeNotifier notifier;
    letTheMergeRun();
    int notified = 0;
    notifier.addListener([&] { ++notified; });

    // Both ids already exist, so these calls change nothing, notify no one, and write nothing.
    notifier.addInstrumentType(InstrumentType::custom("Clap", "My clap"));
    notifier.addInstrumentType(std::make_shared<InstrumentType>("Kick", "Other kick"));
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(notifier.types.size(), 116u);
    EXPECT_EQ(stored(), "<absent>");

    // A type that is not custom is added and notifies, but is not saved.
    notifier.addInstrumentType(std::make_shared<InstrumentType>("Tabla", "Tabla"));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(stored(), "<absent>");

    notifier.addInstrumentType(InstrumentType::custom("Udu", "Udu drum"));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(idsFrom(notifier, 116), QStringList({"Tabla", "Udu"}));
    EXPECT_EQ(stored(), R"([{"id":"Udu","name":"Udu drum","isCustom":true}])");
    EXPECT_TRUE(logged("Custom instruments saved to storage"));
}

TEST_F(InstrumentTypeNotifierTest, RemoveInstrumentType_RemovesTheFirstEntryOfTheId)
{
    givenStored(R"([{"id":"Udu","name":"Udu","isCustom":true}])");
    InstrumentTypeNotifier notifier;
    letTheMergeRun();
    int notified = 0;
    notifier.addListener([&] { ++notified; });

    // The built-ins hold "Clap" twice; only the first is removed, so the last built-in moves from
    // index 115 to 114 and the store is unchanged.
    notifier.removeInstrumentType(std::make_shared<InstrumentType>("Clap", "Clap"));
    ASSERT_EQ(notifier.types.size(), 116u);
    EXPECT_EQ(notifier.types[43]->id, "Crash");
    EXPECT_EQ(notifier.types[114]->id, "Clap");
    EXPECT_TRUE(logged("Removed instrument Clap, Clap"));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(stored(), R"([{"id":"Udu","name":"Udu","isCustom":true}])");

    // An unknown id is ignored without a notification.
    notifier.removeInstrumentType(std::make_shared<InstrumentType>("Nothing", "Nothing"));
    EXPECT_EQ(notified, 1);

    // The stored entry decides whether to save, not the flag of the type passed in.
    notifier.removeInstrumentType(std::make_shared<InstrumentType>("Udu", "Udu"));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(stored(), "[]");
}

TEST_F(InstrumentTypeNotifierTest, UpdateInstrumentTypeName_KeepsIdAndPlace)
{
    givenStored(R"([{"id":"Udu","name":"Udu","isCustom":true},{"id":"Tabla","name":"Tabla","isCustom":true}])");
    InstrumentTypeNotifier notifier;
    letTheMergeRun();
    int notified = 0;
    notifier.addListener([&] { ++notified; });

    const auto before = notifier.types[116];
    // The entry is replaced by a new object that keeps the id and position, and the stored text
    // keeps its order.
    notifier.updateInstrumentTypeName(before, "Clay pot");
    EXPECT_NE(notifier.types[116], before);
    EXPECT_EQ(notifier.types[116]->id, "Udu");
    EXPECT_EQ(notifier.types[116]->name, "Clay pot");
    EXPECT_EQ(stored(), R"([{"id":"Udu","name":"Clay pot","isCustom":true},{"id":"Tabla","name":"Tabla","isCustom":true}])");

    // Built-in renames live for the run only.
    notifier.updateInstrumentTypeName(notifier.types[39], "Bass drum");
    EXPECT_EQ(notifier.types[39]->name, "Bass drum");
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(stored(), R"([{"id":"Udu","name":"Clay pot","isCustom":true},{"id":"Tabla","name":"Tabla","isCustom":true}])");

    // An unknown type is ignored without a notification.
    notifier.updateInstrumentTypeName(std::make_shared<InstrumentType>("Nothing", "Nothing"), "x");
    EXPECT_EQ(notified, 2);
}
