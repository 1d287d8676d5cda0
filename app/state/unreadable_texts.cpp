/*
 * Sets aside stored preference texts that could not be parsed. Each one is copied under a free
 * neighbouring key, and if the store refuses that copy, the copy is put into the next batch that
 * writes the original key. UnreadableTexts keeps one record per key, replacing any older one, and
 * drops the records of every key that a write touched.
 */
#include "state/unreadable_texts.h"

#include "core/logging.h"

#include <algorithm>
#include <exception>

namespace cadro {

QString freeAsideKey(const Preferences &store, const QString &base, const QString &text)
{
    for (int n = 1;; ++n) {
        // The first candidate is the bare base; for example, when "k.unreadable" holds another
        // text, the next is "k.unreadable.2".
        const QString candidate = n == 1 ? base : base + QStringLiteral(".%1").arg(n);
        const auto held = store.getString(candidate);
        // A key already holding this exact text is reused, so setting the same text aside twice
        // leaves a single copy.
        if (!held || *held == text)
            return candidate;
    }
}

SetAsideText setAsideText(Preferences &store, const QString &key, const QString &text, QString base)
{
    if (base.isEmpty())
        base = key + QStringLiteral(".unreadable");
    SetAsideText aside{key, text, freeAsideKey(store, base, text), false};
    // The copy is already there from an earlier call or run, so no write is needed and it counts
    // as kept.
    if (store.getString(aside.asideKey) == text) {
        aside.kept = true;
        return aside;
    }
    try {
        store.setString(aside.asideKey, text);
        aside.kept = true;
        qCInfo(lcState).noquote() << QStringLiteral("Kept the unreadable %1 under %2").arg(key, aside.asideKey);
    } catch (const std::exception &error) {
        // The text is still where it was: the next write of its key carries the copy.
        qCWarning(lcState).noquote() << QStringLiteral("Could not set the unreadable %1 aside: %2")
                                            .arg(key, QString::fromUtf8(error.what()));
    }
    return aside;
}

void addOwedCopy(const SetAsideText &text, Preferences::Changes &changes)
{
    if (text.kept)
        return;
    // Only a batch that overwrites the original key owes the copy; otherwise the original text
    // stays where it was.
    const bool writesKey = std::any_of(changes.begin(), changes.end(), [&](const auto &change) { return change.first == text.key; });
    // Placed first in the batch, so the copy is listed before the write that replaces the
    // original.
    if (writesKey)
        changes.insert(changes.begin(), {text.asideKey, QVariant(text.text)});
}

const SetAsideText &UnreadableTexts::setAside(Preferences &store, const QString &key, const QString &text)
{
    // Drops any earlier record for the key, so each key has at most one entry.
    forget(key);
    _texts.push_back(setAsideText(store, key, text));
    // The reference points into the vector, so a later setAside or forget may invalidate it.
    return _texts.back();
}

void UnreadableTexts::forget(const QString &key)
{
    std::erase_if(_texts, [&](const SetAsideText &text) { return text.key == key; });
}

const SetAsideText *UnreadableTexts::find(const QString &key) const
{
    const auto it = std::find_if(_texts.begin(), _texts.end(), [&](const SetAsideText &text) { return text.key == key; });
    return it == _texts.end() ? nullptr : &*it;
}

void UnreadableTexts::write(Preferences &store, Preferences::Changes changes)
{
    for (const SetAsideText &text : _texts)
        addOwedCopy(text, changes);
    // If setAll throws, the loop below does not run and the records stay, still owed.
    store.setAll(changes);
    for (const auto &change : changes)
        forget(change.first);
}

} // namespace cadro
