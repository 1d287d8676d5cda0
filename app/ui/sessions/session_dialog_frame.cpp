/*
 * Builds the frame every session dialog uses and watches how it closes. The constructor lays out a
 * centred overlay dialog over a dimmed backdrop: a title row with the close icon, a fixed-width
 * column for tiles, and a hidden failure line. An event filter on the dialog swallows Escape, and
 * the dialog's finished signal marks the frame ended and emits closed. show awaits the dialog's
 * result, finish accepts it at most once, and the destructor queues a reject for a dialog that
 * still exists.
 */
#include "ui/sessions/session_dialog_frame.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/text_label.h"
#include "ui/shell/overlay_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// Shared by the tile column and the failure line's maximum width, so a long failure text wraps
// within the tiles' width rather than widening the dialog.
constexpr int tileColumnWidth = 400;

} // namespace

SessionDialogFrame::SessionDialogFrame(const QString &objectName, QObject *parent)
    : QObject(parent)
{
    // Over the dimmed window, like every dialog; only its close icon closes it.
    auto *dialog = new OverlayDialog(OverlayDialog::Placement::centred, {}, blackAt(0.45));
    dialog->setObjectName(objectName);
    // Clicks on the dimmed backdrop leave the dialog open.
    dialog->setClosesOnBarrier(false);
    auto *column = new QVBoxLayout(dialog->panel());
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    _title = plainLabel({}, dialog->panel());
    _title->setObjectName(QStringLiteral("title"));
    _title->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
    titleRow->addWidget(_title, 1);
    _close = new QToolButton(dialog->panel());
    _close->setObjectName(QStringLiteral("closeIcon"));
    _close->setIcon(appIcon(AppIcon::close));
    _close->setIconSize(QSize(16, 16));
    _close->setAutoRaise(true);
    _close->setCursor(Qt::PointingHandCursor);
    _close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"
                                         "QToolButton:hover { background: %1; border-radius: 12px; }")
                              .arg(whiteAt(0.1).name(QColor::HexArgb)));
    titleRow->addWidget(_close);
    column->addLayout(titleRow);

    _tiles = new QWidget(dialog->panel());
    // A fixed width keeps the dialog the same size whatever the tile texts are.
    _tiles->setFixedWidth(tileColumnWidth);
    _tileColumn = new QVBoxLayout(_tiles);
    _tileColumn->setContentsMargins(0, 0, 0, 0);
    _tileColumn->setSpacing(0);
    column->addWidget(_tiles);

    _failure = plainLabel({}, dialog->panel());
    _failure->setObjectName(QStringLiteral("flowFailure"));
    _failure->setWordWrap(true);
    _failure->setMaximumWidth(tileColumnWidth);
    _failure->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(failureTextColor.name()));
    // Stays hidden until showFailure gets non-empty text.
    _failure->hide();
    column->addWidget(_failure);

    // The filter is installed on the dialog itself, so its key presses reach eventFilter before
    // QDialog handles them.
    dialog->installEventFilter(this);
    // finished fires for accept and reject alike, so _ended is set and closed is emitted whichever
    // way the dialog closed; with this frame as context, the slot no longer runs once the frame is
    // destroyed.
    connect(dialog, &QDialog::finished, this, [this] {
        _ended = true;
        emit closed();
    });
    _dialog = dialog;
}

QCoro::Task<int> SessionDialogFrame::show()
{
    // The guard is checked before the await, and a missing dialog answers Rejected without showing
    // anything.
    QPointer<OverlayDialog> dialog = static_cast<OverlayDialog *>(_dialog.data());
    if (!dialog)
        co_return QDialog::Rejected;
    co_return co_await dialog->showAndWait();
}

void SessionDialogFrame::showFailure(const QString &text)
{
    // The dialog may be gone while an option still runs (bringing Cadro to the front).
    if (!_dialog)
        return;
    _failure->setText(text);
    // An empty text hides the line, so showFailure with an empty string clears an earlier failure.
    _failure->setVisible(!text.isEmpty());
}

SessionDialogFrame::~SessionDialogFrame()
{
    // Queued, so the reject happens on a later event-loop turn, after this frame is gone; its
    // finished slot is then already disconnected.
    if (_dialog)
        QMetaObject::invokeMethod(_dialog, &QDialog::reject, Qt::QueuedConnection);
}

void SessionDialogFrame::finish()
{
    // Also true once finished has fired, so finish after any close does nothing.
    if (_ended)
        return;
    _ended = true;
    if (_dialog)
        _dialog->accept();
}

bool SessionDialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the dialog's own destruction sends events too, and comparing through the
    // guard casts the half-destroyed object back to a QDialog.
    if (event->type() == QEvent::KeyPress && watched == _dialog && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace cadro
