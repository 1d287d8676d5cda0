#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace cadro {

class AppContainer;
class CheckRow;
class ChoiceRow;
class ConditionalRow;
class PrintSettingsFlow;

/** The numbered tabs of the option sets, with the add button while there are fewer than six. */
class AudioFormatTabs : public QWidget
{
    Q_OBJECT
public:
    explicit AudioFormatTabs(PrintSettingsFlow &flow, QWidget *parent = nullptr);

    /** Builds the tabs again only when their number or the selected one changed. */
    void sync(int count, int selected);

private:
    PrintSettingsFlow &_flow;
    QHBoxLayout *_layout;
    int _count = -1;
    int _selected = -1;
    std::vector<QWidget *> _tabs;
};

/** "Audio format": the tabs and the selected option set's values. */
class PrintAudioFormatSection : public QWidget
{
    Q_OBJECT
public:
    PrintAudioFormatSection(PrintSettingsFlow &flow, AppContainer &container, bool proTools, QWidget *parent = nullptr);

    /** Shows the selected set and the export model's values. */
    void sync();

private:
    void buildLogicSwitches(QVBoxLayout *right);

    PrintSettingsFlow &_flow;
    AppContainer &_ref;
    bool _proTools;
    AudioFormatTabs *_tabs;
    ChoiceRow *_type = nullptr;
    ChoiceRow *_bitDepth = nullptr;
    ChoiceRow *_normalize = nullptr;
    ConditionalRow *_sampleRate = nullptr;
    ConditionalRow *_suffix = nullptr;
    CheckRow *_tail = nullptr;
    ConditionalRow *_automations = nullptr;
    CheckRow *_addToProject = nullptr;
    ConditionalRow *_bypass = nullptr;
    ConditionalRow *_secondPass = nullptr;
};

/** "Do you want to delete this audio format?"; `onConfirm` runs on "Delete". */
QCoro::Task<> showDeleteConfirmationDialog(QWidget *context, std::function<void()> onConfirm);

} // namespace cadro
