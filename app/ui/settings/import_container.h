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

/**
 * One option line: a check box, its label and a gear. A tick emits `changeRequested` with the
 * wished value; the gear emits `settingsRequested`, for the option's own dialog.
 */
class SettingsCheckbox : public QWidget
{
    Q_OBJECT
public:
    SettingsCheckbox(const QString &label, AppContainer &container, bool value, QWidget *parent = nullptr);

    CadroCheckbox *checkbox() const { return _checkbox; }

signals:
    void changeRequested(bool value);
    void settingsRequested();

private:
    CadroCheckbox *_checkbox;
};

/** The footer of the pages: "Cancel" and "Confirm". */
QWidget *CancelSave(const SettingsActions &actions, QWidget *leading = nullptr);

/**
 * The categories, one row each, reordered by dragging a row's handle. `reordered` gets the old
 * position and the new one counted with the dragged row still in place. The rows run `refresh`
 * after they changed a setting.
 */
class CategoryTable : public QWidget
{
    Q_OBJECT
public:
    CategoryTable(AppContainer &container, std::function<void()> refresh, QWidget *parent = nullptr);

    int rowCount() const;
    /** The position a row dropped at `y` (in the table) takes. */
    int dropIndexAt(int y) const;

signals:
    void reordered(int from, int to);

private:
    AppContainer &_ref;
    std::function<void()> _refresh;
    QVBoxLayout *_layout;
    HandleDrag *_drag;
};

} // namespace cadro
