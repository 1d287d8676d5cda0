#pragma once

#include <QObject>

class QSocketNotifier;

namespace cadro {

/**
 * Turns the signals that end a program from outside (SIGTERM, and SIGHUP and SIGINT of a
 * terminal) into `quitRequested` from the event loop, instead of the end on the spot: the app
 * still puts back what it must. A second signal while the first is handled ends the program at
 * once. One per process.
 */
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    QuitSignals();
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    static void handle(int signal);
    QSocketNotifier *_notifier = nullptr;
};

} // namespace cadro
