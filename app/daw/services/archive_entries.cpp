/*
 * Reads a zip archive's central directory into a list of entries, each with its name, link flag
 * and link target, and checks that unpacking them could not write outside the target folder.
 * `readZipEntries` finds the end record, or its zip64 form, then walks each central header: it
 * resolves zip64 sizes, matches the local header's name and reads link targets, stored or
 * inflated. Every read goes through bounds-checked little-endian accessors, and any malformed
 * structure throws a runtime_error. The two folder checks return an empty string when nothing
 * escapes, or otherwise the reason. `pathLeavingFolder` does the same for links already on disk.
 */
#include "daw/services/archive_entries.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zlib.h>

#include <cctype>
#include <optional>
#include <stdexcept>

namespace cadro {

namespace {

constexpr quint32 endOfCentralDirectorySignature = 0x06054b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr quint32 centralHeaderSignature = 0x02014b50;
constexpr quint32 localHeaderSignature = 0x04034b50;
// Upper bound in bytes on a link target, applied both to the declared size and to the inflated
// output.
constexpr quint64 longestLinkTarget = 4096;

// Every structural problem ends here, so callers see one exception type with a common prefix.
[[noreturn]] void broken(const std::string &why)
{
    throw std::runtime_error("not a usable zip archive: " + why);
}

// Little-endian fields at checked offsets of the whole archive.
class ArchiveBytes
{
public:
    explicit ArchiveBytes(QByteArrayView data) : _data(data) {}

    quint64 size() const { return quint64(_data.size()); }

    // Written so that `at + length` is never computed and cannot overflow. For example, with size
    // 100, at 90 and length 20, the test 20 > 10 rejects it.
    void need(quint64 at, quint64 length, const char *what) const
    {
        if (at > size() || length > size() - at)
            broken(std::string(what) + " lies outside the archive");
    }
    // Little-endian: the loop starts at the highest byte and shifts each lower one in, so the
    // bytes 34 12 give 0x1234.
    quint64 number(quint64 at, int bytes) const
    {
        need(at, quint64(bytes), "a field");
        quint64 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | quint8(_data[qsizetype(at) + i]);
        return value;
    }
    quint16 u16(quint64 at) const { return quint16(number(at, 2)); }
    quint32 u32(quint64 at) const { return quint32(number(at, 4)); }
    quint64 u64(quint64 at) const { return number(at, 8); }
    QByteArray bytes(quint64 at, quint64 length, const char *what) const
    {
        need(at, length, what);
        // Copies the slice, so the returned bytes do not depend on the storage behind the view.
        return _data.sliced(qsizetype(at), qsizetype(length)).toByteArray();
    }

private:
    QByteArrayView _data;
};

// Total entry count, the offset of the first central header, and the directory's size in bytes.
struct CentralDirectory
{
    quint64 entries = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

CentralDirectory findCentralDirectory(const ArchiveBytes &zip)
{
    // 22 bytes is the fixed part of the end record, so a shorter file cannot hold one.
    if (zip.size() < 22)
        broken("too short");
    // The end record sits at the end, behind a comment of at most 65535 bytes.
    const quint64 lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
    std::optional<quint64> end;
    // Scans backwards from `size - 22`, the last place the record could start, down to `lowest`;
    // the `+ 1` is undone by the post-decrement. A 100-byte file is tried from 78 down to 0. A
    // candidate counts only if the comment length at +20 fits within the file, so stray signature
    // bytes whose length overruns the end are passed over.
    for (quint64 at = zip.size() - 22 + 1; at-- > lowest;) {
        if (zip.u32(at) == endOfCentralDirectorySignature && at + 22 + zip.u16(at + 20) <= zip.size()) {
            end = at;
            break;
        }
    }
    if (!end)
        broken("no end of central directory");
    // Total entries at +10, directory offset at +16 and size at +12. The initialiser follows the
    // struct's member order, not the record's field order.
    CentralDirectory directory{zip.u16(*end + 10), zip.u32(*end + 16), zip.u32(*end + 12)};
    // Any field at its 16- or 32-bit maximum means the real values are held in the zip64 record.
    const bool zip64 = directory.entries == 0xFFFF || directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF;
    if (zip64) {
        // The 20-byte zip64 locator sits directly before the end record, and its +8 holds the
        // zip64 record's offset.
        if (*end < 20 || zip.u32(*end - 20) != zip64LocatorSignature)
            broken("zip64 fields without a zip64 locator");
        const quint64 record = zip.u64(*end - 20 + 8);
        if (zip.u32(record) != zip64EndSignature)
            broken("no zip64 end of central directory");
        // Both disk numbers must be zero, and the entries on this disk must equal the total;
        // otherwise the archive spans several disks.
        if (zip.u32(record + 16) != 0 || zip.u32(record + 20) != 0 || zip.u64(record + 24) != zip.u64(record + 32))
            broken("spread over several disks");
        directory = {zip.u64(record + 32), zip.u64(record + 48), zip.u64(record + 40)};
    } else if (zip.u16(*end + 4) != 0 || zip.u16(*end + 6) != 0 || zip.u16(*end + 8) != directory.entries) {
        broken("spread over several disks");
    }
    zip.need(directory.offset, directory.size, "the central directory");
    // Each central header is at least 46 bytes, so a 92-byte directory holds at most 2 entries.
    // This also bounds the `reserve` in readZipEntries.
    if (directory.entries > directory.size / 46)
        broken("more entries than its central directory holds");
    return directory;
}

QByteArray inflateLinkTarget(const QByteArray &compressed)
{
    z_stream stream{};
    // Negative window bits select raw deflate, the form zip stores, with no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        broken("cannot inflate");
    // The buffer is one byte beyond the limit. A longer target therefore either produces more than
    // `longestLinkTarget` bytes or stops without Z_STREAM_END, and both cases are rejected below.
    QByteArray out(qsizetype(longestLinkTarget + 1), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const quint64 produced = stream.total_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced > longestLinkTarget)
        broken("a link whose target cannot be read");
    out.truncate(qsizetype(produced));
    return out;
}

QString shown(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

// A name's parts, with "\" taken as a separator too (unpackers turn it into "/" for archives
// made on Windows).
QList<QByteArray> nameParts(const QByteArray &name)
{
    QByteArray slashed = name;
    slashed.replace('\\', '/');
    return slashed.split('/');
}

// How names compare on a case-insensitive, normalising file system such as the Mac's.
QString folded(const QByteArray &path)
{
    return QString::fromUtf8(path).normalized(QString::NormalizationForm_D).toCaseFolded();
}

} // namespace

std::vector<ArchiveEntry> readZipEntries(QByteArrayView archive)
{
    const ArchiveBytes zip(archive);
    const CentralDirectory directory = findCentralDirectory(zip);
    std::vector<ArchiveEntry> entries;
    entries.reserve(size_t(directory.entries));
    quint64 at = directory.offset;
    // `at` walks the central headers back to back. Each header is 46 bytes plus its name, extra
    // and comment lengths, added at the end of the loop.
    for (quint64 i = 0; i < directory.entries; ++i) {
        if (zip.u32(at) != centralHeaderSignature)
            broken("a damaged central directory");
        const quint16 flags = zip.u16(at + 8);
        const quint16 method = zip.u16(at + 10);
        quint64 compressedSize = zip.u32(at + 20);
        quint64 size = zip.u32(at + 24);
        const quint16 nameLength = zip.u16(at + 28);
        const quint16 extraLength = zip.u16(at + 30);
        const quint16 commentLength = zip.u16(at + 32);
        const quint32 attributes = zip.u32(at + 38);
        quint64 localOffset = zip.u32(at + 42);
        ArchiveEntry entry;
        entry.name = zip.bytes(at + 46, nameLength, "a name");

        // The zip64 field holds, in this order, whichever sizes and offset did not fit.
        quint64 extra = at + 46 + nameLength;
        const quint64 extraEnd = extra + extraLength;
        zip.need(extra, extraLength, "an extra field");
        // Walks the extra field's id/length blocks; a block running past `extraEnd` throws.
        // Trailing bytes too short for a block header are ignored.
        while (extra + 4 <= extraEnd) {
            const quint16 id = zip.u16(extra);
            const quint16 length = zip.u16(extra + 2);
            if (extra + 4 + length > extraEnd)
                broken("a damaged extra field");
            if (id == 0x0001) {
                quint64 field = extra + 4;
                // Only a value stuck at 0xFFFFFFFF consumes the next 8 bytes, in the fixed order
                // size, compressed size, local offset. If only the offset overflowed, the block
                // holds just that one value.
                const auto next = [&](quint64 &value) {
                    if (value != 0xFFFFFFFF)
                        return;
                    if (field + 8 > extra + 4 + length)
                        broken("a short zip64 field");
                    value = zip.u64(field);
                    field += 8;
                };
                next(size);
                next(compressedSize);
                next(localOffset);
            }
            extra += 4 + length;
        }

        // The local header must name the entry as the central directory does.
        if (zip.u32(localOffset) != localHeaderSignature)
            broken("an entry without its local header");
        // The fixed local header is 30 bytes. Its own name and extra lengths, at +26 and +28,
        // place the data, and its extra length may differ from the central one.
        const quint16 localNameLength = zip.u16(localOffset + 26);
        const quint16 localExtraLength = zip.u16(localOffset + 28);
        if (zip.bytes(localOffset + 30, localNameLength, "a local name") != entry.name)
            broken("an entry named differently in its local header: " + entry.name.toStdString());
        const quint64 data = localOffset + 30 + localNameLength + localExtraLength;
        // Checked for every entry, not only links, so an archive truncated inside any entry's data
        // is refused as a whole.
        zip.need(data, compressedSize, "an entry's data");

        // A Unix mode in the upper half of the attributes: links are S_IFLNK.
        entry.symlink = ((attributes >> 16) & 0170000) == 0120000;
        if (entry.symlink) {
            // Bit 0 of the flags marks encryption; a link's target must be readable as plain
            // bytes.
            if (flags & 0x1)
                broken("an encrypted link");
            // Caps the declared sizes before anything is read; the inflated output is checked
            // again in inflateLinkTarget.
            if (size > longestLinkTarget || compressedSize > 65536)
                broken("a link with an overlong target");
            const QByteArray stored = zip.bytes(data, compressedSize, "a link's target");
            // Stored targets (method 0) are cut to the declared size, deflated targets (method 8)
            // are inflated, and any other method throws.
            if (method == 0)
                entry.linkTarget = stored.left(qsizetype(size));
            else if (method == 8)
                entry.linkTarget = inflateLinkTarget(stored);
            else
                broken("a link stored with compression method " + std::to_string(method));
        }
        entries.push_back(std::move(entry));
        at += 46 + quint64(nameLength) + extraLength + commentLength;
    }
    return entries;
}

std::vector<ArchiveEntry> readZipFileEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
    // An empty file is refused before any mapping is attempted.
    if (file.size() == 0)
        broken("empty");
    // The mapping stays valid while `file` is open, which lasts until readZipEntries returns; the
    // entries hold copied bytes. When mapping fails, the whole file is read into memory instead.
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return readZipEntries(file.readAll());
    return readZipEntries(QByteArrayView(reinterpret_cast<const char *>(mapped), file.size()));
}

QString entryLeavingFolder(const std::vector<ArchiveEntry> &entries)
{
    QSet<QString> names;
    QSet<QString> links;
    QList<QList<QByteArray>> paths;
    // The first pass rejects names that are empty, contain NUL, are absolute or climb with "..".
    // It collects folded paths to catch duplicates and checks each link's target. The first
    // problem found is returned as text.
    for (const ArchiveEntry &entry : entries) {
        const QByteArray &name = entry.name;
        if (name.isEmpty())
            return QStringLiteral("an entry without a name");
        if (name.contains('\0'))
            return QStringLiteral("an entry with a NUL in its name: ") + shown(name);
        // A letter followed by ':' counts as a drive path, for example "C:x".
        const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(quint8(name[0]));
        if (name.startsWith('/') || name.startsWith('\\') || drive)
            return QStringLiteral("an entry with an absolute path: ") + shown(name);
        QList<QByteArray> parts;
        for (const QByteArray &part : nameParts(name)) {
            if (part == "..")
                return QStringLiteral("an entry that climbs out with \"..\": ") + shown(name);
            // Empty and "." parts drop out, so "./a//b" becomes "a/b"; a name made only of such
            // parts is skipped entirely.
            if (!part.isEmpty() && part != ".")
                parts.append(part);
        }
        if (parts.isEmpty())
            continue;
        const QByteArray path = parts.join('/');
        // Comparing folded paths makes "A.txt" and "a.txt" a duplicate, since they would name one
        // file on such a file system.
        if (names.contains(folded(path)))
            return QStringLiteral("an entry named twice: ") + shown(name);
        names.insert(folded(path));
        paths.append(parts);
        if (!entry.symlink)
            continue;
        links.insert(folded(path));
        const QByteArray &target = entry.linkTarget;
        if (target.isEmpty())
            return QStringLiteral("a link without a target: ") + shown(name);
        if (target.startsWith('/'))
            return QStringLiteral("a link that leads out of the folder: %1 -> %2").arg(shown(name), shown(target));
        // Depth counts folders below the root, starting at the link's own folder. For link "a/b/l"
        // it starts at 2: "../../x" reaches 0 and passes, while "../../../x" drops to -1 and is
        // refused. Depth is tested after every part, so a target that dips out and comes back in
        // is still refused.
        qsizetype depth = parts.size() - 1;
        for (const QByteArray &part : target.split('/')) {
            if (part == "..")
                --depth;
            else if (!part.isEmpty() && part != ".")
                ++depth;
            if (depth < 0)
                return QStringLiteral("a link that leads out of the folder: %1 -> %2").arg(shown(name), shown(target));
        }
    }
    // What lies beneath a link would be written wherever the link points.
    for (const QList<QByteArray> &parts : paths) {
        // Every proper prefix of each path is tested against the links, so with link "l" an entry
        // "l/x" is refused whatever order the entries came in.
        for (qsizetype length = 1; length < parts.size(); ++length) {
            const QByteArray parent = parts.first(length).join('/');
            if (links.contains(folded(parent)))
                return QStringLiteral("an entry beneath a link: ") + shown(parts.join('/'));
        }
    }
    return {};
}

QString pathLeavingFolder(const QString &folder)
{
    // Canonical paths resolve links, so the root and each link's target are compared in resolved
    // form. An empty result means the folder does not exist.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return QStringLiteral("the folder %1 is missing").arg(folder);
    QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QFileInfo item(all.next());
        if (!item.isSymLink())
            continue;
        // The link's path below `folder`, used only in the messages.
        const QString relative = item.filePath().mid(folder.size() + 1);
        const QString target = item.canonicalFilePath();
        // An empty canonical path means the link's target does not exist.
        if (target.isEmpty())
            return QStringLiteral("a link that leads nowhere: ") + relative;
        // The target may be the root itself or anything under `root/`. The added slash keeps a
        // sibling such as "/x/dir2" from passing as inside "/x/dir".
        if (target != root && !target.startsWith(root + QLatin1Char('/')))
            return QStringLiteral("a link that leads out of the folder: %1 -> %2").arg(relative, target);
    }
    return {};
}

} // namespace cadro
