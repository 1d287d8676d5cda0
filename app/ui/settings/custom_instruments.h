#pragma once

#include "flows/settings/custom_instruments_state.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <map>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace cadro {

class HandleDrag;

class AppContainer;
class CustomInstrumentRow;

/** The rows of one tab, reordered by dragging a selected row's handle: a drop emits `reordered`, also in place. */
class InstrumentRowsArea : public QWidget
{
    Q_OBJECT
public:
    explicit InstrumentRowsArea(QWidget *parent = nullptr);

    /** Shows these rows in this order; rows left out go. */
    void setRows(std::vector<CustomInstrumentRow *> rows);
    const std::vector<CustomInstrumentRow *> &rows() const { return _rows; }
    /** The position before which a row dropped at `y` lands; the row count below the last one. */
    int dropIndexAt(int y) const;

signals:
    void reordered(int from, int to);

private:
    QVBoxLayout *_layout;
    std::vector<CustomInstrumentRow *> _rows;
    HandleDrag *_drag;
};

/** The custom instruments editor of one category. */
class CustomInstruments : public OverlayDialog
{
    Q_OBJECT
public:
    CustomInstruments(AppContainer &ref, int classIndex);

    CustomInstrumentsState &state() { return _state; }
    QTabWidget *tabs() const { return _tabs; }
    InstrumentRowsArea *rowsArea(InstrumentsTab tab) const;

    void done(int result) override;

private:
    struct TabView
    {
        InstrumentRowsArea *area = nullptr;
        QLineEdit *search = nullptr;
        std::map<QString, CustomInstrumentRow *> byKey;
    };

    QWidget *buildTab(InstrumentsTab tab);
    void rebuild();
    void syncTab(InstrumentsTab tab);
    TabView &view(InstrumentsTab tab) { return tab == InstrumentsTab::custom ? _custom : _default; }
    /** Save pressed: the state submits the name being edited, then saves; the editor closes once saved. */
    void save();
    void cancel();

    CustomInstrumentsState _state;
    QLabel *_title = nullptr;
    QTabWidget *_tabs = nullptr;
    TabView _default;
    TabView _custom;
    /** Set while a closing or Save takes the focus from a name field, so that it submits nothing by itself. */
    bool _dropEdits = false;
};

/** An alert of the settings dialogs: title, text and buttons (label, primary); gives the index pressed, -1 when dismissed. */
QCoro::Task<int> settingsAlert(QString objectName, QString title, QString text, std::vector<std::pair<QString, bool>> buttons);

/** Opens the editor of the class at `index`; completes once it is closed, whichever way. */
QCoro::Task<> showCustomInstrumentsDialog(QWidget *context, AppContainer &container, int index);

} // namespace cadro
