/*
 * Holds the open DAW session's details, and each setter stores its value before notifying
 * listeners. The bit depth is kept as text and parsed back by getSessionBitDepth. The sample rate
 * is kept both in hertz and in kilohertz.
 */
#include "state_management/session_info_notifier.h"

#include <stdexcept>

namespace cadro {

void SessionInfoNotifier::setLoading(bool value)
{
    isLoading = value;
    notifyListeners();
}

void SessionInfoNotifier::setSessionName(QString value)
{
    sessionName = std::move(value);
    notifyListeners();
}

void SessionInfoNotifier::setSessionPath(QString value)
{
    sessionPath = std::move(value);
    notifyListeners();
}

void SessionInfoNotifier::setSessionPathForCheck(QString value)
{
    lastSessionPath = std::move(value);
    notifyListeners();
}

void SessionInfoNotifier::setChangedSession(bool value)
{
    changedSession = value;
    notifyListeners();
}

void SessionInfoNotifier::setIsBatchRecalling(bool value)
{
    isBatchRecalling = value;
    notifyListeners();
}

void SessionInfoNotifier::setSessionBitDepth(int bits)
{
    bitDepth = QString::number(bits);
    notifyListeners();
}

void SessionInfoNotifier::setSessionSampleRate(int hertz)
{
    sampleRate = hertz;
    // The floating-point divide keeps the fraction: 44100 Hz gives 44.1 kHz, and 0 gives 0.0.
    sampleRateKhz = hertz / 1000.0;
    notifyListeners();
}

int SessionInfoNotifier::getSessionBitDepth() const
{
    bool ok = false;
    const int bits = bitDepth.toInt(&ok, 10);
    // Any text that is not a base-10 integer throws. This includes the empty text left by
    // resetValues, and a value like "24bit".
    if (!ok)
        throw std::invalid_argument("Invalid bit depth: \"" + bitDepth.toStdString() + "\"");
    return bits;
}

// lastSessionPath, changedSession and isBatchRecalling are left as they were.
void SessionInfoNotifier::resetValues()
{
    isLoading = false;
    sessionName.clear();
    sessionPath.clear();
    bitDepth.clear();
    sampleRateKhz = 0.0;
    sampleRate = 0;
    notifyListeners();
}

bool SessionInfoNotifier::hasOpenSession() const
{
    // An empty name, or a name equal to either DAW's closed marker, counts as no open session.
    return !sessionName.isEmpty() && sessionName != QLatin1String(proToolsClosed)
           && sessionName != QLatin1String(logicClosed);
}

} // namespace cadro
