#pragma once

// Tracks put straight into the import workspace's list, and their marks, for the tests of the
// list's selection (on the selection itself and through the list's keys).

#include "core/app_container.h"
#include "core/import/instrument.h"
#include "state/providers.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace cadro::test {

/** A track as a test gives it: the file is the name with ".wav" unless given. */
struct GivenTrack
{
    const char *name;
    bool marked;
    const char *type = "drums";
    const char *file = nullptr;
};

/** Mixed into a fixture that names the container the tracks go into. */
class TrackListTracks
{
protected:
    virtual ~TrackListTracks() = default;
    virtual AppContainer &tracksContainer() = 0;

    InstrumentNotifier &instruments() { return tracksContainer().read(instrumentNotifierProvider); }

    InstrumentRef addTrack(const QString &name, const QString &type = QStringLiteral("others"), Argb color = 0xFF102E52)
    {
        auto track = std::make_shared<Instrument>(name + ".wav", name, color, Json::object(), type,
                                                  makeFile(QStringLiteral("/stems/") + name + ".wav"));
        instruments().tracks->push_back(track);
        return track;
    }

    void addTracks(int count)
    {
        for (int i = 0; i < count; ++i)
            addTrack(QStringLiteral("T%1").arg(i));
    }

    /** The rows whose tracks are marked. */
    std::set<int> marked()
    {
        std::set<int> out;
        const auto &list = *instruments().tracks;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->isSelected)
                out.insert(int(i));
        }
        return out;
    }

    void mark(const std::set<int> &rows)
    {
        for (int row : rows)
            (*instruments().tracks)[size_t(row)]->isSelected = true;
    }

    /** The list holds these tracks only. */
    void givenTracks(const std::vector<GivenTrack> &tracks)
    {
        instruments().tracks->clear();
        for (const auto &given : tracks) {
            const QString file = given.file ? QString::fromUtf8(given.file) : QString::fromUtf8(given.name) + ".wav";
            auto track = std::make_shared<Instrument>(file, QString::fromUtf8(given.name), 0xFF102E52, Json::object(),
                                                      QString::fromUtf8(given.type), makeFile("/stems/" + file));
            track->isSelected = given.marked;
            instruments().tracks->push_back(track);
        }
    }

    /** The names in list order; each name field shows its track's name. */
    QStringList names()
    {
        QStringList out;
        for (const auto &t : *instruments().tracks) {
            EXPECT_EQ(t->name, t->nameController->text) << "the name field follows";
            out << t->name;
        }
        return out;
    }
};

} // namespace cadro::test
