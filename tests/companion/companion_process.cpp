#include "companion_process.h"

#include "support/test_support.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace cadro::test {

QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QString companionProgram(const QString &name)
{
    return QStringLiteral(CADRO_COMPANION_DIR "/") + name;
}

Json CompanionReply::json() const
{
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

CompanionProcess::CompanionProcess(const QProcessEnvironment &environment)
{
    _port = freePort();
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.start(companionProgram(QStringLiteral("main")), {QStringLiteral("--port"), QString::number(_port)});
    if (!_process.waitForStarted(10000))
        throw std::runtime_error("the companion server did not start");
    QDeadlineTimer deadline(15000);
    while (!_output.contains("Listening on")) {
        if (deadline.hasExpired() || _process.state() != QProcess::Running)
            throw std::runtime_error("the companion server did not listen: " + _output.toStdString());
        _process.waitForReadyRead(200);
        _output += _process.readAllStandardOutput();
    }
}

CompanionProcess::~CompanionProcess()
{
    _process.kill();
    _process.waitForFinished(5000);
}

QString CompanionProcess::output()
{
    _output += _process.readAllStandardOutput();
    return QString::fromUtf8(_output);
}

bool CompanionProcess::waitForOutput(const QString &text, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!output().contains(text)) {
        if (deadline.hasExpired() || _process.state() != QProcess::Running)
            return false;
        _process.waitForReadyRead(100);
    }
    return true;
}

CompanionReply CompanionProcess::get(const QByteArray &pathAndQuery, const QString &host)
{
    return send("GET", "http://" + host.toUtf8() + ':' + QByteArray::number(_port) + pathAndQuery, {});
}

CompanionReply CompanionProcess::post(const QByteArray &path, const QByteArray &body)
{
    return send("POST", "http://127.0.0.1:" + QByteArray::number(_port) + path, body);
}

CompanionReply CompanionProcess::send(const QByteArray &method, const QByteArray &url, const QByteArray &body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl::fromEncoded(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    CompanionReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    reply->abort();
    delete reply;
    return result;
}

} // namespace cadro::test
