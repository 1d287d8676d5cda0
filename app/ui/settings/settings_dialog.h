#pragma once

#include "flows/settings/import_settings_flow.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QTabWidget;

namespace cadro {

class AppContainer;

/**
 * Opens the import settings dialog against the window's right edge and completes when it
 * closes (Cancel, Confirm or a click beside it).
 */
QCoro::Task<> showSettings(AppContainer &container);

/**
 * Builds the settings window's content once, unseen, draws it into an image and drops it: the
 * first opening then finds the fonts loaded, the styles set up and the glyphs cached. Nothing
 * of the state is read beyond what the window shows, and nothing is written.
 */
void warmSettingsWindow(AppContainer &container);

/** The two-tab body: "Import track" over importContainer, "Module" over globalsContainer. */
class SettingsTab : public QWidget
{
    Q_OBJECT
public:
    SettingsTab(AppContainer &container, const SettingsActions &actions, int currentTab, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return _tabs; }

private:
    static QString _createTab(const QString &text) { return text; }

    QTabWidget *_tabs;
};

/** The settings dialog: its content is rebuilt from the shared state at every refresh. */
class SettingsDialog : public OverlayDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(AppContainer &container);

    void refresh();
    SettingsTab *content() const { return _content; }
    ImportSettingsFlow &flow() { return _flow; }

    /** Stores, recolours and re-sorts, then closes. */
    void confirm();
    /** The "Restore Settings" alert; resolves once it is closed. */
    QCoro::Task<> showRestoreAlert();

private:
    /** The custom instruments' store failed; said once for the saves of one editor's Save. */
    void showCustomInstrumentsNotSaved(const QString &text);

    AppContainer &_ref;
    ImportSettingsFlow _flow;
    QPointer<SettingsTab> _content;
    bool _customInstrumentsFailurePending = false;
};

} // namespace cadro
