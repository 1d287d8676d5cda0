#pragma once

#include "flows/shell/side_bar_flow.h"

#include <QWidget>

class QPushButton;

namespace cadro {

class AppContainer;

/** The narrow rail on the left of every workspace: Import, Export and the account menu. */
class SideBar : public QWidget
{
    Q_OBJECT
public:
    explicit SideBar(AppContainer &container, QWidget *parent = nullptr);

private:
    void rebuild();
    void showAccountMenu();
    /** Where a menu of size `menu` opens: beside the rail at the menu button, inside the window. */
    QPoint accountMenuPlace(QSize menu) const;
    void openImport();
    void openExport();

    AppContainer &_ref;
    SideBarFlow _flow;
    QPushButton *_import = nullptr;
    QPushButton *_export = nullptr;
    QPushButton *_menu = nullptr;
};

/** The left rail, watching the module flag of `ref`. */
QWidget *builSidebar(AppContainer &ref);

} // namespace cadro
