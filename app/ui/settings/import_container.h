#pragma once

#include "ui/settings/settings_widgets.h"

#include <QWidget>

#include <functional>

class QFrame;
class QScrollArea;
class QVBoxLayout;

namespace cadro {

class HandleDrag;

class AppContainer;
class CadroCheckbox;

/** The "Import track" page: preset bar, category table, options and footer. */
QWidget *importContainer(const SettingsActions &actions, QWidget *parent, AppContainer &container);

/** One option line: a check box, its label and a gear that opens the option's own dialog. */
class SettingsCheckbox : public QWidget
{
    Q_OBJECT
public:
    SettingsCheckbox(const QString &label, AppContainer &container, bool value, std::function<void(bool)> onChanged,
                     std::function<void()> onSettings, QWidget *parent = nullptr);

    CadroCheckbox *checkbox() const { return _checkbox; }

private:
    CadroCheckbox *_checkbox;
};

/** The footer of the pages: "Cancel" and "Confirm". */
QWidget *CancelSave(const SettingsActions &actions, QWidget *leading = nullptr);

/**
 * The categories, one row each, reordered by dragging a row's handle. `onReorder` gets the old
 * position and the new one counted with the dragged row still in place.
 */
class CategoryTable : public QWidget
{
    Q_OBJECT
public:
    CategoryTable(AppContainer &container, std::function<void(int, int)> onReorder, std::function<void()> refresh,
                  QWidget *parent = nullptr);

    int rowCount() const;
    /** The position a row dropped at `y` (in the table) takes. */
    int dropIndexAt(int y) const;

private:
    AppContainer &_ref;
    std::function<void()> _refresh;
    QVBoxLayout *_layout;
    HandleDrag *_drag;
};

} // namespace cadro
