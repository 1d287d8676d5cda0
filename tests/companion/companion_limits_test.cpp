// What the companion does with hostile input through its real socket: crafted audio headers, floods
// without a proof and idle connections are refused or closed, its memory stays small and Cadro's
// own requests are still answered.
#include "audio_fixtures.h"
#include "companion_process.h"

#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace cadro;
using namespace cadro::test;

namespace {

/** What the companion must stay under, whatever it is sent. */
constexpr qint64 kMostMemoryKb = 150 * 1024;

/** The most memory the process has held so far (VmHWM), in kB; -1 when /proc does not say. */
qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

/** The descriptors the process holds open. */
qint64 openDescriptors(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

/** Processor time the process has used, in clock ticks. */
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

QByteArray le16(int v) { return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff); }
QByteArray le32(quint32 v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); }
QByteArray be16(int v) { return QByteArray(1, char((v >> 8) & 0xff)) + char(v & 0xff); }
QByteArray be32(quint32 v) { return be16(int(v >> 16)) + be16(int(v & 0xffff)); }

/** A small PCM WAV whose header says what it likes. */
QByteArray wavClaiming(quint32 rate, int channels)
{
    const int block = channels * 2;
    const QByteArray format = le16(1) + le16(channels) + le32(rate) + le32(rate * quint32(block)) + le16(block) + le16(16);
    const QByteArray data(block * 10, '\0');
    const QByteArray body = "WAVE" + QByteArray("fmt ") + le32(quint32(format.size())) + format + "data" + le32(quint32(data.size())) + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

/** A small AIFF whose header claims `rate` Hz, written as AIFF writes it: an 80-bit float. */
QByteArray aiffClaiming(double rate)
{
    const int exponent = int(std::floor(std::log2(rate)));
    const auto mantissa = quint64(std::ldexp(rate, 63 - exponent));
    const QByteArray extended = be16(exponent + 16383) + be32(quint32(mantissa >> 32)) + be32(quint32(mantissa));
    const QByteArray common = be16(1) + be32(1000) + be16(16) + extended;
    const QByteArray sound = be32(0) + be32(0) + QByteArray(2000, '\0');
    const QByteArray body = "AIFF" + QByteArray("COMM") + be32(quint32(common.size())) + common + "SSND" + be32(quint32(sound.size())) + sound;
    return "FORM" + be32(quint32(body.size())) + body;
}

/** A FLAC stream head claiming `frames` frames at `rate` Hz, and nothing to decode after it. */
QByteArray flacClaiming(quint32 rate, quint64 frames)
{
    // Sample rate (20 bits), channels - 1 (3), bits - 1 (5), total frames (36).
    const quint64 packed = (quint64(rate) << 44) | (quint64(15) << 36) | (frames & 0xFFFFFFFFFull);
    QByteArray info = be16(4096) + be16(4096) + QByteArray(6, '\0');
    for (int shift = 56; shift >= 0; shift -= 8)
        info += char((packed >> shift) & 0xff);
    info += QByteArray(16, '\0');
    return "fLaC" + QByteArray(1, char(0x80)) + QByteArray(1, '\0') + QByteArray(1, '\0') + char(info.size()) + info + QByteArray(100, '\0');
}

/**
 * A client that sends a head and then up to `size` bytes after it as fast as the server takes
 * them, and keeps what comes back; done once the server has closed.
 */
class Flood
{
public:
    Flood(quint16 port, QByteArray head, qint64 size)
        : _head(std::move(head))
        , _size(size)
    {
        QObject::connect(&_socket, &QTcpSocket::connected, [this] {
            _socket.write(_head);
            topUp();
        });
        QObject::connect(&_socket, &QTcpSocket::bytesWritten, [this](qint64) { topUp(); });
        QObject::connect(&_socket, &QTcpSocket::readyRead, [this] { _reply += _socket.readAll(); });
        _socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    bool done() const { return _socket.state() == QAbstractSocket::UnconnectedState; }
    qint64 sent() const { return _sent; }
    const QByteArray &reply() const { return _reply; }

private:
    void topUp()
    {
        static const QByteArray chunk(1024 * 1024, 'a');
        while (_sent < _size && _socket.bytesToWrite() < 2 * chunk.size() && _socket.state() == QAbstractSocket::ConnectedState) {
            const qint64 part = std::min<qint64>(chunk.size(), _size - _sent);
            _socket.write(chunk.constData(), part);
            _sent += part;
        }
    }

    QTcpSocket _socket;
    QByteArray _head;
    qint64 _size;
    qint64 _sent = 0;
    QByteArray _reply;
};

TEST(CompanionLimits, CraftedAudioHeaders_AreAnswered422AtOnceAndNothingIsSizedFromThem)
{
    TempFolder folder;
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Rate Claim.wav", wavClaiming(2147483647u, 1)},
        {"Rate Claim.aiff", aiffClaiming(8e8)},
        {"Channels Claim.wav", wavClaiming(44100, 1000)},
        {"Length Claim.flac", flacClaiming(44100, 0xFFFFFFFFFull)},
        {"Rate Claim.flac", flacClaiming(1000000, 1000)},
    };
    CompanionProcess server;
    QElapsedTimer clock;
    clock.start();
    for (const Case &c : cases) {
        const QString path = folder.file(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const QByteArray name = encoded(path);
        // A stem with an uninformative name goes to recognition by its sound.
        for (const QByteArray &target : {"/info?filename=" + name, "/wave?filename=" + name + "&num_points=1000",
                                         "/instrument?filename=" + name + "&repetition=", "/instrument_refresh?filename=" + name + "&instrument_name=Take"}) {
            const CompanionReply reply = server.get(target);
            EXPECT_EQ(reply.status, 422) << c.name << " " << target.left(target.indexOf('?')).toStdString() << ": " << reply.body.toStdString();
            EXPECT_EQ(reply.json().value("error", "").rfind("Not a usable audio file", 0), 0u) << reply.body.toStdString();
        }
    }
    EXPECT_LT(clock.elapsed(), 10000) << "twenty refusals, each without reading the file";
    EXPECT_LT(peakMemoryKb(server.pid()), kMostMemoryKb);
    // Still there, and still reading real audio.
    const QString real = folder.file(QStringLiteral("Kick.wav"));
    writeAudio(real, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410}, sine(60, 0.5, 44100));
    EXPECT_EQ(server.get("/info?filename=" + encoded(real)).status, 200);
}

TEST(CompanionLimits, FloodsWithoutAProof_AreRefusedBeforeTheirBodiesAndCadroIsStillAnswered)
{
    CompanionProcess server;
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
    constexpr qint64 hugeBody = 300ll * 1024 * 1024;
    std::vector<std::unique_ptr<Flood>> floods;
    // Three pages' text POSTs of 300 MB at once, and a header line of 50 MB.
    for (int i = 0; i < 3; ++i)
        floods.push_back(std::make_unique<Flood>(server.port(),
                                                 "POST /type_text HTTP/1.1\r\n" + host + "Content-Type: text/plain\r\nContent-Length: "
                                                     + QByteArray::number(hugeBody) + "\r\n\r\n",
                                                 hugeBody));
    floods.push_back(std::make_unique<Flood>(server.port(), "GET /info?filename=%2Fa.wav HTTP/1.1\r\n" + host + "X-Padding: ", 50ll * 1024 * 1024));

    // Cadro's own request meanwhile.
    const CompanionReply meanwhile = server.get("/set_strip?x1=-48&x2=120&x3=5&x4=40");
    EXPECT_EQ(meanwhile.status, 200) << meanwhile.body.toStdString();
    ASSERT_TRUE(waitUntil([&] { return std::all_of(floods.begin(), floods.end(), [](const auto &f) { return f->done(); }); },
                          std::chrono::seconds(60)));
    for (std::size_t i = 0; i < floods.size(); ++i) {
        const Flood &flood = *floods[i];
        EXPECT_LT(flood.sent(), i < 3 ? hugeBody : 50ll * 1024 * 1024) << i << ": cut off long before its end";
        // The answer comes before the cut, unless the cut overtook it on the way.
        if (!flood.reply().isEmpty())
            EXPECT_TRUE(flood.reply().startsWith(i < 3 ? "HTTP/1.1 401" : "HTTP/1.1 431")) << i << ": " << flood.reply().left(200).toStdString();
    }
    EXPECT_LT(peakMemoryKb(server.pid()), kMostMemoryKb);
    EXPECT_EQ(server.get("/set_strip?x1=-48&x2=120&x3=5&x4=40").status, 200);
    // Each was refused before its body was looked at.
    const QString log = server.output();
    EXPECT_EQ(log.count(QStringLiteral("Refused: POST /type_text -> 401: Missing X-Cadro-Proof header")), 3) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("-> 431: The request's headers are too long")), 1) << log.toStdString();
}

TEST(CompanionLimits, IdleConnections_UnderALowDescriptorLimit_AreClosedAndCadroStillFindsRoom)
{
    // This process holds the connections: it needs room for them itself.
    struct rlimit own = {};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_cur < 1024 && own.rlim_max >= 1024) {
        own.rlim_cur = 1024;
        ::setrlimit(RLIMIT_NOFILE, &own);
    }
    // A common macOS default for the server.
    CompanionProcess server(QProcessEnvironment::systemEnvironment(), [] {
        const struct rlimit limit = {256, 256};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    EXPECT_TRUE(server.output().contains(QStringLiteral("(at most 192 connections)"))) << server.output().toStdString();

    const qint64 before = openDescriptors(server.pid());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 400; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), server.port());
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(idle.begin(), idle.end(), [](const auto &s) { return s->state() == QAbstractSocket::ConnectingState; });
    }));
    ASSERT_TRUE(waitUntil([&] { return openDescriptors(server.pid()) > before + 100; })) << "it took them";
    const qint64 ticksBefore = processorTicks(server.pid());
    QElapsedTimer clock;
    clock.start();

    const CompanionReply reply = server.get("/set_strip?x1=-48&x2=120&x3=5&x4=40");
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_LT(clock.elapsed(), 5000);

    // Kept silent, every one it took is closed within seconds: its descriptors are back to where
    // they were (Cadro's own connection may still be open). One the system queued but the server
    // never took never reaches it, so the clients' sockets are not what is counted.
    ASSERT_TRUE(waitUntil([&] { return openDescriptors(server.pid()) <= before + 2; }, std::chrono::seconds(20)))
        << openDescriptors(server.pid()) - before << " more descriptors than before";
    EXPECT_LT(clock.elapsed(), 15000);
    // And held without spinning meanwhile.
    const double busy = double(processorTicks(server.pid()) - ticksBefore) / double(::sysconf(_SC_CLK_TCK)) / (double(clock.elapsed()) / 1000.0);
    EXPECT_LT(busy, 0.3) << "share of one core while the connections sat idle";
    EXPECT_EQ(server.get("/set_strip?x1=-48&x2=120&x3=5&x4=40").status, 200);
}

} // namespace
