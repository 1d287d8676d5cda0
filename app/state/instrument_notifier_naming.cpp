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

// sortNaturally with each name split into its parts once, not at every comparison.
void sortNaturallyByParts(InstrumentList &list)
{
    std::vector<std::pair<std::vector<NamePart>, InstrumentRef>> keyed;
    keyed.reserve(list.size());
    for (auto &t : list)
        keyed.emplace_back(extractParts(t->name), std::move(t));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return compareParts(a.first, b.first) < 0; });
    for (size_t i = 0; i < keyed.size(); ++i)
        list[i] = std::move(keyed[i].second);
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
std::optional<QString> casedField(const QString &field, const StoredChoice<NamingStyle> &style)
{
    if (!style.value())
        return std::nullopt;
    switch (*style.value()) {
    case NamingStyle::titleCasing:
        return titleCase(field);
    case NamingStyle::uppercase:
        return field.toUpper();
    case NamingStyle::capitalize:
        return capitalized(field, true);
    case NamingStyle::lowercase:
        return field.toLower();
    }
    return std::nullopt;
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

using Parts = std::shared_ptr<const std::vector<NamePart>>;

struct SortKey
{
    int group;
    Parts parts;
};

bool before(const SortKey &a, const SortKey &b)
{
    if (a.group != b.group)
        return a.group < b.group;
    return compareParts(*a.parts, *b.parts) < 0;
}

bool same(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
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
    std::unordered_map<QString, Parts> partsByName;

    Parts partsOf(const QString &name)
    {
        auto &parts = partsByName[name];
        if (!parts)
            parts = std::make_shared<const std::vector<NamePart>>(extractParts(name));
        return parts;
    }

    /** Names come and go as tracks are renamed: what a list no longer needs goes now and then. */
    void trimFor(size_t tracks)
    {
        if (partsByName.size() > 4 * tracks + 256)
            partsByName.clear();
    }

    /**
     * A track as the last sort left it. Apart from the stale ones, the tracks of `placed` stood in
     * order with their names cased; one still holding the same name, type and field still does.
     */
    struct Placed
    {
        const Instrument *track;
        QString name, type, field;
        SortKey key;
        bool stale;
    };
    std::vector<Placed> placed;
    QStringList wanted;
    std::optional<StoredChoice<NamingStyle>> style;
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
        sortNaturallyByParts(group);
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
    SortKeys &keys = *_sortKeys;
    if (names.isEmpty() || tracks->empty()) {
        keys.placed.clear();
        return done();
    }
    if (!names.contains(QStringLiteral("Others")))
        names.append(QStringLiteral("Others"));
    QStringList wanted;
    for (const QString &name : names)
        wanted.append(name.toLower());

    // The order is that of the stable sort by name followed by the grouping: a stable sort by
    // (group, name). The tracks that did not change since the last sort still stand in it; only
    // the others (the answered track, one a step changed afterwards) are placed among them.
    ClassGroups groups(wanted);
    const InstrumentList &list = *tracks;
    keys.trimFor(list.size());
    const auto keyOf = [&](const Instrument &t) { return SortKey{groups.of(t.type), keys.partsOf(t.name)}; };
    std::vector<size_t> moved;
    bool known = keys.placed.size() == list.size() && keys.wanted == wanted && keys.style == renamingStyle;
    for (size_t i = 0; i < list.size() && known; ++i) {
        const SortKeys::Placed &was = keys.placed[i];
        const Instrument &t = *list[i];
        known = &t == was.track;
        if (known && (was.stale || list[i] == track || !same(t.name, was.name) || !same(t.type, was.type)
                      || !same(t.nameController->text, was.field)))
            moved.push_back(i);
    }
    known = known && moved.size() <= 32;

    auto result = std::make_shared<InstrumentList>();
    result->reserve(list.size());
    // Where the tracks that were placed anew (and are cased anew) stand now, in order.
    std::vector<size_t> placedAnew;
    if (known) {
        // What stays is in order already; the moved tracks leave it.
        std::vector<SortKeys::Placed> &still = keys.placed;
        std::vector<bool> isMoved(list.size(), false);
        for (const size_t i : moved)
            isMoved[i] = true;
        size_t kept = 0;
        for (size_t i = 0; i < still.size(); ++i) {
            if (!isMoved[i])
                still[kept++] = std::move(still[i]);
        }
        still.resize(kept);
        // Each moved track goes past the tracks that sort before it and, among its equals, those
        // it came after; moved tracks that meet at one place keep the stable sort's order.
        struct Move
        {
            size_t at, index;
            SortKey key;
        };
        std::vector<Move> moves;
        const auto keyBefore = [](const SortKeys::Placed &p, const SortKey &k) { return before(p.key, k); };
        const auto beforeKey = [](const SortKey &k, const SortKeys::Placed &p) { return before(k, p.key); };
        for (size_t k = 0; k < moved.size(); ++k) {
            SortKey key = keyOf(*list[moved[k]]);
            const auto lo = size_t(std::lower_bound(still.begin(), still.end(), key, keyBefore) - still.begin());
            const auto hi = size_t(std::upper_bound(still.begin(), still.end(), key, beforeKey) - still.begin());
            moves.push_back({std::clamp(moved[k] - k, lo, hi), moved[k], std::move(key)});
        }
        std::stable_sort(moves.begin(), moves.end(), [](const Move &a, const Move &b) {
            return a.at != b.at ? a.at < b.at : before(a.key, b.key);
        });
        size_t next = 0, stillIndex = 0;
        for (size_t i = 0; i <= list.size(); ++i) {
            while (next < moves.size() && moves[next].at == stillIndex) {
                result->push_back(list[moves[next].index]);
                ++next;
            }
            if (i == list.size())
                break;
            if (!isMoved[i]) {
                result->push_back(list[i]);
                ++stillIndex;
            }
        }
        for (size_t j = 0; j < moves.size(); ++j) {
            const size_t at = moves[j].at + j;
            still.insert(still.begin() + std::ptrdiff_t(at),
                         SortKeys::Placed{list[moves[j].index].get(), {}, {}, {}, std::move(moves[j].key), false});
            placedAnew.push_back(at);
        }
    } else {
        std::vector<SortKey> keyed;
        keyed.reserve(list.size());
        for (const auto &t : list)
            keyed.push_back(keyOf(*t));
        std::vector<size_t> order(list.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return before(keyed[a], keyed[b]); });
        // A track listed twice stays once.
        std::unordered_set<const Instrument *> seen;
        seen.reserve(list.size());
        keys.placed.clear();
        for (const size_t i : order) {
            if (!seen.insert(list[i].get()).second)
                continue;
            placedAnew.push_back(result->size());
            result->push_back(list[i]);
            keys.placed.push_back({list[i].get(), {}, {}, {}, std::move(keyed[i]), false});
        }
    }

    // Casing, of the tracks placed anew alone (the others are cased already). One whose new name
    // no longer sorts where it stands, between its neighbours that do, is placed again next time.
    std::vector<bool> anew(result->size(), false);
    for (const size_t i : placedAnew)
        anew[i] = true;
    std::vector<SortKeys::Placed> &placed = keys.placed;
    for (const size_t i : placedAnew) {
        Instrument &t = *(*result)[i];
        SortKeys::Placed &entry = placed[i];
        if (const auto name = casedField(t.fieldName(), renamingStyle); name && !same(*name, t.name)) {
            t.name = *name;
            entry.key = keyOf(t);
        }
        entry.name = t.name;
        entry.type = t.type;
        entry.field = t.nameController->text;
        size_t left = i;
        while (left > 0 && placed[left - 1].stale)
            --left;
        size_t right = i + 1;
        while (right < placed.size() && (anew[right] || placed[right].stale))
            ++right;
        entry.stale = (left > 0 && before(entry.key, placed[left - 1].key))
                      || (right < placed.size() && before(placed[right].key, entry.key));
    }
    keys.wanted = std::move(wanted);
    keys.style = renamingStyle;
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
        if (renamingStyle == NamingStyle::titleCasing)
            rename(*track, titleCase(track->name));
        else if (renamingStyle == NamingStyle::uppercase)
            rename(*track, track->name.toUpper());
        else if (renamingStyle == NamingStyle::capitalize)
            rename(*track, capitalized(track->fieldName(), false));
        else if (renamingStyle == NamingStyle::lowercase)
            rename(*track, track->name.toLower());
    }
    notifyListeners();
}

} // namespace cadro
