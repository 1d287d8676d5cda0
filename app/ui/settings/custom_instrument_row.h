#pragma once

#include "core/import/instrument_type.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QLabel;

namespace cadro {

class CadroCheckbox;

/** A type's name field: Return ends the editing, so every edit is submitted on losing the focus. */
class InstrumentNameField : public QLineEdit
{
    Q_OBJECT
public:
    explicit InstrumentNameField(QWidget *parent = nullptr);

signals:
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

/**
 * One row of either tab of the custom instruments editor: drag handle (or a gap), tick box,
 * the id on the Default tab, the name field and, on the Custom tab, the delete button.
 */
class CustomInstrumentReordableRow : public QWidget
{
    Q_OBJECT
public:
    /** The widest a Default row's name field grows, as it does in the editor. */
    static constexpr int nameFieldWidth = 120;

    CustomInstrumentReordableRow(int position, InstrumentTypeList shownInstruments, InstrumentTypeList selectedInstruments,
                                 std::function<void(InstrumentTypeRef, bool)> onToggle, bool isDraggable,
                                 std::function<void(InstrumentTypeRef)> onDelete, bool isCustomRow,
                                 std::function<void(InstrumentTypeRef, QString)> onNameChanged, bool focusOnShow,
                                 std::function<QString(const InstrumentType &)> shownName, QWidget *parent = nullptr);

    /** Drawn again with the same identity: takes the new lists and the shown name. */
    void update(InstrumentTypeList shownInstruments, InstrumentTypeList selectedInstruments, bool isDraggable);

    InstrumentTypeRef type() const { return _shownInstruments[size_t(_position)]; }
    bool selected() const;
    /** Null unless the row can be dragged. */
    QWidget *handle() const { return _handle; }
    InstrumentNameField *nameField() const { return _nameEditingController; }
    /** The name the field would submit now: trimmed, else the shown name (Custom) or the id (Default). */
    QString submission() const;

private:
    /** Submits the field's name, as losing the focus does. */
    void _submitChanges();
    void _handleFocusChange();
    void placeHandle(bool isDraggable);

    int _position;
    InstrumentTypeList _shownInstruments;
    InstrumentTypeList _selectedInstruments;
    std::function<void(InstrumentTypeRef, bool)> _onToggle;
    std::function<void(InstrumentTypeRef)> _onDelete;
    bool _isCustomRow;
    std::function<void(InstrumentTypeRef, QString)> _onNameChanged;
    std::function<QString(const InstrumentType &)> _shownName;
    QWidget *_handle = nullptr;
    QWidget *_gap = nullptr;
    CadroCheckbox *_tick = nullptr;
    InstrumentNameField *_nameEditingController = nullptr;
};

} // namespace cadro
