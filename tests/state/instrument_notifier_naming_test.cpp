#include "state/instrument_notifier.h"

#include "state/providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

struct Given
{
    QString name;
    QString type = "pending";
    std::optional<QString> instrumentType = std::nullopt;
    QString fileName = {};
};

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
    given({{"Snare", "drums", "Snare"}, {"Kick", "drums", "Kick"}, {"Pad", "keys", "Synth"},
           {"Kick", "drums", "kick"}, {"Kick 10", "drums", "Kick"}, {"Kick 2", "drums", "Kick"},
           {"Odd", "pending"}});
    const auto oldList = notifier->tracks;

    notifier->sortInstrumentByInstrumentTypes(typesOf({"Kick", "Snare"}));

    // Types match in lower case; tracks of no given type (or none at all) follow.
    EXPECT_EQ(names(), QStringList({"Kick", "Kick 2", "Kick 2", "Kick 10", "Snare", "Odd", "Pad"}));
    EXPECT_EQ(fields(), QStringList({"Kick", "Kick 2", "Kick 2", "Kick 10", "Snare", "Odd", "Pad"}));
    EXPECT_NE(notifier->tracks, oldList);
    EXPECT_EQ(notified, 1);
}

TEST_F(TrackNamingTest, SortByTypes_ThreeOfOneNameCountUp)
{
    given({{"Kick", "drums", "Kick"}, {"Kick", "drums", "Kick"}, {"Kick", "drums", "Kick"}});
    notifier->sortInstrumentByInstrumentTypes(typesOf({"Kick"}));
    EXPECT_EQ(names(), QStringList({"Kick", "Kick 2", "Kick 3"}));
}

TEST_F(TrackNamingTest, Ordering_EmptyInputsDoNothing)
{
    notifier->sortInstrumentByInstrumentTypes(typesOf({"Kick"}));
    QStringList classes{"Drums"};
    notifier->sortInstrumentsByListOfStrings(classes);
    EXPECT_EQ(classes, QStringList{"Drums"});

    given({{"Kick", "drums", "Kick"}});
    const auto list = notifier->tracks;
    notifier->sortInstrumentByInstrumentTypes({});
    QStringList none;
    notifier->sortInstrumentsByListOfStrings(none);
    EXPECT_EQ(notifier->tracks, list);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(notified, 0);
}

TEST_F(TrackNamingTest, SortByClassNames_UnlistedClassesFollowOthersAndPendingComeLast)
{
    notifier->renamingStyle = "2";
    given({{"vox", "vocals"}, {"loop", "others"}, {"bass 10", "Bass"}, {"new", "pending"},
           {"bass 9", "bass"}, {"kick", "drums"}, {"amb", "fx"}});
    QStringList classes{"Drums", "Bass"};

    notifier->sortInstrumentsByListOfStrings(classes);

    EXPECT_EQ(classes, QStringList({"Drums", "Bass", "Others"}));
    // Tracks of classes without types (not listed) stay, in natural order, after "Others";
    // setCasingStyle ran: names take the upper-cased fields.
    EXPECT_EQ(names(), QStringList({"KICK", "BASS 9", "BASS 10", "LOOP", "AMB", "VOX", "NEW"}));
    EXPECT_EQ(types(), QStringList({"drums", "bass", "Bass", "others", "fx", "vocals", "pending"}));
    EXPECT_EQ(notified, 2);
}

TEST_F(TrackNamingTest, SortByClassNames_OthersAlreadyListedIsNotAddedAgain)
{
    given({{"b", "others"}, {"a", "drums"}});
    QStringList classes{"Others", "Drums"};
    notifier->sortInstrumentsByListOfStrings(classes);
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
    const std::vector<Case> cases = {
        {"two classes differing only in case", {"Drums", "drums", "Bass"}, {"KICK", "SNARE", "BASS", "LOOP", "NEW"}},
        {"a class named others beside the appended one", {"others", "Drums", "Bass"}, {"LOOP", "KICK", "SNARE", "BASS", "NEW"}},
        {"a class named OTHERS beside the appended one", {"Bass", "OTHERS", "Drums"}, {"BASS", "LOOP", "KICK", "SNARE", "NEW"}},
    };
    notifier->renamingStyle = "2";
    for (const Case &c : cases) {
        notifier->tracks->clear();
        given({{"snare", "Drums"}, {"loop", "others"}, {"bass", "bass"}, {"kick", "drums"}, {"new", "pending"}});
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
        notifier->renamingStyle = c.style;
        notifier->tracks = std::make_shared<InstrumentList>();
        given({{c.name}});
        auto &track = *notifier->tracks->front();
        track.nameController->text = c.field;

        notifier->setCasingStyle();
        EXPECT_EQ(track.name, c.setCasingName) << what;
        EXPECT_EQ(track.fieldName(), c.field) << what;

        track.name = c.name;
        notifier->changeRenamingStyleToInstruments();
        EXPECT_EQ(track.name, c.changedName) << what;
        EXPECT_EQ(track.fieldName(), c.style == "9" ? c.field : c.changedName) << what;
    }
}
