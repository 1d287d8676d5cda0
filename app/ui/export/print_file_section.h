#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace cadro {

class AppContainer;
class CheckRow;
class ChoiceRow;
class ConditionalRow;
class PrintSettingsFlow;

/** "File": the base name, the mix source (Pro Tools), the method, the timeline recall and the master. */
class PrintFileSection : public QWidget
{
    Q_OBJECT
public:
    PrintFileSection(PrintSettingsFlow &flow, AppContainer &container, bool proTools, QWidget *parent = nullptr);

    /** Shows the export model's values. */
    void sync();

private:
    QWidget *proToolsRows(QWidget *parent);
    QWidget *logicMasterRow(QWidget *parent);

    PrintSettingsFlow &_flow;
    AppContainer &_ref;
    bool _proTools;
    QLineEdit *_name = nullptr;
    ChoiceRow *_method = nullptr;
    ChoiceRow *_recall = nullptr;
    ConditionalRow *_logicMethod = nullptr;
    CheckRow *_master = nullptr;
};

} // namespace cadro
