#pragma once

// Shared by the stand-ins: each run appends one JSON line to the log file named by an
// environment variable, so a test can read back exactly what the app sent.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace standin {

/** The program's arguments after its own name, decoded as the system gives them. */
inline QStringList arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

inline nlohmann::json toJson(const QStringList &texts)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

/** Appends `entry` as one line to the file named by `variable`; does nothing when it is unset. */
inline void appendLogLine(const char *variable, const nlohmann::json &entry)
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "stand-in: cannot append to %s\n", qPrintable(path));
        return;
    }
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    file.write(line.data(), static_cast<qint64>(line.size()));
}

/** Writes text to a standard stream unchanged (no added newline). */
inline void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

} // namespace standin
