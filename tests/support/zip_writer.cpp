/*
 * Builds zip archives in memory for tests, entry by entry, with nothing taken from the names or
 * modes. writeZip appends each entry's local header and data to the archive while building the
 * matching central directory entry in a second buffer. The directory is then appended and closed
 * by the end record that points back to it. put16 and put32 write little-endian fields, and
 * deflateRaw compresses the entries flagged for it.
 */
#include "support/zip_writer.h"

#include <zlib.h>

namespace cadro::test {

namespace {

// Little-endian: 0x1234 becomes the bytes 0x34 then 0x12.
void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

QByteArray deflateRaw(const QByteArray &data)
{
    z_stream stream{};
    // A negative window size gives raw deflate with no zlib header or trailer, the form zip method
    // 8 stores.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer for the worst case, so the single Z_FINISH call below has room
    // for all output.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer is cut to the bytes actually produced.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray writeZip(const QList<ZipItem> &items)
{
    QByteArray archive;
    QByteArray directory;
    for (const ZipItem &item : items) {
        // The CRC covers the uncompressed data, whether or not the entry is stored deflated.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(item.data.constData()), uInt(item.data.size())));
        // Unix file type and permissions: symbolic link, executable regular file, or plain regular
        // file.
        const quint32 mode = item.symlink ? 0120777 : (item.executable ? 0100755 : 0100644);
        // The local header's offset is taken before it is written; the central directory entry
        // points to it.
        const quint32 offset = quint32(archive.size());
        const QByteArray stored = item.deflated ? deflateRaw(item.data) : item.data;
        const quint32 method = item.deflated ? 8 : 0;

        put32(archive, 0x04034b50);
        put16(archive, 10); // version needed
        put16(archive, 0); // flags
        put16(archive, method);
        put32(archive, 0); // time and date
        put32(archive, crc);
        // The compressed size comes before the uncompressed one; for stored entries the two are
        // equal.
        put32(archive, quint32(stored.size()));
        put32(archive, quint32(item.data.size()));
        put16(archive, quint32(item.name.size()));
        put16(archive, 0);
        archive.append(item.name).append(stored);

        put32(directory, 0x02014b50);
        // The high byte 3 marks a Unix host and the low byte 30 is the format version, so unzip
        // reads the mode below.
        put16(directory, (3 << 8) | 30); // made on Unix
        put16(directory, 10);
        put16(directory, 0);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(stored.size()));
        put32(directory, quint32(item.data.size()));
        put16(directory, quint32(item.name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        // The Unix mode goes in the upper 16 bits of the external attributes.
        put32(directory, mode << 16);
        put32(directory, offset);
        directory.append(item.name);
    }
    // The directory starts right after the last entry's data, and the end record records that
    // offset.
    const quint32 directoryOffset = quint32(archive.size());
    archive.append(directory);
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    // The entry count is written twice, once for this disk and once in total; counts and name
    // lengths are 16-bit fields, sizes and offsets 32-bit.
    put16(archive, quint32(items.size()));
    put16(archive, quint32(items.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

} // namespace cadro::test
