#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace cadro {

class AppContainer;
class ConditionalRow;
class PrintSettingsFlow;

/** "Location": the output folder and, while Samply is on, the Samply project. */
class PrintLocationSection : public QWidget
{
    Q_OBJECT
public:
    PrintLocationSection(PrintSettingsFlow &flow, AppContainer &container, QWidget *parent = nullptr);

    /** Shows the export model's destination. */
    void sync();

private:
    QCoro::Task<> pickSamply();

    PrintSettingsFlow &_flow;
    AppContainer &_ref;
    QPushButton *_folder;
    ConditionalRow *_samply;
};

} // namespace cadro
