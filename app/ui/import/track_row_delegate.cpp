// The track list's delegate: it paints each row from its track and opens the name field
// as the row's editor while the track is in rename mode.

#include "ui/import/track_row_delegate.h"

#include "core/async.h"
#include "core/string_functions.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/text_label.h"
#include "ui/import/track_row_layout.h"
#include "ui/import/track_row_painter.h"
#include "ui/import/wave_forms.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace cadro {

// The list is the delegate's Qt parent and owns it.
TrackRowDelegate::TrackRowDelegate(WaveForms &list)
    : QStyledItemDelegate(&list)
    , _list(list)
{
}

QSize TrackRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    // Heights vary from row to row: a track's row grows while it is open, as `trackRowHeight`
    // decides, and the footer row (no track) takes `trackFooterHeight`. The width follows the
    // view.
    return QSize(option.rect.width(), track ? trackRowHeight(*track) : trackFooterHeight);
}

void TrackRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    // Nothing is painted for the footer row.
    if (!track)
        return;
    TrackRowPaintContext context;
    context.windowWidth = _list.window()->width();
    // The play position comes from the preview when a state is present and is 0 otherwise. `info`
    // points into the list, so the list must outlive the paint call.
    context.playPosition = _list.state() ? _list.state()->preview().position() : 0;
    context.info = &_list.infoContext();
    paintTrackRow(*painter, option.rect, *track, context);
}

QWidget *TrackRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    if (!track)
        return nullptr;
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("trackNameField"));
    // The field starts from the controller's text, not from the name. The name shows as the
    // placeholder when that text is empty.
    field->setPlaceholderText(track->name);
    field->setText(track->nameController->text);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black; border: none; border-radius: 4px;"
                                        " padding: 0 6px; font-size: 12pt; }")
                             .arg(whiteAt(0.7).name(QColor::HexArgb)));
    // The connections hold a weak track pointer and a `QPointer` to the state, so an edit that
    // arrives after either is gone does nothing. Each connection uses the field as its context and
    // ends with it.
    std::weak_ptr<Instrument> weak = track;
    QPointer<WaveFormsState> state = _list.state();
    connect(field, &QLineEdit::textEdited, field, [weak, state](const QString &text) {
        if (const auto t = weak.lock(); t && state)
            state->rename().edit(t, text);
    });
    connect(field, &QLineEdit::returnPressed, field, [weak, state, field] {
        // The submit task is detached; the field does not wait for its result.
        if (const auto t = weak.lock(); t && state)
            detach(state->rename().submit(t, field->text()));
    });
    // The field follows its controller (undo, numbering) and takes the focus when asked.
    connect(track->nameController.get(), &ChangeNotifier::changed, field, [weak, field] {
        // The text is replaced only when it differs, so an edit typed here and echoed back by the
        // controller leaves the field's own text and cursor alone.
        if (const auto t = weak.lock(); t && field->text() != t->nameController->text)
            field->setText(t->nameController->text);
    });
    auto takeFocus = [field] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        // Selects all at once and again 10 ms later.
        QTimer::singleShot(10, field, [field] { field->selectAll(); });
    };
    connect(track->focusNode.get(), &ChangeNotifier::changed, field, [weak, takeFocus] {
        if (const auto t = weak.lock(); t && t->focusNode->hasFocus)
            takeFocus();
    });
    // If the track already holds focus when the editor is made, focus is taken on the next pass of
    // the event loop.
    if (track->focusNode->hasFocus)
        QTimer::singleShot(0, field, takeFocus);
    return field;
}

void TrackRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    auto *field = qobject_cast<QLineEdit *>(editor);
    // Keeps the field in step when the view refreshes it. `setModelData` is empty, so edits never
    // pass through the model; they go to the rename flow.
    if (track && field && field->text() != track->nameController->text)
        field->setText(track->nameController->text);
}

void TrackRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InstrumentRef track = _list.model()->track(index.row());
    // The footer follows its row as the rows above it open, close and arrive.
    if (!track) {
        editor->setGeometry(option.rect);
        return;
    }
    // The field covers the row's name area, trimmed 2 px at the top and bottom.
    editor->setGeometry(layoutTrackRow(option.rect, *track).name.adjusted(0, 2, 0, -2));
}

bool TrackRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    const InstrumentRef track = _list.model()->track(index.row());
    // Events other than tool tips, and any event on the footer row, go to the base delegate.
    if (event->type() != QEvent::ToolTip || !track)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Silent tracks paint no warning triangle, so they get no warning tool tip either.
    if (isOthersTrack(*track) && !isSilentTrack(*track) && layoutTrackRow(option.rect, *track).warning.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Check audio file"), view);
        return true;
    }
    // A shortened name is shown whole over it.
    const TrackRowNames names = trackRowNames(option.rect, *track, view->viewport()->font(), _list.window()->width());
    // The names are compared in their cleaned form, as they are painted. A tool tip appears only
    // when the painted text was elided. The name is skipped while `selected` is set, the same flag
    // under which the painter leaves it out.
    const QString fileName = cleanTrackName(track->oldName);
    const QString name = cleanTrackName(track->name);
    QString whole;
    if (names.fileNameArea.contains(event->pos()) && names.fileName != fileName)
        whole = fileName;
    else if (!track->selected && names.nameArea.contains(event->pos()) && names.name != name)
        whole = name;
    if (whole.isEmpty()) {
        // Returning true after hiding keeps the base delegate from showing a tool tip of its own.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(whole), view);
    return true;
}

} // namespace cadro
