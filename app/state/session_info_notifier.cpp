/*
 * Setters for the open session's fields, each assigning and notifying through the base class. The
 * bit depth is kept as text and parsed back on demand. The sample rate is kept both in hertz and
 * in kilohertz.
 */
#include "state/session_info_notifier.h"

#include <stdexcept>

namespace cadro {

void SessionInfoNotifier::setLoading(bool value)
{
    assignAndNotify(isLoading, value);
}

void SessionInfoNotifier::setSessionName(QString value)
{
    assignAndNotify(sessionName, std::move(value));
}

void SessionInfoNotifier::setSessionPath(QString value)
{
    assignAndNotify(sessionPath, std::move(value));
}

void SessionInfoNotifier::setSessionPathForCheck(QString value)
{
    assignAndNotify(lastSessionPath, std::move(value));
}

void SessionInfoNotifier::setChangedSession(bool value)
{
    assignAndNotify(changedSession, value);
}

void SessionInfoNotifier::setIsBatchRecalling(bool value)
{
    assignAndNotify(isBatchRecalling, value);
}

void SessionInfoNotifier::setSessionBitDepth(int bits)
{
    // Stored as decimal text, for example 24 becomes "24", which getSessionBitDepth parses back.
    assignAndNotify(bitDepth, QString::number(bits));
}

void SessionInfoNotifier::setSessionSampleRate(int hertz)
{
    sampleRate = hertz;
    // Floating-point division, so 44100 gives 44.1 rather than 44.
    sampleRateKhz = hertz / 1000.0;
    // Notifies on every call, even when the rate is unchanged, because both fields are assigned
    // directly.
    notifyListeners();
}

int SessionInfoNotifier::getSessionBitDepth() const
{
    bool ok = false;
    // Empty text, as it is before the first setSessionBitDepth, fails to parse and leaves ok
    // false.
    const int bits = bitDepth.toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument("Invalid bit depth: \"" + bitDepth.toStdString() + "\"");
    return bits;
}

void SessionInfoNotifier::resetValues()
{
    // lastSessionPath, changedSession and isBatchRecalling are deliberately left as they are.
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
    // Either closed marker counts as no session, the same as an empty name.
    return !sessionName.isEmpty() && sessionName != QLatin1String(proToolsClosed)
           && sessionName != QLatin1String(logicClosed);
}

} // namespace cadro
