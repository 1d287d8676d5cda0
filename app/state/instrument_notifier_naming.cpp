// Ordering, duplicate numbering and casing of the import track names.

#include "state/instrument_notifier.h"

#include "core/string_functions.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

namespace cadro {

namespace {

void sortNaturally(InstrumentList &list)
{
    std::stable_sort(list.begin(), list.end(), [](const InstrumentRef &a, const InstrumentRef &b) {
        return compareAlphanumeric(a->name, b->name) < 0;
    });
}

void rename(Instrument &track, const QString &name)
{
    track.name = name;
    track.nameController->setText(name);
}

QString capitalized(const QString &text, bool lowerRest)
{
    if (text.isEmpty())
        return text;
    const QString rest = text.mid(1);
    return text.left(1).toUpper() + (lowerRest ? rest.toLower() : rest);
}

/**
 * Numbers each track (of `only`, when given) by how many tracks share its name at that moment,
 * and names those `takesFileName` picks after their file. The counts are kept current as names
 * change, so a track sees the names the tracks before it were given.
 */
void numberDuplicates(InstrumentList &tracks, const std::function<bool(const Instrument &)> &takesFileName,
                      const std::unordered_set<const Instrument *> *only)
{
    QHash<QString, qsizetype> counts;
    counts.reserve(qsizetype(tracks.size()));
    for (const auto &track : tracks)
        ++counts[track->name];
    const auto moveName = [&](Instrument &track, const QString &name) {
        if (--counts[track.name] <= 0)
            counts.remove(track.name);
        ++counts[name];
        rename(track, name);
    };

    for (const auto &track : tracks) {
        if (only && !only->contains(track.get()))
            continue;
        const qsizetype count = counts.value(track->name);
        if (count > 1)
            moveName(*track, track->name + QStringLiteral(" ") + QString::number(count));
        else
            track->nameController->setText(track->name);

        if (takesFileName(*track)) {
            QString fileName = track->file ? track->file->name : QString();
            moveName(*track, fileName.remove(QStringLiteral(".wav")));
        }
    }
}

} // namespace

void InstrumentNotifier::sortInstrumentByInstrumentTypes(const InstrumentTypeList &types)
{
    if (types.empty() || tracks->empty())
        return;

    auto result = std::make_shared<InstrumentList>();
    std::vector<bool> placed(tracks->size(), false);
    auto appendGroup = [&](auto matches) {
        InstrumentList group;
        for (size_t i = 0; i < tracks->size(); ++i) {
            if (!placed[i] && matches(*(*tracks)[i])) {
                placed[i] = true;
                group.push_back((*tracks)[i]);
            }
        }
        sortNaturally(group);
        result->insert(result->end(), group.begin(), group.end());
    };
    for (const auto &type : types) {
        const QString id = type->id.toLower();
        appendGroup([&](const Instrument &t) { return t.instrumentType && t.instrumentType->toLower() == id; });
    }
    // Tracks of no given type, pending ones included, follow all the others.
    appendGroup([](const Instrument &) { return true; });

    // Counted on the names as they stood before numbering, so "Kick 2" given by the count
    // and a track already named "Kick 2" both keep that name.
    std::map<QString, int> seen;
    std::vector<QString> before;
    before.reserve(result->size());
    for (const auto &t : *result)
        before.push_back(t->name);
    for (size_t i = 0; i < result->size(); ++i) {
        const int n = ++seen[before[i]];
        if (n > 1)
            rename(*(*result)[i], before[i] + QStringLiteral(" ") + QString::number(n));
    }

    tracks = std::move(result);
    notifyListeners();
}

void InstrumentNotifier::sortInstrumentsByListOfStrings(QStringList &names)
{
    if (names.isEmpty() || tracks->empty())
        return;
    if (!names.contains(QStringLiteral("Others")))
        names.append(QStringLiteral("Others"));

    sortNaturally(*tracks);

    QStringList wanted;
    for (const QString &name : names)
        wanted.append(name.toLower());
    const auto pending = [](const Instrument &t) { return t.type.toLower() == QLatin1String("pending"); };

    // Names that differ only in case, or a class named "others" beside the appended one, match
    // the same tracks: each track goes once, into the first group it matches.
    auto result = std::make_shared<InstrumentList>();
    std::set<const Instrument *> placed;
    const auto place = [&](const InstrumentRef &t) {
        if (placed.insert(t.get()).second)
            result->push_back(t);
    };
    for (const QString &name : wanted) {
        for (const auto &t : *tracks) {
            if (t->type.toLower() == name)
                place(t);
        }
        // A track the user moved to a class that is not listed (one without types) must not
        // vanish: it stays, unchanged, right after the "Others" tracks.
        if (name == QLatin1String("others")) {
            for (const auto &t : *tracks) {
                if (!pending(*t) && !wanted.contains(t->type.toLower()))
                    place(t);
            }
        }
    }
    for (const auto &t : *tracks) {
        if (pending(*t))
            place(t);
    }

    tracks = std::move(result);
    setCasingStyle();
    notifyListeners();
}

void InstrumentNotifier::checkDuplicates(bool isRenaming)
{
    numberDuplicates(*tracks, [&](const Instrument &track) {
        return track.type.isEmpty() || (!isRenaming && track.type == QLatin1String("others"));
    }, nullptr);
    notifyListeners();
}

void InstrumentNotifier::checkDuplicatesOf(const InstrumentList &renamed)
{
    const std::unordered_set<const Instrument *> chosen = [&] {
        std::unordered_set<const Instrument *> set;
        for (const auto &track : renamed)
            set.insert(track.get());
        return set;
    }();
    numberDuplicates(*tracks, [](const Instrument &track) {
        return track.type.isEmpty() || track.type == QLatin1String("others");
    }, &chosen);
    notifyListeners();
}

void InstrumentNotifier::setCasingStyle()
{
    for (const auto &track : *tracks) {
        const QString field = track->fieldName();
        if (renamingStyle == QLatin1String("1"))
            track->name = titleCase(field);
        else if (renamingStyle == QLatin1String("2"))
            track->name = field.toUpper();
        else if (renamingStyle == QLatin1String("3"))
            track->name = capitalized(field, true);
        else if (renamingStyle == QLatin1String("4"))
            track->name = field.toLower();
    }
    notifyListeners();
}

void InstrumentNotifier::changeRenamingStyleToInstruments()
{
    for (const auto &track : *tracks) {
        if (renamingStyle == QLatin1String("1"))
            rename(*track, titleCase(track->name));
        else if (renamingStyle == QLatin1String("2"))
            rename(*track, track->name.toUpper());
        else if (renamingStyle == QLatin1String("3"))
            rename(*track, capitalized(track->fieldName(), false));
        else if (renamingStyle == QLatin1String("4"))
            rename(*track, track->name.toLower());
    }
    notifyListeners();
}

} // namespace cadro
