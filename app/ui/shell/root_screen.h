#pragma once

#include "ui/shell/start_up_steps.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QStackedWidget;

namespace cadro {

class AppContainer;
class BackendClient;
class Preferences;

/**
 * The root screen: hosts the navigator's screens, keeps the window alive when it is closed
 * (it only hides), owns the two application hot keys and starts the companion programs and
 * the deep-link subscription. It keeps the start-up steps for as long as it lives.
 */
class RootScreen : public QWidget
{
    Q_OBJECT
public:
    RootScreen(StartUpSteps steps, AppContainer &container, QWidget *parent = nullptr);
    ~RootScreen() override;

    QStackedWidget *screens() const { return _screens; }
    /** How often the root has been rebuilt; the window events and set-up steps rebuild it. */
    int rebuilds() const { return _rebuilds; }

private:
    void initState();
    // Key handlers take the root by value: the handler object may go while its task waits.
    static QCoro::Task<> _onQuitKey(QPointer<RootScreen> self);
    static QCoro::Task<> _onKillSwitchKey(QPointer<RootScreen> self);
    void onWindowClose();
    void onWindowFocus();
    void onWindowRestore();
    void rebuild();

    StartUpSteps _steps;
    AppContainer &_container;
    BackendClient &_client;
    Preferences *_preferences = nullptr;
    QStackedWidget *_screens;
    int _rebuilds = 0;
};

} // namespace cadro
