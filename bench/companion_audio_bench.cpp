// What the import list costs the companion: "/info" plus the finest "/wave" (30000 points) of a
// 10-minute 48 kHz stereo 24-bit stem over real HTTP, next to a plain libsndfile read of the same
// file, which no analysis can beat. The ratio of the two is in the README.
#include "audio_analysis.h"

#include "platform/companion_proof.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kFrames = std::int64_t(10) * 60 * kRate;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

/** Written once per run: two different sines, so nothing about the file is trivial. */
const QString &longStem()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("ten minutes.wav"));
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE *out = sf_open(file.toLocal8Bit().constData(), SFM_WRITE, &info);
        if (!out)
            throw std::runtime_error("cannot write the stem");
        std::vector<float> block(2 * 48000);
        for (std::int64_t start = 0; start < kFrames; start += 48000) {
            for (int i = 0; i < 48000; ++i) {
                const double t = double(start + i) / kRate;
                block[2 * i] = float(0.5 * std::sin(2 * std::numbers::pi * 220 * t));
                block[2 * i + 1] = float(0.4 * std::sin(2 * std::numbers::pi * 331 * t));
            }
            sf_writef_float(out, block.data(), 48000);
        }
        sf_close(out);
        return file;
    }();
    return path;
}

/** The companion server as the app runs it: its own process, on a free port. */
class Server
{
public:
    Server()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        // A home of its own, where it makes the key the requests below carry.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder().path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder().filePath(QStringLiteral(".config")));
        environment.remove(QStringLiteral("SUDO_UID"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CADRO_COMPANION_DIR "/main"), {QStringLiteral("--port"), QString::number(port)});
        QByteArray output;
        while (!output.contains("Listening on") && process.waitForReadyRead(10000))
            output += process.readAllStandardOutput();
        if (!output.contains("Listening on"))
            throw std::runtime_error("the companion server did not start");
        process.setStandardOutputFile(QProcess::nullDevice());
        // The key file holds the header line "X-Cadro-Token: <key>".
        QFile key(folder().filePath(QStringLiteral(".cadro/companion-key")));
        if (!key.open(QIODevice::ReadOnly))
            throw std::runtime_error("the companion server made no key");
        this->key = key.readAll().trimmed().split(' ').last();
    }
    ~Server()
    {
        process.kill();
        process.waitForFinished();
    }

    /** One blocking exchange on a connection of its own: the whole reply. */
    QByteArray exchange(const QByteArray &request)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(10000))
            throw std::runtime_error("no connection");
        socket.write(request);
        // The server keeps connections open: read the head, then exactly Content-Length bytes.
        QByteArray reply;
        qsizetype headEnd = -1;
        qint64 length = -1;
        while (length < 0 || reply.size() < headEnd + 4 + length) {
            if (!socket.waitForReadyRead(30000))
                throw std::runtime_error("no reply");
            reply += socket.readAll();
            headEnd = reply.indexOf("\r\n\r\n");
            if (headEnd >= 0 && length < 0) {
                const qsizetype at = reply.toLower().indexOf("content-length:");
                length = at < 0 ? 0 : reply.mid(at + 15, reply.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            }
        }
        if (!reply.startsWith("HTTP/1.1 200"))
            throw std::runtime_error("bad reply: " + reply.left(200).toStdString());
        return reply;
    }

    /**
     * One blocking GET as Cadro makes it, its challenge first; answers the body length, so the
     * reply is really read.
     */
    qint64 get(const QByteArray &pathAndQuery)
    {
        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        const QByteArray mine = cadro::companionNonce();
        const QByteArray challenge = exchange("GET /challenge?nonce=" + mine + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
        const qsizetype at = challenge.indexOf("\"nonce\":\"") + 9;
        const QByteArray nonce = challenge.mid(at, 64);
        const QByteArray path = pathAndQuery.left(pathAndQuery.indexOf('?'));
        return exchange("GET " + pathAndQuery + " HTTP/1.1\r\n" + host + "X-Cadro-Proof: " + cadro::companionRequestProof(key, nonce, 1, "GET", path)
                        + "\r\nConnection: close\r\n\r\n")
            .size();
    }

    quint16 port = 0;
    QByteArray key;
    QProcess process;
};

void BM_PlainLibsndfileRead(benchmark::State &state)
{
    const QByteArray path = longStem().toLocal8Bit();
    std::vector<float> block(2 * 16384);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE *file = sf_open(path.constData(), SFM_READ, &info);
        float peak = 0;
        while (sf_count_t read = sf_readf_float(file, block.data(), 16384))
            for (sf_count_t i = 0; i < 2 * read; ++i)
                peak = std::max(peak, std::fabs(block[i]));
        sf_close(file);
        benchmark::DoNotOptimize(peak);
    }
}

void BM_InfoAndWaveOverHttp(benchmark::State &state)
{
    Server server;
    const QByteArray file = QUrl::toPercentEncoding(longStem());
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.get("/info?filename=" + file));
        benchmark::DoNotOptimize(server.get("/wave?filename=" + file + "&num_points=30000"));
    }
}

void BM_WavePeaksInProcess(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cadro::wavePeaks(longStem(), 30000));
}

} // namespace

BENCHMARK(BM_PlainLibsndfileRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InfoAndWaveOverHttp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WavePeaksInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    longStem();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
