// cm: tells whether a stereo file is really stereo and, when it is not, writes a mono copy.
// Prints the classification, then "file://" and the copy's percent-encoded path when one was
// written. An unreadable file, or anything but a regular file: a message on standard error, exit
// code 1, nothing on standard output.
#include "stereo_to_mono.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: cm AUDIO_FILE\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // A named pipe or a device would be read for good (or never open); only files are audio.
    const QFileInfo file(path);
    if (file.exists() && !file.isFile()) {
        std::cerr << "cm: cannot convert " << argv[1] << ": not a regular file\n";
        return 1;
    }
    try {
        const cadro::ChannelLayout layout = cadro::classifyChannels(path);
        QString copy;
        if (cadro::convertsToMono(layout)) {
            QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("cm-XXXXXX")));
            if (!folder.isValid())
                throw std::runtime_error("cannot create a temporary folder: " + folder.errorString().toStdString());
            copy = cadro::writeMonoCopy(path, layout, folder.path());
            // The app imports the copy later: it must outlive this program.
            folder.setAutoRemove(false);
        }
        std::cout << cadro::channelLayoutText(layout).toStdString() << '\n';
        if (!copy.isEmpty())
            std::cout << "file://" << QUrl::toPercentEncoding(copy, "/").toStdString() << '\n';
        std::cout.flush();
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "cm: cannot convert " << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
}
