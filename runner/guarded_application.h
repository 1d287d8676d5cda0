#pragma once

#include <QApplication>

namespace cadro {

/** The application object; an exception escaping an event handler is an uncaught error, not a crash. */
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace cadro
