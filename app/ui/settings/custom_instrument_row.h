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
 * the id on the Default tab, the name field and, on the Custom tab, the delete button. It shows
 * the type at `position` of the shown list and says what the user asks of it by its signals.
 */
class CustomInstrumentRow : public QWidget
{
    Q_OBJECT
public:
    /** The widest a Default row's name field grows, as it does in the editor. */
    static constexpr int nameFieldWidth = 120;

    /** `shownName` gives the name a type shows (a name being changed shows as typed). */
    CustomInstrumentRow(int position, InstrumentTypeList shownInstruments, InstrumentTypeList selectedInstruments,
                        bool isDraggable, bool isCustomRow, bool focusOnShow,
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

signals:
    /** The tick box was ticked (true) or cleared. */
    void selectionRequested(InstrumentTypeRef type, bool selected);
    /** The delete button of a Custom row was pressed. */
    void deleteRequested(InstrumentTypeRef type);
    /** The name field's editing ended with `name`. */
    void nameSubmitted(InstrumentTypeRef type, QString name);

private:
    /** Submits the field's name, as losing the focus does. */
    void _submitChanges();
    void _handleFocusChange();
    void placeHandle(bool isDraggable);

    int _position;
    InstrumentTypeList _shownInstruments;
    InstrumentTypeList _selectedInstruments;
    bool _isCustomRow;
    std::function<QString(const InstrumentType &)> _shownName;
    QWidget *_handle = nullptr;
    QWidget *_gap = nullptr;
    CadroCheckbox *_tick = nullptr;
    InstrumentNameField *_nameEditingController = nullptr;
};

} // namespace cadro
