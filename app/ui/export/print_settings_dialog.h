#pragma once

#include "flows/export/print_settings_flow.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

namespace cadro {

class AppContainer;
class PrintAudioFormatSection;
class PrintFileSection;
class PrintLocationSection;

/** The print settings over the live export model and option sets; completes when the dialog closes. */
QCoro::Task<> showPrintPreparationDialog(QWidget *context, AppContainer &container);

/**
 * The print settings: starts nothing itself but shows its flow's state and the shared models,
 * each part updating in place when they change.
 */
class PrintSettingsDialog : public OverlayDialog
{
    Q_OBJECT
public:
    /** Takes the flow, prepared. */
    PrintSettingsDialog(QWidget *context, AppContainer &container, std::unique_ptr<PrintSettingsFlow> flow);
    ~PrintSettingsDialog() override;

    /** Shows the shared state again; for a value changed without notification. */
    void refresh();
    QWidget *content() const { return _content; }
    PrintSettingsFlow &flow() const { return *_flow; }

private:
    void buildContent();
    QWidget *buttons();
    /** "Print" and "Add to queue" wait, saying why, while a queue action runs. */
    void syncQueueButtons();
    void watchSelectedSet();

    QPointer<QWidget> _context;
    AppContainer &_ref;
    std::unique_ptr<PrintSettingsFlow> _flow;
    bool _builtForProTools = false;
    QPointer<QWidget> _content;
    PrintFileSection *_file = nullptr;
    PrintAudioFormatSection *_audioFormat = nullptr;
    PrintLocationSection *_location = nullptr;
    std::vector<QPointer<QWidget>> _queueButtons;
    AudioFormatRef _watchedSet;
    QMetaObject::Connection _setConnection;
};

} // namespace cadro
