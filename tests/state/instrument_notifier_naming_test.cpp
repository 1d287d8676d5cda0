/*
 * Tests InstrumentNotifier's track ordering and naming. These tests cover sorting by instrument
 * types or by a list of class names, numbering repeated names, casing styles and placing one
 * answered track. TrackNamingTest fills the tracks of the notifier from instrumentNotifierProvider
 * through given(), reads names, types and field texts back, and counts notifications.
 * TrackPlacement runs placeInstrumentByListOfStrings in one container and a whole
 * sortInstrumentsByListOfStrings in another over many answer orders. It requires equal rows and
 * one notification at every step.
 */
#include "state/instrument_notifier.h"

#include "state/import_settings.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

using namespace cadro;

namespace {

struct Given
{
    QString name;
    // A track's class type defaults to "pending", and its instrument type to none.
    QString type = "pending";
    std::optional<QString> instrumentType = std::nullopt;
    // Left empty, the file name becomes the track name plus ".wav".
    QString fileName = {};
};

// Each id serves as both the id and the name of its type.
InstrumentTypeList typesOf(std::initializer_list<const char *> ids)
{
    InstrumentTypeList out;
    for (const char *id : ids)
        out.push_back(std::make_shared<InstrumentType>(id, id));
    return out;
}

class TrackNamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        notifier = &container.read(instrumentNotifierProvider);
        notifier->addListener([this] { ++notified; });
    }

    // Tracks are pushed straight onto the list, without a notification, with a fixed colour and a
    // file under "/stems/".
    void given(const std::vector<Given> &tracks)
    {
        for (const Given &g : tracks) {
            const QString file = g.fileName.isEmpty() ? g.name + ".wav" : g.fileName;
            auto track = std::make_shared<Instrument>(file, g.name, 0xFF808080, Json::object(), g.type,
                                                      makeFile("/stems/" + file));
            track->instrumentType = g.instrumentType;
            notifier->tracks->push_back(track);
        }
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &t : *notifier->tracks)
            out << t->name;
        return out;
    }
    QStringList types() const
    {
        QStringList out;
        for (const auto &t : *notifier->tracks)
            out << t->type;
        return out;
    }
    // fieldName() is the name field's text, which the tests show can differ from name.
    QStringList fields() const
    {
        QStringList out;
        for (const auto &t : *notifier->tracks)
            out << t->fieldName();
        return out;
    }

    AppContainer container;
    InstrumentNotifier *notifier = nullptr;
    int notified = 0;
};

} // namespace

TEST_F(TrackNamingTest, SortByTypes_GroupsByTypeInOrderAndNumbersRepeatedNames)
{
    // Two tracks named "Kick" have instrument types "Kick" and "kick", and "Kick 2" and "Kick 10"
    // already exist, to test numbering next to natural order.
    given({{"Snare", "drums", "Snare"}, {"Kick", "drums", "Kick"}, {"Pad", "keys", "Synth"},
           {"Kick", "drums", "kick"}, {"Kick 10", "drums", "Kick"}, {"Kick 2", "drums", "Kick"},
           {"Odd", "pending"}});
    const auto oldList = notifier->tracks;

    notifier->sortInstrumentByInstrumentTypes(typesOf({"Kick", "Snare"}));

    // Types match in lower case; tracks of no given type (or none at all) follow.
    EXPECT_EQ(names(), QStringList({"Kick", "Kick 2", "Kick 2", "Kick 10", "Snare", "Odd", "Pad"}));
    // The second plain Kick becomes "Kick 2" beside the existing "Kick 2", and "Kick 2" sorts
    // before "Kick 10"; the field takes the same text.
    EXPECT_EQ(fields(), QStringList({"Kick", "Kick 2", "Kick 2", "Kick 10", "Snare", "Odd", "Pad"}));
    // The sort installs a new list and notifies once.
    EXPECT_NE(notifier->tracks, oldList);
    EXPECT_EQ(notified, 1);
}

TEST_F(TrackNamingTest, SortByTypes_ThreeOfOneNameCountUp)
{
    given({{"Kick", "drums", "Kick"}, {"Kick", "drums", "Kick"}, {"Kick", "drums", "Kick"}});
    notifier->sortInstrumentByInstrumentTypes(typesOf({"Kick"}));
    // Three equal names count up from the second: Kick, Kick 2, Kick 3.
    EXPECT_EQ(names(), QStringList({"Kick", "Kick 2", "Kick 3"}));
}

TEST_F(TrackNamingTest, Ordering_EmptyInputsDoNothing)
{
    // With no tracks, neither sort changes anything; "Others" is not appended to the class list.
    notifier->sortInstrumentByInstrumentTypes(typesOf({"Kick"}));
    QStringList classes{"Drums"};
    notifier->sortInstrumentsByListOfStrings(classes);
    EXPECT_EQ(classes, QStringList{"Drums"});

    given({{"Kick", "drums", "Kick"}});
    const auto list = notifier->tracks;
    // An empty type list or class list also leaves the same list pointer, adds nothing to the
    // classes and sends no notification.
    notifier->sortInstrumentByInstrumentTypes({});
    QStringList none;
    notifier->sortInstrumentsByListOfStrings(none);
    EXPECT_EQ(notifier->tracks, list);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(notified, 0);
}

TEST_F(TrackNamingTest, SortByClassNames_UnlistedClassesFollowOthersAndPendingComeLast)
{
    // Style "2" is uppercase.
    notifier->renamingStyle = StoredChoice<NamingStyle>::fromText("2");
    given({{"vox", "vocals"}, {"loop", "others"}, {"bass 10", "Bass"}, {"new", "pending"},
           {"bass 9", "bass"}, {"kick", "drums"}, {"amb", "fx"}});
    QStringList classes{"Drums", "Bass"};

    notifier->sortInstrumentsByListOfStrings(classes);

    // "Others" is appended because no listed class matches it.
    EXPECT_EQ(classes, QStringList({"Drums", "Bass", "Others"}));
    // Tracks of classes without types (not listed) stay, in natural order, after "Others";
    // setCasingStyle ran: names take the upper-cased fields.
    EXPECT_EQ(names(), QStringList({"KICK", "BASS 9", "BASS 10", "LOOP", "AMB", "VOX", "NEW"}));
    // The types "bass" and "Bass" both fall under "Bass", so matching ignores case; pending tracks
    // come last.
    EXPECT_EQ(types(), QStringList({"drums", "bass", "Bass", "others", "fx", "vocals", "pending"}));
    // This single sort sends two notifications.
    EXPECT_EQ(notified, 2);
}

TEST_F(TrackNamingTest, SortByClassNames_OthersAlreadyListedIsNotAddedAgain)
{
    given({{"b", "others"}, {"a", "drums"}});
    QStringList classes{"Others", "Drums"};
    notifier->sortInstrumentsByListOfStrings(classes);
    // "Others" differs in case from the appended name but still counts as present, and its place
    // at the front puts the others track first.
    EXPECT_EQ(classes, QStringList({"Others", "Drums"}));
    EXPECT_EQ(names(), QStringList({"B", "A"}));
}

TEST_F(TrackNamingTest, SortByClassNames_ClassesMatchingTheSameTracksListEachTrackOnceAndKeepItOnceOnTheNextSort)
{
    struct Case
    {
        const char *what;
        QStringList classes;
        QStringList names;
    };
    // For each case, the two rounds must give the same order, so a track that two classes match is
    // listed once and stays put when the sort is repeated.
    const std::vector<Case> cases = {
        {"two classes differing only in case", {"Drums", "drums", "Bass"}, {"KICK", "SNARE", "BASS", "LOOP", "NEW"}},
        {"a class named others beside the appended one", {"others", "Drums", "Bass"}, {"LOOP", "KICK", "SNARE", "BASS", "NEW"}},
        {"a class named OTHERS beside the appended one", {"Bass", "OTHERS", "Drums"}, {"BASS", "LOOP", "KICK", "SNARE", "NEW"}},
    };
    notifier->renamingStyle = StoredChoice<NamingStyle>::fromText("2");
    for (const Case &c : cases) {
        notifier->tracks->clear();
        given({{"snare", "Drums"}, {"loop", "others"}, {"bass", "bass"}, {"kick", "drums"}, {"new", "pending"}});
        // Running the sort twice on the same tracks checks that the result is stable.
        for (int round = 1; round <= 2; ++round) {
            QStringList classes = c.classes;
            notifier->sortInstrumentsByListOfStrings(classes);
            EXPECT_EQ(names(), c.names) << c.what << ", sort " << round;
        }
    }
}

TEST_F(TrackNamingTest, CheckDuplicates_NumbersByTheCountAtThatMoment)
{
    const struct
    {
        const char *what;
        std::vector<Given> tracks;
        bool isRenaming;
        QStringList expected;
    } cases[] = {
        {"two", {{"Kick", "drums"}, {"Kick", "drums"}}, false, {"Kick 2", "Kick"}},
        {"three", {{"Kick", "drums"}, {"Kick", "drums"}, {"Kick", "drums"}}, false, {"Kick 3", "Kick 2", "Kick"}},
        {"numbered meets named", {{"Kick", "drums"}, {"Kick", "drums"}, {"Kick 2", "drums"}}, false,
         {"Kick 2", "Kick", "Kick 2 2"}},
        {"others take the file name",
         {{"Loop", "others", {}, "Loop 3.wav"}, {"Loop", "drums"}},
         false,
         {"Loop 3", "Loop"}},
        {"renaming keeps others", {{"Loop", "others", {}, "Loop 3.wav"}, {"Loop", "drums"}}, true, {"Loop 2", "Loop"}},
        {"unclassified always takes the file name", {{"x", "", {}, "a.wav.wav"}}, true, {"a"}},
        {"a file name taken counts for the tracks after it", {{"x", "", {}, "Kick.wav"}, {"Kick", "drums"}}, true,
         {"Kick", "Kick 2"}},
        {"a name left for the file name no longer counts", {{"Kick", "others", {}, "Loop.wav"}, {"Kick", "drums"}},
         false, {"Loop", "Kick"}},
    };
    for (const auto &c : cases) {
        // Each case starts from a new list pointer and resets the count, so every call must notify
        // exactly once.
        notifier->tracks = std::make_shared<InstrumentList>();
        given(c.tracks);
        notified = 0;
        notifier->checkDuplicates(c.isRenaming);
        EXPECT_EQ(names(), c.expected) << c.what;
        EXPECT_EQ(fields(), c.expected) << c.what;
        EXPECT_EQ(notified, 1) << c.what;
    }
}

TEST_F(TrackNamingTest, CasingStyles)
{
    const struct
    {
        QString style;
        QString name;
        QString field;
        QString setCasingName;
        QString changedName;
    } cases[] = {
        {"1", "bass  DI", "lEAD  vox", "Lead  Vox", "Bass  Di"},
        {"2", "bass", "lead vox", "LEAD VOX", "BASS"},
        {"3", "bass", "lead VOX", "Lead vox", "Lead VOX"},
        {"3", "bass", "", "", ""},
        {"4", "Bass", "Lead VOX", "lead vox", "bass"},
        {"9", "Bass", "Lead VOX", "Bass", "Bass"},
    };
    for (const auto &c : cases) {
        const std::string what = (c.style + " " + c.field).toStdString();
        notifier->renamingStyle = StoredChoice<NamingStyle>::fromText(c.style);
        notifier->tracks = std::make_shared<InstrumentList>();
        given({{c.name}});
        auto &track = *notifier->tracks->front();
        track.nameController->text = c.field;

        // setCasingStyle sets name from the cased field text and leaves the field itself as it
        // was.
        notifier->setCasingStyle();
        EXPECT_EQ(track.name, c.setCasingName) << what;
        EXPECT_EQ(track.fieldName(), c.field) << what;

        track.name = c.name;
        // For known styles the new name is written into the field as well, as checked below.
        notifier->changeRenamingStyleToInstruments();
        EXPECT_EQ(track.name, c.changedName) << what;
        EXPECT_EQ(track.fieldName(), c.style == "9" ? c.field : c.changedName) << what;
    }
}

namespace {

// One file of a drop and what its answer makes of its track.
struct Answer
{
    QString file;
    QString name;
    QString type;
    // Used as the answered colour unless a case gives its own.
    Argb color = 0xFF3366AA;
    // A silent answer is turned into an "others" track by goSilent once it is placed.
    bool silent = false;
};

// Something the user does between two answers, to both lists alike.
using Between = std::function<void(InstrumentNotifier &)>;

// Finds a track by its file name; null when the track was removed or not yet added.
InstrumentRef trackOf(const InstrumentNotifier &notifier, const QString &file)
{
    for (const auto &t : *notifier.tracks) {
        if (t->file && t->file->name == file)
            return t;
    }
    return nullptr;
}

// A pending track has its file name as its name and a grey colour.
void addPending(InstrumentNotifier &notifier, const QString &file)
{
    notifier.tracks->push_back(std::make_shared<Instrument>(file, file, 0xFF9E9E9E, Json::object(),
                                                            QStringLiteral("pending"), makeFile("/stems/" + file)));
}

// The answer written into the track, as the recognition step writes it before it sorts.
void answer(const InstrumentRef &track, const Answer &a)
{
    track->name = a.name;
    track->type = a.type;
    track->color = a.color;
    track->processed = true;
    track->nameController->setText(a.name);
}

void goSilent(Instrument &track)
{
    track.type = QStringLiteral("others");
    track.name = track.oldName;
    track.nameController->setText(track.oldName);
    track.color = 0xFF102E52;
}

// One row per track: file|name|field|type|colour in hex, for example
// "b.wav|b.wav|b.wav|pending|ff9e9e9e".
QString describe(const InstrumentNotifier &notifier)
{
    QStringList rows;
    for (const auto &t : *notifier.tracks)
        rows << QStringLiteral("%1|%2|%3|%4|%5").arg(t->file->name, t->name, t->fieldName(), t->type).arg(t->color, 0, 16);
    return rows.join(QStringLiteral("\n"));
}

} // namespace

// The recognition step places only the answered track when it can; at every step of any answer
// order the list, its names and colours are those of the whole sort.
TEST(TrackPlacement, EveryStepGivesWhatTheWholeSortGives)
{
    const QStringList templateClasses{"Drums", "Bass", "Guitars", "Vocals", "My Loops"};
    // Changes only the type, with no notification, as a user move would.
    const auto moveTo = [](QString file, QString type) -> Between {
        return [=](InstrumentNotifier &n) {
            if (const auto t = trackOf(n, file))
                t->type = type;
        };
    };
    // Sets both the field and the name to the new text.
    const auto renameField = [](QString file, QString text) -> Between {
        return [=](InstrumentNotifier &n) {
            if (const auto t = trackOf(n, file)) {
                t->nameController->setText(text);
                t->name = text;
            }
        };
    };
    struct Case
    {
        const char *what;
        QString style;
        QStringList classes;
        std::vector<Answer> answers;
        std::map<int, Between> between = {};
    };
    const std::vector<Case> cases = {
        {"mixed classes, names that casing reorders",
         "3",
         templateClasses,
         {{"b.wav", "kick b", "drums"},
          {"A.wav", "Kick A", "drums"},
          {"Audio 01.wav", "Audio 01.wav", "others"},
          {"Audio 2.wav", "Audio 2.wav", "others"},
          {"bass.wav", "BASS DI", "bass"},
          {"gtr.wav", "gtr 10", "guitars"},
          {"gtr2.wav", "gtr 9", "guitars"},
          {"Vox.wav", "lead vox", "vocals"},
          {"loop.wav", "Loop 3", "my loops"}}},
        {"repeated names and names equal in natural order",
         "1",
         templateClasses,
         {{"k1.wav", "Kick", "drums"},
          {"k2.wav", "Kick", "drums"},
          {"k3.wav", "kick", "drums"},
          {"k4.wav", "Kick 01", "drums"},
          {"k5.wav", "Kick 1", "drums"},
          {"k6.wav", "Kick 001", "drums"},
          {"s1.wav", "Snare", "drums"},
          {"o1.wav", "Kick", "others"}}},
        {"every casing style: upper", "2", templateClasses,
         {{"x.wav", "b", "bass"}, {"y.wav", "B", "bass"}, {"z.wav", "a", "bass"}, {"w.wav", "A 2", "drums"}}},
        {"every casing style: lower", "4", templateClasses,
         {{"x.wav", "b", "bass"}, {"y.wav", "B", "bass"}, {"z.wav", "a", "bass"}, {"w.wav", "A 2", "drums"}}},
        {"a style that leaves names alone", "0", templateClasses,
         {{"x.wav", "b", "bass"}, {"y.wav", "B", "bass"}, {"z.wav", "a", "bass"}, {"w.wav", "A 2", "drums"}}},
        {"silent files and unread colours",
         "3",
         templateClasses,
         {{"Song_Quiet.wav", "Quiet", "vocals", 0xFF00AA00, true},
          {"Song_Kick.wav", "Kick", "drums", 0xFFAA0000},
          {"Song_Air.wav", "Air", "drums", 0xFFAA0000, true},
          {"Song_Bass.wav", "Bass", "bass", 0xFF0000AA}}},
        {"classes that match the same tracks, a class called pending",
         "3",
         {"drums", "Drums", "others", "Pending", "Bass"},
         // Pending tracks stand before the bass ones here: an answered one goes before its equals.
         {{"a.wav", "kick", "drums"}, {"b.wav", "loop", "others"}, {"c.wav", "Sub", "bass"}, {"d.wav", "pad", "keys"},
          {"e.wav", "Sub", "bass"}, {"f.wav", "Sub 01", "bass"}}},
        {"the user moves, renames and drops more between answers",
         "3",
         templateClasses,
         {{"a.wav", "kick", "drums"},
          {"b.wav", "snare", "drums"},
          {"c.wav", "bass", "bass"},
          {"d.wav", "lead", "vocals"},
          {"e.wav", "pad", "vocals"},
          {"late.wav", "late", "guitars"}},
         {{1, moveTo("a.wav", "fx")},
          {2, renameField("c.wav", "zz Bass")},
          {3, [](InstrumentNotifier &n) { addPending(n, "late.wav"); }},
          {4, [](InstrumentNotifier &n) { n.renamingStyle = StoredChoice<NamingStyle>::fromText("2"); }},
          {5, [](InstrumentNotifier &n) { std::erase_if(*n.tracks, [](const InstrumentRef &t) { return t->file->name == "b.wav"; }); }}}},
    };

    for (const Case &c : cases) {
        // In file order, then in a few shuffled orders, and backwards.
        std::vector<std::vector<size_t>> orders;
        // Orders: file order, reversed, then six shuffles of the same vector with seed 7, so all
        // eight are the same on every run.
        std::vector<size_t> order(c.answers.size());
        std::iota(order.begin(), order.end(), size_t(0));
        orders.push_back(order);
        orders.emplace_back(order.rbegin(), order.rend());
        std::mt19937 random(7);
        for (int i = 0; i < 6; ++i) {
            std::shuffle(order.begin(), order.end(), random);
            orders.push_back(order);
        }
        for (size_t o = 0; o < orders.size(); ++o) {
            // Two separate containers, so the whole sort and the placement share no state.
            AppContainer a, b;
            InstrumentNotifier &whole = a.read(instrumentNotifierProvider);
            InstrumentNotifier &placed = b.read(instrumentNotifierProvider);
            int notified = 0;
            placed.addListener([&] { ++notified; });
            for (InstrumentNotifier *n : {&whole, &placed}) {
                n->renamingStyle = StoredChoice<NamingStyle>::fromText(c.style);
                for (const Answer &answered : c.answers) {
                    // "late.wav" is left out here; the step-3 action adds it to both lists.
                    if (answered.file != QLatin1String("late.wav"))
                        addPending(*n, answered.file);
                }
            }
            int step = 0;
            for (const size_t i : orders[o]) {
                ++step;
                // Each between action runs before that step's answer, on both notifiers alike.
                if (const auto it = c.between.find(step); it != c.between.end()) {
                    it->second(whole);
                    it->second(placed);
                }
                const Answer &answered = c.answers[i];
                const auto wholeTrack = trackOf(whole, answered.file);
                const auto placedTrack = trackOf(placed, answered.file);
                // A track missing from one side (erased b.wav, or late.wav before it is added)
                // must be missing from the other, and the step is skipped.
                if (!wholeTrack) {
                    ASSERT_FALSE(placedTrack);
                    continue;
                }
                answer(wholeTrack, answered);
                answer(placedTrack, answered);
                // Separate copies, since each call may append "Others" to its list.
                QStringList wholeClasses = c.classes, placedClasses = c.classes;
                whole.sortInstrumentsByListOfStrings(wholeClasses);
                // The whole side goes silent after its sort; the placed side passes it as a
                // callback, and the rows must still match.
                if (answered.silent)
                    goSilent(*wholeTrack);
                // Only notifications sent by the placement call are counted, and each step must
                // send one.
                notified = 0;
                placed.placeInstrumentByListOfStrings(placedTrack, placedClasses, [&](Instrument &t) {
                    if (answered.silent)
                        goSilent(t);
                });
                ASSERT_EQ(describe(placed), describe(whole)) << c.what << ", order " << o << ", step " << step;
                EXPECT_EQ(placedClasses, wholeClasses) << c.what;
                EXPECT_EQ(notified, 1) << c.what;
            }
        }
    }
}

TEST(TrackPlacement, ATrackNoLongerListedOrNoClassesStillTellOnce)
{
    AppContainer container;
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    int notified = 0;
    notifier.addListener([&] { ++notified; });
    addPending(notifier, "b.wav");
    addPending(notifier, "a.wav");
    auto gone = std::make_shared<Instrument>("c.wav", "c", 0xFF9E9E9E, Json::object(), QStringLiteral("drums"),
                                             makeFile("/stems/c.wav"));
    bool settled = false;

    QStringList none;
    // With no classes, nothing is sorted, but the callback still runs and one notification is
    // sent.
    notifier.placeInstrumentByListOfStrings(notifier.tracks->front(), none, [&](Instrument &) { settled = true; });
    EXPECT_EQ(describe(notifier), "b.wav|b.wav|b.wav|pending|ff9e9e9e\na.wav|a.wav|a.wav|pending|ff9e9e9e") << "no sort";
    EXPECT_TRUE(settled);
    EXPECT_EQ(notified, 1);

    // The whole sort, as the list went on without it.
    QStringList classes{"Drums"};
    notifier.placeInstrumentByListOfStrings(gone, classes);
    // After the full sort, the names read "A.wav" and "B.wav" while the fields stay in lower case;
    // "Others" is appended and a second notification is sent.
    EXPECT_EQ(describe(notifier), "a.wav|A.wav|a.wav|pending|ff9e9e9e\nb.wav|B.wav|b.wav|pending|ff9e9e9e");
    EXPECT_EQ(classes, QStringList({"Drums", "Others"}));
    EXPECT_EQ(notified, 2);
}
