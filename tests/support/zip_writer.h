#pragma once

#include <QByteArray>
#include <QList>

namespace cadro::test {

/** One entry of a hand-made zip archive. */
struct ZipItem
{
    QByteArray name;
    /** A file's content, or a link's target. */
    QByteArray data;
    bool symlink = false;
    bool executable = false;
    /** Stored deflated, as zip does with data that shrinks. */
    bool deflated = false;
};

/**
 * A zip archive of these entries, marked as made on Unix (with the modes unzip restores),
 * names taken as they are: what `zip` would never write (an absolute
 * name, "..", a link out) can be made too.
 */
QByteArray writeZip(const QList<ZipItem> &items);

} // namespace cadro::test
