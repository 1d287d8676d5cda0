/*
 * Turns a sample rate and bit depth into a file-name suffix.
 */
#include "core/format_suffix.h"

namespace cadro {

QString generateFormatSuffix(int sampleRate, int bitDepth)
{
    QString rate;
    // Below 1000 Hz the plain number is kept; rates off whole kilohertz keep one decimal, so 88200
    // gives "88-2k".
    if (sampleRate < 1000)
        rate = QString::number(sampleRate);
    else if (sampleRate % 1000 == 0)
        rate = QString::number(sampleRate / 1000) + QLatin1Char('k');
    else
        // A dot would read as the file's extension.
        rate = QString::number(sampleRate / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char('-'))
               + QLatin1Char('k');
    return rate + QLatin1Char('@') + QString::number(bitDepth);
}

} // namespace cadro
