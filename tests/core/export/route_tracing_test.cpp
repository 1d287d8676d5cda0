// Route tracing over small session track lists, one table per tracer.
#include "core/export/route_tracing.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// One row of a test session: the track's name, type, input route and output route, the name of the
// folder track that holds it (empty for a top-level track) and its colour, which defaults to a
// fixed opaque value so tables list colours only where a case checks them.
struct T
{
    const char *name;
    TrackType type;
    const char *input;
    const char *output;
    const char *parent = "";
    Argb color = 0xFF000001;
};

// Builds each track with no id, so every TrackModel gets a fresh random id, and with an empty
// category and selected set to false; the session keeps the order of the table, which the tracers'
// expected orders rely on.
TrackList sessionOf(std::initializer_list<T> tracks)
{
    TrackList list;
    for (const T &t : tracks)
        list.push_back(std::make_shared<TrackModel>(std::nullopt, QString::fromUtf8(t.name), t.type, QString(),
                                                    QString::fromUtf8(t.input), QString::fromUtf8(t.output), t.color,
                                                    false, QString::fromUtf8(t.parent)));
    return list;
}

// Reduces a traced list to its names in order, so the expectations check both which tracks were
// found and the order they were found in.
QStringList namesOf(const TrackList &tracks)
{
    QStringList names;
    for (const TrackRef &track : tracks)
        names.append(track->name);
    return names;
}

// Short aliases keep each session row on one line.
constexpr auto F = TrackType::routingFolder;
constexpr auto A = TrackType::aux;
constexpr auto Au = TrackType::audio;

TEST(RouteTracing, ProToolsTracer_FollowsFoldersAndDropsAuxes)
{
    struct Case
    {
        const char *what;
        TrackList session;
        const char *route;
        QStringList expected;
    };
    // Each case gives a route and the exact names the tracer must return; in "routing that leads
    // back ends", Snare feeds Drums directly, folder F takes Drums as input so its child Kick is
    // traced, and Kick's output Mix leads through F and Master back towards Drums, yet tracing
    // stops with Snare first and Kick second.
    const QList<Case> cases = {
        {"output equal to the route only", sessionOf({{"A", Au, "", "Bus 1"}, {"B", Au, "", "Bus 2"}}), "Bus 1", {"A"}},
        {"folder fed by the route: aux input traced, folder and aux dropped",
         sessionOf({{"F", F, "Drums", "Mix"},
                    {"Kick", Au, "", "Drums", "F"},
                    {"Snare", Au, "", "Drums", "F"},
                    {"Verb", A, "VerbIn", "Drums", "F"},
                    {"Room", Au, "", "VerbIn"}}),
         "Drums",
         {"Kick", "Snare", "Room"}},
        {"an aux outside a folder is dropped and its feeders are not traced",
         sessionOf({{"Aux", A, "VerbIn", "MixBus"}, {"Room", Au, "", "VerbIn"}}), "MixBus", {}},
        {"a child with another output brings that route's tracks, folders fed by the route left out",
         sessionOf({{"F", F, "Drums", "Mix"},
                    {"Kick", Au, "", "Mix", "F"},
                    {"Bass", Au, "", "Mix"},
                    {"Verb", A, "", "Mix"}}),
         "Drums",
         {"Kick", "Bass"}},
        {"routing that leads back ends",
         sessionOf({{"Master", F, "Mix", "Out"},
                    {"F", F, "Drums", "Mix", "Master"},
                    {"Kick", Au, "", "Mix", "F"},
                    {"Snare", Au, "", "Drums"}}),
         "Drums",
         {"Snare", "Kick"}},
        {"no track uses the route", sessionOf({{"A", Au, "", "Bus 1"}}), "Nowhere", {}},
        {"empty session", TrackList{}, "Bus 1", {}},
        {"names compare exactly", sessionOf({{"A", Au, "", "bus 1"}}), "Bus 1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE tags a failure with the case text, since all cases share one assertion.
        EXPECT_EQ(namesOf(getTracksFromRouteForCategories(c.session, QString::fromUtf8(c.route))), c.expected);
    }
}

// Checks that the tracer returns the session's own shared pointers rather than copies, so edits to
// a found track reach the session.
TEST(RouteTracing, ProToolsTracer_AnswersTheSessionsOwnTracks)
{
    const TrackList session = sessionOf({{"A", Au, "", "Bus 1"}});
    const TrackList found = getTracksFromRouteForCategories(session, QStringLiteral("Bus 1"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), session.front());
}

TEST(RouteTracing, LogicTracer_WalksOutputsThenInputsBreadthFirst)
{
    const TrackList session = sessionOf({{"A", Au, "Bus 2", "Bus 1"}, {"B", Au, "Input 1", "Bus 2"}, {"C", Au, "", "Stereo Out"}});
    // B outputs to Bus 2, which is A's input, so the Logic tracer follows A's input and adds B
    // after A.
    EXPECT_EQ(namesOf(getTracksFromRouteForCategoriesLogic(session, QStringLiteral("Bus 1"))), QStringList({"A", "B"}));
    // The same session through the Pro Tools tracer gives only A, since that tracer does not
    // follow an audio track's input.
    EXPECT_EQ(namesOf(getTracksFromRouteForCategories(session, QStringLiteral("Bus 1"))), QStringList({"A"}));
    // A loop of routes ends, each track once.
    const TrackList loop = sessionOf({{"X", A, "Bus 2", "Bus 1"}, {"Y", A, "Bus 1", "Bus 2"}});
    // X and Y feed each other's routes; the walk stops after each track is met once, giving X then
    // Y.
    EXPECT_EQ(namesOf(getTracksFromRouteForCategoriesLogic(loop, QStringLiteral("Bus 1"))), QStringList({"X", "Y"}));
}

TEST(RouteTracing, Colours_FromTheTracedTracks)
{
    struct Case
    {
        const char *what;
        TrackList session;
        bool routed;
        Argb expected;
    };
    // The category's own colour, which only a category without a route must keep.
    constexpr Argb own = 0xFF123456;
    // A routed category takes the colour its traced tracks share; mixed colours or no traced track
    // both give the same fixed fallback colour.
    const QList<Case> cases = {
        {"three traced tracks of one colour", sessionOf({{"A", Au, "", "Bus", "", 0xFF00FF00}, {"B", Au, "", "Bus", "", 0xFF00FF00},
                                                         {"C", Au, "", "Bus", "", 0xFF00FF00}}), true, 0xFF00FF00},
        {"one different track", sessionOf({{"A", Au, "", "Bus", "", 0xFF00FF00}, {"B", Au, "", "Bus", "", 0xFF0000FF}}), true,
         0xFFFF4402},
        {"no traced track", sessionOf({{"A", Au, "", "Other", "", 0xFF00FF00}}), true, 0xFFFF4402},
        {"a category without a route keeps its colour", sessionOf({{"A", Au, "", "Bus", "", 0xFF00FF00}}), false, own},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument is the category's route, built only for routed cases; null stands for
        // a category with no route.
        auto category = std::make_shared<ExportCategory>(QStringLiteral("1"), QStringLiteral("Drums"),
                                                          c.routed ? std::make_shared<RouteOutput>(QStringLiteral("Bus"), QStringLiteral("bus"))
                                                                   : nullptr,
                                                          own);
        PrintModel print(0, QStringLiteral("P"), std::make_shared<FormatModel>(Channel::stereo, false), {}, false,
                         PrintOptions{.categories = std::make_shared<CategoryList>(CategoryList{category})});
        // The category is held by pointer in both the print and this test, so the new colour is
        // read back through the same object.
        setCategoriesColorBasedOnTracksExternal(print, c.session);
        EXPECT_EQ(category->color, c.expected);
    }
}

// Merging matches categories and tracks by name: names the print already holds are kept as they
// are, and only the missing ones are added.
TEST(RouteTracing, Completion_AddsWhatThePrintLacksByName)
{
    const TrackList session = sessionOf({{"Kick", Au, "", "Drums"}, {"Vox", Au, "", "Vocals"}});
    // Kick is selected in the session, but the print's own Kick is kept in its place, so this flag
    // never reaches the print.
    session.front()->selected = true;
    auto committedDrums = std::make_shared<ExportCategory>(QStringLiteral("1"), QStringLiteral("Drums"));
    auto committedVocals = std::make_shared<ExportCategory>(QStringLiteral("2"), QStringLiteral("Vocals"));
    auto ownDrums = std::make_shared<ExportCategory>(QStringLiteral("9"), QStringLiteral("Drums"));
    // The print already holds a Kick of another id: it stays, no copy is added.
    auto ownKick = std::make_shared<TrackModel>(QStringLiteral("other-id"), QStringLiteral("Kick"), Au, QString(), QString(),
                                                QStringLiteral("Drums"), 0xFF000001, true);
    PrintModel print(0, QStringLiteral("P"), std::make_shared<FormatModel>(Channel::stereo, false), {ownKick}, true,
                     PrintOptions{.categories = std::make_shared<CategoryList>(CategoryList{ownDrums})});

    // Counts listener calls made while merging; the test expects none.
    const int notified = [&] {
        int count = 0;
        print.addListener([&] { ++count; });
        setCategoriesFromTracksExternal(print, {committedDrums, committedVocals}, session);
        return count;
    }();

    ASSERT_EQ(print.categories->size(), 2u);
    EXPECT_EQ(print.categories->at(0), ownDrums);
    // The missing Vocals category is added as the very object passed in, not a copy.
    EXPECT_EQ(print.categories->at(1), committedVocals) << "the committed object itself";
    ASSERT_EQ(print.tracks.size(), 2u);
    EXPECT_EQ(print.tracks[0], ownKick);
    EXPECT_EQ(print.tracks[1]->name, QStringLiteral("Vox"));
    // The added Vox is a new object, yet it keeps the session track's id, is not selected and is
    // exportable.
    EXPECT_NE(print.tracks[1], session[1]) << "a copy";
    EXPECT_FALSE(print.tracks[1]->selected);
    EXPECT_TRUE(print.tracks[1]->isExportable);
    EXPECT_EQ(print.tracks[1]->id, session[1]->id);
    EXPECT_EQ(notified, 0);
}

} // namespace
