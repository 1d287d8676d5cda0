/*
 * A row widget for one instrument type, taken by position from a shown list, with a tick box that
 * follows a separate selected list, a name field, and either the id label (Default) or a delete
 * button (Custom). The row changes no list itself: ticking, deleting and ending a name edit are
 * only reported through its signals. The owner passes fresh lists to `update`, which redraws the
 * tick, the handle and the name in place. The row reads its type as
 * `_shownInstruments[_position]`, so every list it is given must hold more than `_position`
 * entries.
 */
#include "ui/settings/custom_instrument_row.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/text_label.h"
#include "ui/controls/ui_resources.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace cadro {

InstrumentNameField::InstrumentNameField(QWidget *parent)
    : QLineEdit(parent)
{
    // Return only drops the focus. The submission itself comes from `focusOutEvent`, so pressing
    // Return and clicking away both go through the same path.
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
}

void InstrumentNameField::focusOutEvent(QFocusEvent *event)
{
    // The base class handling runs first, so QLineEdit's own focus-out behaviour is kept before
    // `focusLost` reaches any listener.
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the keyboard for a moment ends no editing.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit focusLost();
}

CustomInstrumentRow::CustomInstrumentRow(int position, InstrumentTypeList shownInstruments, InstrumentTypeList selectedInstruments,
                                         bool isDraggable, bool isCustomRow, bool focusOnShow,
                                         std::function<QString(const InstrumentType &)> shownName, QWidget *parent)
    : QWidget(parent)
    , _position(position)
    , _shownInstruments(std::move(shownInstruments))
    , _selectedInstruments(std::move(selectedInstruments))
    , _isCustomRow(isCustomRow)
    , _shownName(std::move(shownName))
{
    ensureUiResources();
    setObjectName(QStringLiteral("instrumentRow"));
    setFixedHeight(36);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 8, 2);
    layout->setSpacing(6);

    auto *handle = new QLabel;
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setPixmap(QIcon(QStringLiteral(":/cadro/icons/drag-indicator.svg")).pixmap(20, 20));
    handle->setFixedWidth(20);
    handle->setCursor(Qt::OpenHandCursor);
    _handle = handle;
    // The gap takes the handle's 20 px whenever the handle is hidden, so tick boxes stay lined up
    // across draggable and fixed rows.
    _gap = new QWidget;
    _gap->setFixedWidth(20);
    layout->addWidget(_handle);
    layout->addWidget(_gap);

    // The row never sets the tick itself. It only emits `selectionRequested`, and the tick's value
    // follows `selected()` on the next `update`.
    _tick = new CadroCheckbox(selected());
    connect(_tick, &CadroCheckbox::changeRequested, this, [this](bool value) { emit selectionRequested(type(), value); });
    _tick->setObjectName(QStringLiteral("tick"));
    layout->addWidget(_tick);

    const InstrumentTypeRef shown = type();
    // `_shownName` may give a name still being changed rather than the stored one, so the field
    // opens with what the owner currently shows.
    const QString name = _shownName(*shown);
    _nameEditingController = new InstrumentNameField;
    _nameEditingController->setObjectName(QStringLiteral("nameField"));
    _nameEditingController->setText(name);
    _nameEditingController->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: none; border-radius: 6px; padding: 3px 6px; }")
                                              .arg(whiteAt(0.06).name(QColor::HexArgb)));
    connect(_nameEditingController, &InstrumentNameField::focusLost, this, [this] { _handleFocusChange(); });
    // Custom rows give the spare width to the name field. Default rows give it to the id label and
    // cap the field at `nameFieldWidth`. Each placeholder matches the fallback that `submission`
    // uses when the field is left empty.
    if (isCustomRow) {
        _nameEditingController->setPlaceholderText(name);
        layout->addWidget(_nameEditingController, 1);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("deleteInstrument"));
        remove->setIcon(QIcon(QStringLiteral(":/cadro/icons/trash.svg")));
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setAutoRaise(true);
        remove->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
        connect(remove, &QToolButton::clicked, this, [this] { emit deleteRequested(type()); });
        layout->addWidget(remove);
    } else {
        auto *id = plainLabel(shown->id);
        id->setObjectName(QStringLiteral("instrumentId"));
        id->setStyleSheet(QStringLiteral("color: %1;").arg(whiteAt(0.85).name(QColor::HexArgb)));
        layout->addWidget(id, 1);
        _nameEditingController->setPlaceholderText(shown->id);
        _nameEditingController->setMinimumWidth(60);
        _nameEditingController->setMaximumWidth(nameFieldWidth);
        layout->addWidget(_nameEditingController);
    }
    // Called only after both the handle and the gap are in the layout, since it shows one and
    // hides the other.
    placeHandle(isDraggable);

    // The focus is set on the next event-loop turn, once the row is laid out and shown. Selecting
    // all lets typing replace the name at once.
    if (focusOnShow) {
        QTimer::singleShot(0, _nameEditingController, [field = _nameEditingController] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        });
    }
}

bool CustomInstrumentRow::selected() const
{
    // Matching is by id, not by reference, so a type counts as selected whenever any entry in the
    // selected list has the same id.
    const QString id = type()->id;
    return std::any_of(_selectedInstruments.begin(), _selectedInstruments.end(),
                       [&](const InstrumentTypeRef &t) { return t->id == id; });
}

void CustomInstrumentRow::placeHandle(bool isDraggable)
{
    // An unselected row shows the gap even when the caller allows dragging.
    const bool draggable = isDraggable && selected();
    _handle->setVisible(draggable);
    _gap->setVisible(!draggable);
}

void CustomInstrumentRow::update(InstrumentTypeList shownInstruments, InstrumentTypeList selectedInstruments, bool isDraggable)
{
    _shownInstruments = std::move(shownInstruments);
    _selectedInstruments = std::move(selectedInstruments);
    _tick->setValue(selected());
    placeHandle(isDraggable);
    const QString name = _shownName(*type());
    // The text is replaced only when it differs, so a field being typed in is not reset to the
    // same text. Example: with "Guitar" selected from 2 to 6 and a new name "Gtr" (length 3),
    // start = 2 and end = 3, so "r" stays selected. With no selection and the caret at 5, a new
    // name "Bass" gives start = end = 4, which puts the caret at the end.
    if (_nameEditingController->text() != name) {
        // The previous selection, each end cut to the new length.
        const int start = std::min(_nameEditingController->selectionStart() < 0 ? _nameEditingController->cursorPosition()
                                                                                 : _nameEditingController->selectionStart(),
                                   int(name.size()));
        const int end = std::min(_nameEditingController->selectionStart() < 0
                                     ? _nameEditingController->cursorPosition()
                                     : _nameEditingController->selectionEnd(),
                                 int(name.size()));
        _nameEditingController->setText(name);
        _nameEditingController->setSelection(start, end - start);
    }
}

QString CustomInstrumentRow::submission() const
{
    // Text that is only spaces trims to empty and falls through to the fallback. A cleared Custom
    // field keeps its shown name; a cleared Default field submits the id.
    const QString text = _nameEditingController->text().trimmed();
    if (!text.isEmpty())
        return text;
    return _isCustomRow ? _shownName(*type()) : type()->id;
}

void CustomInstrumentRow::_handleFocusChange()
{
    _submitChanges();
}

void CustomInstrumentRow::_submitChanges()
{
    // The row emits on every focus loss, even when the text is unchanged. The receiver decides
    // whether the name actually changed.
    emit nameSubmitted(type(), submission());
}

} // namespace cadro
