/*
 * Writes silent WAV or AIFF files. Each writer builds the whole header in a byte array with the
 * endian helpers, then appends frames × channels × bytes-per-sample zero bytes and hands the
 * buffer to save. WAV marks 32-bit depth as float (code 3) and other depths as integer PCM (code
 * 1). AIFF stores its rate through extended80.
 */
#include "audio_file_writer.h"

#include <QByteArray>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>

namespace ptsl_sim {

namespace {

void le16(QByteArray &out, quint16 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); }
void le32(QByteArray &out, quint32 v) { out.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); }
void be16(QByteArray &out, quint16 v) { out.append(reinterpret_cast<const char *>(&(v = qToBigEndian(v))), 2); }
void be32(QByteArray &out, quint32 v) { out.append(reinterpret_cast<const char *>(&(v = qToBigEndian(v))), 4); }

/** AIFF keeps its sample rate as an 80-bit extended float. */
void extended80(QByteArray &out, double value)
{
    int exponent = 0;
    // For 48000, frexp gives mantissa 0.732421875 and exponent 16. The biased exponent is then
    // 16398 (0x400E), and the mantissa scaled by 2^64 has its top bit set, which is the explicit
    // integer bit.
    const double mantissa = std::frexp(value, &exponent); // value = mantissa * 2^exponent, 0.5 <= mantissa < 1
    const quint16 biased = static_cast<quint16>(exponent - 1 + 16383);
    const quint64 bits = static_cast<quint64>(std::ldexp(mantissa, 64));
    be16(out, biased);
    be32(out, static_cast<quint32>(bits >> 32));
    be32(out, static_cast<quint32>(bits & 0xffffffffu));
}

bool save(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    // Nothing replaces the file at path until commit succeeds; a failed write makes commit return
    // false.
    return file.commit();
}

} // namespace

bool writeWav(const QString &path, const AudioFormat &format, qint64 frames)
{
    const int bytesPerSample = format.bitDepth / 8;
    const quint32 dataSize = static_cast<quint32>(frames * format.channels * bytesPerSample);
    const bool isFloat = format.bitDepth == 32;
    QByteArray out;
    out.append("RIFF");
    // 36 covers "WAVE", the 8-byte fmt header with its 16 bytes, and the 8-byte data header.
    le32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    le32(out, 16);
    le16(out, isFloat ? 3 : 1);
    le16(out, static_cast<quint16>(format.channels));
    le32(out, static_cast<quint32>(format.sampleRate));
    // For 2 channels at 24 bits and 48000 Hz, the byte rate is 288000 and the block align is 6.
    le32(out, static_cast<quint32>(format.sampleRate * format.channels * bytesPerSample));
    le16(out, static_cast<quint16>(format.channels * bytesPerSample));
    le16(out, static_cast<quint16>(format.bitDepth));
    out.append("data");
    le32(out, dataSize);
    out.append(QByteArray(dataSize, '\0'));
    return save(path, out);
}

bool writeAiff(const QString &path, const AudioFormat &format, qint64 frames)
{
    const int bytesPerSample = format.bitDepth / 8;
    const quint32 dataSize = static_cast<quint32>(frames * format.channels * bytesPerSample);
    QByteArray out;
    out.append("FORM");
    // The form size is 4 for "AIFF", plus the COMM chunk (8 + 18), plus SSND's header, offset and
    // block size (8 + 8), plus the data.
    be32(out, 4 + (8 + 18) + (8 + 8 + dataSize));
    out.append("AIFFCOMM");
    be32(out, 18);
    be16(out, static_cast<quint16>(format.channels));
    be32(out, static_cast<quint32>(frames));
    be16(out, static_cast<quint16>(format.bitDepth));
    extended80(out, format.sampleRate);
    out.append("SSND");
    be32(out, 8 + dataSize);
    // The SSND offset and block size are both zero, so the samples start right after them.
    be32(out, 0);
    be32(out, 0);
    out.append(QByteArray(dataSize, '\0'));
    return save(path, out);
}

} // namespace ptsl_sim
