#pragma once

#include "core/change_notifier.h"

#include <QString>

namespace cadro {

/** The DAW session or project that is open. */
class SessionInfoNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Session names that stand for "no session open". */
    static constexpr auto proToolsClosed = "@@@PROTOOLSCLOSED@@@";
    static constexpr auto logicClosed = "@@@LOGICCLOSED@@@";

    void setLoading(bool value);
    void setSessionName(QString value);
    void setSessionPath(QString value);
    /** The path the presence monitor saw at its last check. */
    void setSessionPathForCheck(QString value);
    void setChangedSession(bool value);
    void setIsBatchRecalling(bool value);
    void setSessionBitDepth(int bits);
    void setSessionSampleRate(int hertz);
    /** `bitDepth` as a number; throws std::invalid_argument while it is not one (before the first read). */
    int getSessionBitDepth() const;
    /** Forgets the session but keeps what the presence monitor tracks across sessions. */
    void resetValues();

    /** True when `sessionName` names an open session. */
    bool hasOpenSession() const;

    bool isLoading = false;
    QString sessionName;
    QString sessionPath;
    QString lastSessionPath;
    QString bitDepth;
    double sampleRateKhz = 0.0;
    int sampleRate = 0;
    bool changedSession = false;
    bool isBatchRecalling = false;
};

} // namespace cadro
