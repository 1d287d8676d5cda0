#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace cadro {

class AppContainer;

/** The left rail's actions: the module switches and the account menu. */
class SideBarActions
{
public:
    explicit SideBarActions(AppContainer &container);

    /** Marks the module and shows a fresh workspace of it above the current screens. */
    void openImport();
    void openExport();
    QCoro::Task<> openAccount();
    QCoro::Task<> openManual();
    QCoro::Task<> openFeatureRequest();
    QCoro::Task<> openReportIssue();
    void openOnboarding();
    /**
     * Signs out of the back-end, drops the track list, its history and the files, marks Import,
     * tells the companion manager (a failure is only logged) and shows a fresh sign-in screen
     * above the current ones. A failed back-end sign-out stops it before anything changes.
     * It outlives the rail, whose screen may go meanwhile.
     */
    static QCoro::Task<> signOut(AppContainer &container);

private:
    AppContainer &_ref;
};

/** The narrow rail on the left of every workspace: Import, Export and the account menu. */
class SideBar : public QWidget
{
    Q_OBJECT
public:
    explicit SideBar(AppContainer &container, QWidget *parent = nullptr);

private:
    void rebuild();
    void showAccountMenu();

    AppContainer &_ref;
    SideBarActions _actions;
    QPushButton *_import = nullptr;
    QPushButton *_export = nullptr;
    QPushButton *_menu = nullptr;
};

/** The left rail, watching the module flag of `ref`. */
QWidget *builSidebar(AppContainer &ref);

} // namespace cadro
