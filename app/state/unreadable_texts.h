#pragma once

#include "platform/preferences.h"

#include <QString>

#include <vector>

namespace cadro {

/** A stored text Cadro could not read, and the key beside it that keeps it. */
struct SetAsideText
{
    /** The key that held it. */
    QString key;
    QString text;
    /** "<key>.unreadable", or a numbered one when that already keeps another text. */
    QString asideKey;
    /** Copied there; else the next write of `key` must carry the copy. */
    bool kept = false;
};

/**
 * The first of `base`, "`base`.2", "`base`.3"… that keeps `text` already or holds nothing yet:
 * an earlier set-aside text is never written over.
 */
QString freeAsideKey(const Preferences &store, const QString &base, const QString &text);

/**
 * Copies `text`, read from `key`, under a free aside key at once (`base` defaults to
 * "<key>.unreadable"). A store that refuses the copy leaves it owed: `kept` stays false.
 */
SetAsideText setAsideText(Preferences &store, const QString &key, const QString &text, QString base = {});

/** Adds the copy a write of `changes` owes to `text`, so that one write lands both or neither. */
void addOwedCopy(const SetAsideText &text, Preferences::Changes &changes);

/**
 * The stored texts of this run that could not be read. Each is copied beside its key the moment
 * it is found, before anything can save over it, and stays listed until Cadro writes that key,
 * so the dialogs that save it can tell the user where it is kept.
 */
class UnreadableTexts
{
public:
    /** `text` under `key` could not be read: kept aside now, or owed to the next write of `key`. */
    const SetAsideText &setAside(Preferences &store, const QString &key, const QString &text);
    /** `key` was read well: nothing of it is set aside any more. */
    void forget(const QString &key);
    /** The one set aside from `key`; none when it read well. */
    const SetAsideText *find(const QString &key) const;

    /**
     * Writes `changes` in one trip, with the copies still owed for their keys; the keys written
     * then hold Cadro's own text. Throws, like the store, when nothing was written.
     */
    void write(Preferences &store, Preferences::Changes changes);

private:
    std::vector<SetAsideText> _texts;
};

} // namespace cadro
