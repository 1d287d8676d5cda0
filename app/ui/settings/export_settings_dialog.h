#pragma once

#include "flows/settings/export_settings_flow.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <vector>

class QFrame;
class QVBoxLayout;

namespace cadro {

class HandleDrag;

class AppContainer;

/** Opens the export categories settings against the window's right edge; completes when they close. */
QCoro::Task<> showExportSettings(AppContainer &container);

/** Rows that move by their drag handle; a drop emits `reordered` with the old and the new position. */
class ReorderableRows : public QWidget
{
    Q_OBJECT
public:
    explicit ReorderableRows(QWidget *parent = nullptr);
    /** `handle` starts a drag of `row`. */
    void addRow(QWidget *row, QWidget *handle);
    /** The position a row dropped at `y` takes, counted before it is taken out. */
    int dropIndexAt(int y) const;
    int rowCount() const { return int(_rows.size()); }

signals:
    void reordered(int from, int to);

private:
    QVBoxLayout *_layout;
    std::vector<QWidget *> _rows;
    std::vector<QWidget *> _handles;
    HandleDrag *_drag;
};

/** The panel: the editing copy's rows, the preset controls and "Cancel" / "Confirm". */
class ExportSettingsDialog : public OverlayDialog
{
    Q_OBJECT
public:
    explicit ExportSettingsDialog(AppContainer &container);

    ExportSettingsFlow &flow() { return _flow; }
    void refresh();
    QWidget *content() const { return _content; }

private:
    QWidget *exportCategories();
    QWidget *exportCategoryRow(int index);
    QWidget *ExportSettingsCancelSave();

    AppContainer &_ref;
    ExportSettingsFlow _flow;
    QPointer<QWidget> _content;
};

} // namespace cadro
