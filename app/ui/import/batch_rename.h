#pragma once

#include "flows/import/batch_rename_state.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>

class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace cadro {

class AppContainer;
class CadroPopupButton;

/** The "Batch rename" dialog over the marked tracks. */
class BatchRenameDialog : public OverlayDialog
{
    Q_OBJECT
public:
    explicit BatchRenameDialog(AppContainer &ref);

    BatchRenameState &state() { return _state; }

private:
    QLineEdit *field(const QString &objectName, QString *text, int mode);
    void rebuildPickers();
    void closeIf(bool closes);

    BatchRenameState _state;
    QHBoxLayout *_pickers = nullptr;
    QWidget *_replaceRow;
    QWidget *_addRow;
    QWidget *_formatRow;
    CadroPopupButton *_modePicker = nullptr;
    CadroPopupButton *_positionPicker = nullptr;
};

/** Opens the dialog over the list's screen; completes once it is closed, whichever way. */
QCoro::Task<> batchRename(QWidget *context, AppContainer &ref);

} // namespace cadro
