#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

class QAbstractButton;
class QDialog;
class QMenu;
class QWidget;

namespace cadro {
class AppContainer;
class RootScreen;
} // namespace cadro

namespace cadro::test {

/**
 * One run of the app for one screen of the census: a fresh container and a fresh root screen
 * in the census window, as the program builds them, with the screens a test pushes above it.
 * Whatever it opened is closed when it goes.
 */
class CensusWorld
{
public:
    CensusWorld(QWidget &window, AppContainer &container);
    ~CensusWorld();
    CensusWorld(const CensusWorld &) = delete;
    CensusWorld &operator=(const CensusWorld &) = delete;

    AppContainer &container;
    QWidget &window;

    /** Puts a screen on top, as the app's navigation does. */
    void push(QWidget *screen);
    /** Starts a task that shows something (a dialog, a page) without waiting for it. */
    void start(QCoro::Task<> task);

    /**
     * Waits for `condition`; when it does not come, the census is told that the screen did not
     * open as `what` says, and false is answered.
     */
    bool waitFor(const std::function<bool()> &condition, const QString &what);
    /** The dialog of that name once it is open; null (and a note) when it does not open. */
    QDialog *dialog(const QString &name);
    /** The first shown widget of that name under `in` (the window when null); null (and a note) when none shows. */
    QWidget *shown(const QString &name, QWidget *in = nullptr);
    /** Clicks the first shown button of that name under `in`; false (and a note) when none shows. */
    bool click(const QString &name, QWidget *in = nullptr);
    /** Clicks `button` and waits for the menu it opens; null (and a note) when none opens. */
    QMenu *menuOf(QAbstractButton *button);
    /** As menuOf(button), with the first shown button of that name under `in` (the window when null). */
    QMenu *menuOf(const QString &name, QWidget *in = nullptr);
    /** Opens the submenu of `menu` titled `title`, as pointing at its entry does; null (and a note) when none opens. */
    QMenu *submenu(QMenu *menu, const QString &title);

    /** What did not open as it should, one line each. */
    QStringList notes;
    /** The menus opened, which must still be open when the census reads the screen. */
    QList<QPointer<QMenu>> menus;

private:
    QPointer<RootScreen> _root;
};

/** A screen of the census: its name (also its pictures' name) and what opens it. */
struct CensusScreen
{
    QString name;
    std::function<void(CensusWorld &)> open;
};

std::vector<CensusScreen> accountScreens();
std::vector<CensusScreen> importScreens();
std::vector<CensusScreen> settingsScreens();
std::vector<CensusScreen> exportScreens();

} // namespace cadro::test
