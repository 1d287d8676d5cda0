// The stored export categories and favourite prints: exact texts, reading defaults and
// failures, and the favourite rebuild against small session fixtures.
#include "state/export_settings_storage.h"

#include "core/app_container.h"
#include "core/json.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Drums is selected and Vocals is not, so favourite rebuilds trace tracks only for Drums. Both use
// the full stored form with every key present.
const QString drumsCategory = QStringLiteral(
    R"({"id":"1","categoryName":"Drums","routeOutput":{"name":"Drums","type":"bus"},"color":4294919170,"match":false,"selected":true})");
const QString vocalsCategory = QStringLiteral(
    R"({"id":"2","categoryName":"Vocals","routeOutput":{"name":"Vocals","type":"bus"},"color":4278190335,"match":false,"selected":false})");

/** A stored favourite in the form PrintModel::toJson writes. */
QString storedPrint(const QString &name, const QString &categories, const QString &channel = QStringLiteral("mono"),
                    bool solo = false)
{
    // The stored index 7 and the single track "Old" are overwritten on rebuild: the rebuilt print
    // takes its position in the model's list and traces its tracks from the session instead. The
    // channel and solo flag are the parameters that vary.
    return QStringLiteral(R"({"index":7,"name":"%1","categories":[%2],"format":{"channel":"%3","individualTracks":false},)"
                          R"("tracks":[{"id":"x","name":"Old","type":"audio","category":"","input":"","output":"Drums","color":"ff000000","selected":true}],)"
                          R"("selected":true,"paths":[],"favorite":true,"fromShortcut":false,"audioInfo":[],)"
                          R"("routeOutput":{"name":"Out 1-2","type":"out"},"isNOTExportable":false,"startTime":"","stopTime":"",)"
                          R"("selectionTimeline":null,"isSetSoloExport":%4})")
        .arg(name, categories, channel, solo ? QStringLiteral("true") : QStringLiteral("false"));
}

class ExportSettingsStorageTest : public ::testing::Test
{
protected:
    // The preferences belong to platform(), not to any container, so text stored under one
    // container is read back by a fresh one. Tests therefore remove the keys they check before
    // use.
    Preferences &store() { return platform().preferences(); }
    ExportDataModel &model() { return container.read(exportProvider); }

    // The track has no id, an empty category and is not selected. It is appended to the model's
    // session tracks, which is where the favourite rebuild looks for tracks whose output matches a
    // category route.
    TrackRef addSessionTrack(const QString &name, const QString &output, Argb color = 0xFF00AA00,
                             TrackType type = TrackType::audio, const QString &input = {})
    {
        auto track = std::make_shared<TrackModel>(std::nullopt, name, type, QString(), input, output, color, false);
        model().sessionTracks->push_back(track);
        return track;
    }

    static QStringList namesOf(const TrackList &tracks)
    {
        QStringList names;
        for (const TrackRef &t : tracks)
            names.append(t->name);
        return names;
    }

    // One container serves the whole test; cases that need a clean state build their own
    // AppContainer.
    AppContainer container;
};

// The expected text fixes the key order id, categoryName, routeOutput, color, match, selected,
// with "version" after the list. A category built without a route is written with
// "routeOutput":null. One built without a colour gets 4294919170, the same default the reading
// test checks as 0xFFFF4402.
TEST_F(ExportSettingsStorageTest, SaveExportSettingsLocal_WritesTheCompactTextInKeyOrder)
{
    auto &categories = container.read(exportCategoriesProvider);
    categories.addCategory(std::make_shared<ExportCategory>(QStringLiteral("1"), QStringLiteral("Drums"),
                                                            std::make_shared<RouteOutput>(QStringLiteral("Drums"), QStringLiteral("bus"))));
    categories.addCategory(std::make_shared<ExportCategory>(QStringLiteral("2"), QStringLiteral("Keys")));

    run(saveExportSettingsLocal(container));

    EXPECT_EQ(store().getString(QStringLiteral("export_categories")).value_or(QString()),
              QStringLiteral(R"({"categories":[{"id":"1","categoryName":"Drums","routeOutput":{"name":"Drums","type":"bus"},)"
                             R"("color":4294919170,"match":false,"selected":false},{"id":"2","categoryName":"Keys","routeOutput":null,)"
                             R"("color":4294919170,"match":false,"selected":false}],"version":"export"})"));
}

// Each failure case expects the earlier list to stay in place. A single category stored at the top
// level, with no "categories" wrapper, is also accepted.
TEST_F(ExportSettingsStorageTest, GetExportSettingsLocal_ReadsDefaultsAndKeepsTheListOnFailures)
{
    struct Case
    {
        const char *what;
        std::optional<QString> stored;
        QStringList names;
        QString logged;
    };
    const QList<Case> cases = {
        {"absent", std::nullopt, {"Earlier"}, "No export categories found in local storage"},
        {"a list", QStringLiteral(R"({"categories":[%1,%2],"version":"export"})").arg(drumsCategory, vocalsCategory),
         {"Drums", "Vocals"}, {}},
        {"one category at the top level", drumsCategory, {"Drums"}, {}},
        {"not JSON", QStringLiteral("{oops"), {"Earlier"}, "Raw string: {oops"},
        {"a category of the wrong form", QStringLiteral(R"({"categories":[{"categoryName":5}]})"), {"Earlier"},
         R"(Raw string: {"categories":[{"categoryName":5}]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto &categories = container.read(exportCategoriesProvider);
        // The list is reset to one "Earlier" category in every case, so a case that keeps the old
        // list can be told apart from one that replaces it.
        categories.setAllCategories(std::make_shared<CategoryList>(
            CategoryList{std::make_shared<ExportCategory>(QStringLiteral("0"), QStringLiteral("Earlier"))}));
        if (c.stored)
            store().setString(QStringLiteral("export_categories"), *c.stored);
        else
            store().remove(QStringLiteral("export_categories"));
        // The capture is made inside the loop, so each case checks only the messages of its own
        // read.
        LogCapture log;

        run(getExportSettingsLocal(container));

        QStringList names;
        for (const CategoryRef &category : *categories.categories)
            names.append(category->categoryName);
        EXPECT_EQ(names, c.names);
        // An empty logged text means no message is checked for that case.
        if (!c.logged.isEmpty())
            EXPECT_TRUE(log.has(c.logged)) << log.dump();
    }
}

// Unreadable stored categories are kept beside the key at once; Confirm then stores the
// categories shown (none, or the user's new ones) and the text stays where it was kept.
TEST_F(ExportSettingsStorageTest, UnreadableStoredCategories_AreKeptAsideAndConfirmStoresBesideThem)
{
    const QString cutShort = QStringLiteral(R"({"categories":[{"id":"1","categoryName":"Strings","routeOutput":{"name":"Str)");
    const QString wrongForm = QStringLiteral(R"({"categories":[{"categoryName":5}]})");
    // Each pass uses a fresh AppContainer, so the unreadable-texts entry starts empty. The store
    // is shared, so the copy kept beside the key is removed first.
    for (const QString &stored : {cutShort, wrongForm}) {
        SCOPED_TRACE(stored.toStdString());
        store().remove(QStringLiteral("export_categories.unreadable"));
        store().setString(QStringLiteral("export_categories"), stored);
        AppContainer app;

        run(getExportSettingsLocal(app));

        // A fresh container's list is empty to begin with, and the unreadable text adds nothing to
        // it. The text is copied to the ".unreadable" key, the original key is left untouched, and
        // the key is recorded in unreadableTextsProvider.
        EXPECT_TRUE(app.read(exportCategoriesProvider).categories->empty());
        EXPECT_EQ(store().getString(QStringLiteral("export_categories.unreadable")), stored);
        EXPECT_EQ(store().getString(QStringLiteral("export_categories")), stored);
        ASSERT_NE(app.read(unreadableTextsProvider).find(QStringLiteral("export_categories")), nullptr);

        // Saving overwrites the original key with the categories shown, here an empty list. The
        // kept copy stays, and the record of the unreadable key is cleared.
        run(saveExportSettingsLocal(app));

        EXPECT_EQ(store().getString(QStringLiteral("export_categories")), QStringLiteral(R"({"categories":[],"version":"export"})"));
        EXPECT_EQ(store().getString(QStringLiteral("export_categories.unreadable")), stored);
        EXPECT_EQ(app.read(unreadableTextsProvider).find(QStringLiteral("export_categories")), nullptr);
    }

    // A readable store keeps nothing aside.
    store().remove(QStringLiteral("export_categories.unreadable"));
    // A readable list, read and saved, must not create the ".unreadable" key or leave any record.
    store().setString(QStringLiteral("export_categories"), QStringLiteral(R"({"categories":[%1],"version":"export"})").arg(drumsCategory));
    run(getExportSettingsLocal(container));
    run(saveExportSettingsLocal(container));
    EXPECT_FALSE(store().contains(QStringLiteral("export_categories.unreadable")));
    EXPECT_EQ(container.read(unreadableTextsProvider).find(QStringLiteral("export_categories")), nullptr);
}

TEST_F(ExportSettingsStorageTest, CategoryReading_DefaultColourAndNullRoute)
{
    // The stored category has no colour, match or selected key and a null route.
    store().setString(QStringLiteral("export_categories"), QStringLiteral(R"({"categories":[{"id":"1","categoryName":"Drums","routeOutput":null}]})"));
    run(getExportSettingsLocal(container));
    const CategoryRef category = container.read(exportCategoriesProvider).categories->front();
    // A missing colour reads as the default 0xFFFF4402, and a missing selected flag reads as
    // false.
    EXPECT_EQ(category->color, Argb(0xFFFF4402));
    EXPECT_EQ(category->routeOutput, nullptr);
    EXPECT_FALSE(category->selected);
}

TEST_F(ExportSettingsStorageTest, FavoritePrintsText_HoldsOnlyFavouritesWithBothColourForms)
{
    auto category = std::make_shared<ExportCategory>(QStringLiteral("1"), QStringLiteral("Drums"));
    auto track = std::make_shared<TrackModel>(QStringLiteral("t1"), QStringLiteral("Kick"), TrackType::audio, QString(),
                                              QString(), QStringLiteral("Drums"), Argb(0xFFFF4402), true);
    // Only this print is a favourite. Its category colour is written as a number, while its
    // track's colour is written as hex text.
    auto favourite = std::make_shared<PrintModel>(0, QStringLiteral("Fav"), std::make_shared<FormatModel>(Channel::stereo, false),
                                                  TrackList{track}, true,
                                                  PrintOptions{.favorite = true, .categories = std::make_shared<CategoryList>(CategoryList{category})});
    auto plain = std::make_shared<PrintModel>(1, QStringLiteral("Plain"), std::make_shared<FormatModel>(Channel::stereo, false),
                                              TrackList{}, false);
    model().addPrint(plain);
    model().addPrint(favourite);

    run(saveFavoritePrints(container));

    const QString text = store().getString(QStringLiteral("favoritePrints")).value_or(QString());
    // The stored text must be exactly the compact JSON of an array holding only the favourite's
    // own toJson. The plain print is left out, and the text has no newlines.
    EXPECT_EQ(text, jsonText(Json::array({favourite->toJson()})));
    EXPECT_TRUE(text.contains(QStringLiteral(R"("color":4294919170)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("color":"ffff4402")"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Plain")));
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
}

TEST_F(ExportSettingsStorageTest, Rebuild_DrumsSelectedVocalsNot_TakesSelectedCopiesOfTheDrumsTracks)
{
    const TrackRef kick = addSessionTrack(QStringLiteral("Kick"), QStringLiteral("Drums"));
    const TrackRef snare = addSessionTrack(QStringLiteral("Snare"), QStringLiteral("Drums"));
    addSessionTrack(QStringLiteral("Vox"), QStringLiteral("Vocals"), 0xFF0000FF);
    // Two prints already in the model put the rebuilt favourite at position 2, which replaces its
    // stored index of 7.
    model().addPrint(std::make_shared<PrintModel>(0, QStringLiteral("A"), std::make_shared<FormatModel>(Channel::stereo, false), TrackList{}, false));
    model().addPrint(std::make_shared<PrintModel>(1, QStringLiteral("B"), std::make_shared<FormatModel>(Channel::stereo, false), TrackList{}, false));
    store().setString(QStringLiteral("favoritePrints"),
                      QStringLiteral("[%1]").arg(storedPrint(QStringLiteral("Instrumental"), drumsCategory + "," + vocalsCategory)));

    // Rebuilding keeps the stored name, format, route and favourite flag. It drops the stored
    // selection and the stored "Old" track, and it takes the tracks whose output matches a
    // selected category's route.
    run(getFavoritePrintsLocal(container));

    ASSERT_EQ(model().prints.size(), 3u);
    const PrintRef rebuilt = model().prints.back();
    EXPECT_EQ(rebuilt->name, QStringLiteral("Instrumental"));
    EXPECT_EQ(rebuilt->index, 2);
    EXPECT_TRUE(rebuilt->favorite);
    EXPECT_FALSE(rebuilt->selected);
    EXPECT_FALSE(rebuilt->isSetSoloExport);
    EXPECT_EQ(rebuilt->format->channel, Channel::mono);
    ASSERT_TRUE(rebuilt->routeOutput);
    EXPECT_EQ(rebuilt->routeOutput->name, QStringLiteral("Out 1-2"));
    EXPECT_EQ(namesOf(rebuilt->tracks), QStringList({"Kick", "Snare"}));
    for (const TrackRef &track : rebuilt->tracks)
        EXPECT_TRUE(track->selected);
    // Drums traced tracks share one colour; Vocals is not selected and keeps its stored one.
    EXPECT_EQ(rebuilt->categories->at(0)->color, Argb(0xFF00AA00));
    EXPECT_EQ(rebuilt->categories->at(1)->color, Argb(0xFF0000FF));
    // The session's own tracks stay as they were.
    EXPECT_NE(rebuilt->tracks[0], kick);
    EXPECT_FALSE(kick->selected);
    EXPECT_FALSE(snare->selected);
}

TEST_F(ExportSettingsStorageTest, Rebuild_CategoriesTracingOneTrack_HoldItOnceAndLeaveOtherPrintsAlone)
{
    // Two selected categories whose routes both reach Kick, in Pro Tools and in Logic Pro.
    for (Daw daw : {Daw::ProTools, Daw::Logic}) {
        SCOPED_TRACE(dawName(daw).toStdString());
        // The fixture container is shared across both DAWs, so the session tracks and prints are
        // cleared each pass before the current DAW is set.
        model().sessionTracks->clear();
        model().takeOverPrints({});
        container.read(utilityStatesProvider).currentDaw = daw;
        // This Kick takes its input from "Sub", and "Drum Sub" outputs to "Sub". A second track
        // named Kick outputs to "Kick Bus", so both selected categories of print One reach a track
        // named Kick.
        addSessionTrack(QStringLiteral("Kick"), QStringLiteral("Drums"), 0xFF00AA00, TrackType::audio, QStringLiteral("Sub"));
        addSessionTrack(QStringLiteral("Drum Sub"), QStringLiteral("Sub"));
        addSessionTrack(QStringLiteral("Kick"), QStringLiteral("Kick Bus"));
        const QString kickBus = QStringLiteral(
            R"({"id":"3","categoryName":"Kick","routeOutput":{"name":"Kick Bus","type":"bus"},"color":1,"match":false,"selected":true})");
        const QString text = QStringLiteral("[%1,%2]").arg(storedPrint(QStringLiteral("One"), drumsCategory + "," + kickBus),
                                                          storedPrint(QStringLiteral("Two"), drumsCategory));
        // The favourites text is passed straight to the call here instead of being put in the
        // store.
        run(getFavoritePrintsLocal(container, text));

        ASSERT_EQ(model().prints.size(), 2u);
        // Kick appears once although two categories reach a track of that name. Only in Logic Pro
        // does the trace also follow Kick's input to "Drum Sub", the track that outputs to it.
        const QStringList expected = daw == Daw::Logic ? QStringList{"Kick", "Drum Sub"} : QStringList{"Kick"};
        EXPECT_EQ(namesOf(model().prints[0]->tracks), expected);
        // Selecting in one print does not reach the other or the session.
        model().prints[0]->tracks.front()->selected = false;
        EXPECT_TRUE(model().prints[1]->tracks.front()->selected);
        for (const TrackRef &track : *model().sessionTracks)
            EXPECT_FALSE(track->selected);
    }
}

TEST_F(ExportSettingsStorageTest, Rebuild_RoutesThatTraceNothingOrNoRoute)
{
    addSessionTrack(QStringLiteral("Kick"), QStringLiteral("Drums"));
    const QString nowhere = QStringLiteral(
        R"({"id":"4","categoryName":"FX","routeOutput":{"name":"Nowhere","type":"bus"},"color":255,"match":false,"selected":true})");
    // This category has a null route and no "match" key, yet it is read and kept with its stored
    // colour 7.
    const QString unrouted = QStringLiteral(R"({"id":"5","categoryName":"Loose","routeOutput":null,"color":7,"selected":true})");
    run(getFavoritePrintsLocal(container, QStringLiteral("[%1]").arg(storedPrint(QStringLiteral("P"), nowhere + "," + unrouted + "," + drumsCategory))));

    ASSERT_EQ(model().prints.size(), 1u);
    const PrintRef print = model().prints.front();
    // The "Nowhere" route matches no session output, so it traces no track and its colour is not
    // replaced. Only the Drums route adds Kick.
    EXPECT_EQ(print->categories->at(0)->color, Argb(255)) << "nothing traced: the stored colour stays";
    EXPECT_EQ(print->categories->at(1)->color, Argb(7));
    EXPECT_EQ(namesOf(print->tracks), QStringList({"Kick"}));
}

TEST_F(ExportSettingsStorageTest, Rebuild_UnreadableEntriesAreSetAside_TheOthersAreKept)
{
    struct Case
    {
        const char *what;
        QString text;
        QStringList kept;
        int unread;
    };
    // A bad entry inside a list is skipped and the rest are kept in order, counting one unread.
    // Text that is not a list, or not JSON at all, yields no prints and also counts as one.
    const QList<Case> cases = {
        {"unknown channel in the second entry",
         QStringLiteral("[%1,%2,%3]")
             .arg(storedPrint(QStringLiteral("Good"), drumsCategory), storedPrint(QStringLiteral("Bad"), drumsCategory, QStringLiteral("quad")),
                  storedPrint(QStringLiteral("Also good"), drumsCategory)),
         {"Good", "Also good"}, 1},
        {"an entry that is no object", QStringLiteral("[7,%1]").arg(storedPrint(QStringLiteral("Good"), drumsCategory)), {"Good"}, 1},
        {"not a list", QStringLiteral(R"({"name":"x"})"), {}, 1},
        {"not JSON", QStringLiteral("["), {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reads into a fresh container, so the unread count and the prints start from
        // zero.
        AppContainer fresh;
        store().setString(QStringLiteral("favoritePrints"), c.text);
        LogCapture log;
        run(getFavoritePrintsLocal(fresh));
        QStringList names;
        for (const PrintRef &print : fresh.read(exportProvider).prints)
            names << print->name;
        EXPECT_EQ(names, c.kept);
        EXPECT_EQ(fresh.read(unreadFavoritesProvider).count, c.unread);
        // Reading counts the unread entries but does not mark them reported.
        EXPECT_FALSE(fresh.read(unreadFavoritesProvider).reported);
        // Each failure logs the decoding error and the whole stored text after "Raw string: ".
        EXPECT_TRUE(log.hasPrefix(QStringLiteral("Error decoding favorite prints: "))) << log.dump();
        EXPECT_TRUE(log.has(QStringLiteral("Raw string: ") + c.text)) << log.dump();
    }
    // With the key absent there is nothing to decode: no prints and an unread count of zero.
    store().remove(QStringLiteral("favoritePrints"));
    run(getFavoritePrintsLocal(container));
    EXPECT_TRUE(model().prints.empty());
    EXPECT_EQ(container.read(unreadFavoritesProvider).count, 0);
}

TEST_F(ExportSettingsStorageTest, StoredTextWithUnreadEntries_OutlivesSavingAnotherPrint_AndIsKeptAsideOnceAFavoriteChanges)
{
    const QString stored = QStringLiteral("[%1,%2]").arg(storedPrint(QStringLiteral("Good"), drumsCategory),
                                                         storedPrint(QStringLiteral("Bad"), drumsCategory, QStringLiteral("quad")));
    // The set-aside key is removed first, because the shared store may still hold it from an
    // earlier test.
    store().remove(QStringLiteral("favoritePrintsSetAside"));
    store().setString(QStringLiteral("favoritePrints"), stored);
    run(getFavoritePrintsLocal(container));
    ASSERT_EQ(model().prints.size(), 1u);

    // Another print saved, as the print dialog does: the stored text stays as it was.
    model().addPrint(std::make_shared<PrintModel>(1, QStringLiteral("Plain"), std::make_shared<FormatModel>(Channel::stereo, false),
                                                  TrackList{}, true));
    // The new print is not a favourite, so the favourites have not changed. The stored text, with
    // its unreadable entry, is left exactly as it was, and nothing is set aside.
    run(saveFavoritePrints(container));
    EXPECT_EQ(store().getString(QStringLiteral("favoritePrints")), stored);
    EXPECT_FALSE(store().getString(QStringLiteral("favoritePrintsSetAside")));

    // A favourite changes: the new list is stored, the old text kept aside.
    model().prints.back()->setFavorites();
    run(saveFavoritePrints(container));
    EXPECT_EQ(store().getString(QStringLiteral("favoritePrints")), favoritePrintsText(model().prints));
    EXPECT_EQ(store().getString(QStringLiteral("favoritePrintsSetAside")), stored);
    const Json now = parseJson(store().getString(QStringLiteral("favoritePrints")).value_or(QString()));
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].at("name"), "Good");
    EXPECT_EQ(now[1].at("name"), "Plain");

    // From then on saves write as usual.
    model().prints.front()->name = QStringLiteral("Renamed");
    // After the set-aside has been written, a later save only replaces the stored list and leaves
    // the set-aside text as it is.
    run(saveFavoritePrints(container));
    EXPECT_EQ(store().getString(QStringLiteral("favoritePrints")), favoritePrintsText(model().prints));
    EXPECT_EQ(store().getString(QStringLiteral("favoritePrintsSetAside")), stored);
}

TEST_F(ExportSettingsStorageTest, StoredTextWithUnreadEntries_EachKindOfFavoriteChangeCounts)
{
    struct Case
    {
        const char *what;
        std::function<void(ExportDataModel &)> change;
    };
    // Each change below alters the favourites, so each one must trigger the same set-aside of the
    // old text.
    const std::vector<Case> cases{
        {"renamed", [](ExportDataModel &m) { m.prints.front()->name = QStringLiteral("New name"); }},
        {"no longer a favourite", [](ExportDataModel &m) { m.prints.front()->setFavorites(); }},
        {"deleted", [](ExportDataModel &m) { m.removePrint(m.prints.front()); }},
        {"edited (replaced)",
         [](ExportDataModel &m) {
             const PrintModel &old = *m.prints.front();
             // The replacement keeps the index, name, tracks and categories and changes only the
             // format. Even so, the edit counts as a change.
             m.updatePrint(0, std::make_shared<PrintModel>(old.index, old.name, std::make_shared<FormatModel>(Channel::stereo, true),
                                                           old.tracks, false,
                                                           PrintOptions{.favorite = true, .categories = old.categories}));
         }},
    };
    // The trailing 7 is an entry that is not an object. It leaves one readable favourite and one
    // unread entry in the stored text.
    const QString stored = QStringLiteral("[%1,7]").arg(storedPrint(QStringLiteral("Good"), drumsCategory));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The container is fresh for each change, while the store is reset by hand, because it
        // outlives the container.
        AppContainer fresh;
        store().remove(QStringLiteral("favoritePrintsSetAside"));
        store().setString(QStringLiteral("favoritePrints"), stored);
        run(getFavoritePrintsLocal(fresh));
        ExportDataModel &m = fresh.read(exportProvider);
        ASSERT_EQ(m.prints.size(), 1u);
        c.change(m);
        run(saveFavoritePrints(fresh));
        EXPECT_EQ(store().getString(QStringLiteral("favoritePrints")), favoritePrintsText(m.prints));
        EXPECT_EQ(store().getString(QStringLiteral("favoritePrintsSetAside")), stored);
    }
}

// A favourites text kept aside in an earlier run stays: the next one goes beside it.
TEST_F(ExportSettingsStorageTest, StoredTextWithUnreadEntries_NeverReplacesOneKeptAsideEarlier)
{
    const QString earlier = QStringLiteral("[7]");
    store().setString(QStringLiteral("favoritePrintsSetAside"), earlier);
    const QString stored = QStringLiteral("[%1,8]").arg(storedPrint(QStringLiteral("Good"), drumsCategory));
    store().setString(QStringLiteral("favoritePrints"), stored);
    run(getFavoritePrintsLocal(container));
    model().prints.front()->name = QStringLiteral("Renamed");

    run(saveFavoritePrints(container));

    EXPECT_EQ(store().getString(QStringLiteral("favoritePrintsSetAside")), earlier);
    // The earlier set-aside text is never overwritten. The new one goes to the next free name,
    // here with the suffix ".2".
    EXPECT_EQ(store().getString(QStringLiteral("favoritePrintsSetAside.2")), stored);
    EXPECT_EQ(store().getString(QStringLiteral("favoritePrints")), favoritePrintsText(model().prints));
}

TEST_F(ExportSettingsStorageTest, Presets_AFailedWriteFails_AndLeavesTheOldPresetWhole)
{
    auto dialogs = std::make_shared<FakeFileDialogs>();
    platform().setFileDialogs(dialogs);
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Mix.cadro"));
    // The old preset is written before the limit is lowered. It must still be whole afterwards.
    const QByteArray old = R"({"categories":[],"version":"export","favoritePrints":[]})";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // Forty categories make the preset text far longer than the 100-byte file size limit set
    // below, so the write is cut short.
    for (int i = 0; i < 40; ++i)
        container.read(exportCategoriesProvider)
            .addCategory(std::make_shared<ExportCategory>(QString::number(i), QStringLiteral("Category %1").arg(i)));

    // Files may not grow past a few bytes: the write stops part way.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that exceeding the file size limit makes the write fail instead of
    // ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The fake save dialog answers with the existing preset's path.
    dialogs->savedFiles = {path};
    const QString failure = failureOf(saveExportSettingsTemplate(container));
    // The limit and the signal handler are restored right away, so the reads and checks that
    // follow are not affected.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The failure names the path and then gives the cause after a colon.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Could not write %1: ").arg(path))) << failure.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too, so a partly written temporary file would show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Mix.cadro"}) << "no leftover";
    // A failed save must not make this file the current preset.
    EXPECT_EQ(container.read(instrumentNotifierProvider).exportPresetName, std::nullopt) << "not the current preset";
}

TEST_F(ExportSettingsStorageTest, Presets_SaveAddsTheExtensionAndOpenSkipsImportPresets)
{
    auto dialogs = std::make_shared<FakeFileDialogs>();
    platform().setFileDialogs(dialogs);
    TempFolder folder;
    // The category is built selected with the route "Drums", so the favourite that holds it traces
    // Kick when it is rebuilt on open.
    container.read(exportCategoriesProvider)
        .addCategory(std::make_shared<ExportCategory>(QStringLiteral("1"), QStringLiteral("Drums"),
                                                      std::make_shared<RouteOutput>(QStringLiteral("Drums"), QStringLiteral("bus")), 0xFFFF4402,
                                                      false, true));
    addSessionTrack(QStringLiteral("Kick"), QStringLiteral("Drums"));
    model().addPrint(std::make_shared<PrintModel>(0, QStringLiteral("Fav"), std::make_shared<FormatModel>(Channel::stereo, false),
                                                  TrackList{}, false,
                                                  PrintOptions{.favorite = true, .categories = container.read(exportCategoriesProvider).categories}));

    // The chosen name has no extension. The save adds ".cadro", and the preset name recorded is
    // the one without it.
    dialogs->savedFiles = {folder.file(QStringLiteral("Mix preset"))};
    run(saveExportSettingsTemplate(container));
    EXPECT_EQ(container.read(instrumentNotifierProvider).exportPresetName, QStringLiteral("Mix preset"));
    QFile saved(folder.file(QStringLiteral("Mix preset.cadro")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const Json preset = parseJson(saved.readAll());
    EXPECT_EQ(preset["version"], "export");
    EXPECT_EQ(preset["favoritePrints"].size(), 1u);
    // The last dialog opened offered only the "cadro" extension.
    EXPECT_EQ(dialogs->opened.back().extensions, QStringList({"cadro"}));

    // An import preset: nothing read, nothing added.
    QFile importPreset(folder.file(QStringLiteral("import.cadro")));
    ASSERT_TRUE(importPreset.open(QIODevice::WriteOnly));
    // This file has no "version":"export", so opening it reads no categories and rebuilds no
    // favourites.
    importPreset.write(R"({"categories":[{"id":"1","categoryName":"Drums"}],"favoritePrints":[]})");
    importPreset.close();
    // Prints are cleared first, so any print added by an open shows up in the count.
    model().takeOverPrints({});
    dialogs->pickedFiles = {{importPreset.fileName()}};
    EXPECT_TRUE(run(getExportSettingsTemplate(container)).empty());
    EXPECT_TRUE(model().prints.empty());

    // The saved export preset: its categories back, its favourite rebuilt.
    dialogs->pickedFiles = {{saved.fileName()}};
    // Opening the saved export preset returns its single category and rebuilds its favourite
    // against the current session, which traces Kick through the Drums route.
    const CategoryList read = run(getExportSettingsTemplate(container));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front()->categoryName, QStringLiteral("Drums"));
    ASSERT_EQ(model().prints.size(), 1u);
    EXPECT_EQ(namesOf(model().prints.front()->tracks), QStringList({"Kick"}));

    // Cancelled dialogs do nothing.
    EXPECT_TRUE(run(getExportSettingsTemplate(container)).empty());
    run(saveExportSettingsTemplate(container));
}

} // namespace
