// Ordering, duplicate numbering and casing of the import track names.

#include "state/instrument_notifier.h"

#include "core/string_functions.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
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

/** The name setCasingStyle gives a name field; nothing for a style that leaves names alone. */
std::optional<QString> casedField(const QString &field, const QString &style)
{
    if (style == QLatin1String("1"))
        return titleCase(field);
    if (style == QLatin1String("2"))
        return field.toUpper();
    if (style == QLatin1String("3"))
        return capitalized(field, true);
    if (style == QLatin1String("4"))
        return field.toLower();
    return std::nullopt;
}

bool casesNames(const QString &style)
{
    return style == QLatin1String("1") || style == QLatin1String("2") || style == QLatin1String("3")
           || style == QLatin1String("4");
}

/**
 * The groups of the sort by class names, as numbers in list order: each listed class (the first
 * of names equal in lower case), the unlisted classes right after the first "others", pending
 * tracks last. `wanted` holds the names in lower case and contains "others".
 */
class ClassGroups
{
public:
    explicit ClassGroups(QStringList wanted)
        : _wanted(std::move(wanted))
        , _othersAt(int(_wanted.indexOf(QStringLiteral("others"))))
    {
    }

    int of(const QString &type)
    {
        if (const auto it = _byType.constFind(type); it != _byType.constEnd())
            return *it;
        const QString lower = type.toLower();
        const int listed = int(_wanted.indexOf(lower));
        const int group = listed >= 0                        ? 2 * listed
                          : lower != QLatin1String("pending") ? 2 * _othersAt + 1
                                                              : 2 * int(_wanted.size());
        _byType.insert(type, group);
        return group;
    }

private:
    QStringList _wanted;
    int _othersAt;
    QHash<QString, int> _byType;
};

struct SortKey
{
    int group;
    const std::vector<NamePart> *parts;
};

bool before(const SortKey &a, const SortKey &b)
{
    if (a.group != b.group)
        return a.group < b.group;
    return compareParts(*a.parts, *b.parts) < 0;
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

struct InstrumentNotifier::SortKeys
{
    // Node-based, so a key's parts stay where they are while more are added.
    std::unordered_map<QString, std::vector<NamePart>> partsByName;
    QString casingStyle;
    std::unordered_map<QString, QString> casedByField;

    const std::vector<NamePart> &partsOf(const QString &name)
    {
        auto it = partsByName.find(name);
        if (it == partsByName.end())
            it = partsByName.emplace(name, extractParts(name)).first;
        return it->second;
    }

    /** Whether setCasingStyle would leave the track's name as it is. */
    bool isCased(const Instrument &track, const QString &style)
    {
        if (!casesNames(style))
            return true;
        if (style != casingStyle) {
            casedByField.clear();
            casingStyle = style;
        }
        const QString field = track.fieldName();
        auto it = casedByField.find(field);
        if (it == casedByField.end())
            it = casedByField.emplace(field, *casedField(field, style)).first;
        return it->second == track.name;
    }

    /** Names come and go as tracks are renamed: what a list no longer needs goes now and then. */
    void trimFor(size_t tracks)
    {
        const size_t limit = 4 * tracks + 256;
        if (partsByName.size() > limit)
            partsByName.clear();
        if (casedByField.size() > limit)
            casedByField.clear();
    }
};

InstrumentNotifier::InstrumentNotifier()
    : _sortKeys(std::make_unique<SortKeys>())
{
}

InstrumentNotifier::~InstrumentNotifier() = default;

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

void InstrumentNotifier::placeInstrumentByListOfStrings(const InstrumentRef &track, QStringList &names,
                                                        const std::function<void(Instrument &)> &settle)
{
    const auto done = [&] {
        if (settle)
            settle(*track);
        notifyListeners();
    };
    if (names.isEmpty() || tracks->empty())
        return done();
    if (!names.contains(QStringLiteral("Others")))
        names.append(QStringLiteral("Others"));
    QStringList wanted;
    for (const QString &name : names)
        wanted.append(name.toLower());

    // The same order as the stable sort by name followed by the grouping: a stable sort by
    // (group, name), with each name's parts made once and kept.
    ClassGroups groups(std::move(wanted));
    SortKeys &keys = *_sortKeys;
    const InstrumentList &list = *tracks;
    keys.trimFor(list.size());
    std::vector<SortKey> keyOf;
    keyOf.reserve(list.size());
    for (const auto &t : list)
        keyOf.push_back({groups.of(t->type), &keys.partsOf(t->name)});

    // Only `track` moves when every other track already stands in order, cased, and once.
    const auto at = size_t(std::find(list.begin(), list.end(), track) - list.begin());
    bool rest = at < list.size();
    if (rest) {
        std::unordered_set<const Instrument *> seen;
        seen.reserve(list.size());
        const SortKey *last = nullptr;
        for (size_t i = 0; i < list.size() && rest; ++i) {
            if (i == at)
                continue;
            rest = (!last || !before(keyOf[i], *last)) && keys.isCased(*list[i], renamingStyle)
                   && seen.insert(list[i].get()).second && list[i] != track;
            last = &keyOf[i];
        }
    }

    auto result = std::make_shared<InstrumentList>();
    result->reserve(list.size());
    if (rest) {
        // Past the tracks that sort before it and, among equal ones, those it came after.
        std::vector<SortKey> others = keyOf;
        others.erase(others.begin() + std::ptrdiff_t(at));
        const auto lo = size_t(std::lower_bound(others.begin(), others.end(), keyOf[at], before) - others.begin());
        const auto hi = size_t(std::upper_bound(others.begin(), others.end(), keyOf[at], before) - others.begin());
        const size_t place = std::clamp(at, lo, hi);
        result->assign(list.begin(), list.end());
        result->erase(result->begin() + std::ptrdiff_t(at));
        result->insert(result->begin() + std::ptrdiff_t(place), track);
        if (const auto name = casedField(track->fieldName(), renamingStyle))
            track->name = *name;
    } else {
        std::vector<size_t> order(list.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return before(keyOf[a], keyOf[b]); });
        // A track listed twice stays once.
        std::unordered_set<const Instrument *> placed;
        placed.reserve(list.size());
        for (const size_t i : order) {
            if (placed.insert(list[i].get()).second)
                result->push_back(list[i]);
        }
        for (const auto &t : *result) {
            if (const auto name = casedField(t->fieldName(), renamingStyle))
                t->name = *name;
        }
    }
    tracks = std::move(result);
    done();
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
        if (const auto name = casedField(track->fieldName(), renamingStyle))
            track->name = *name;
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
