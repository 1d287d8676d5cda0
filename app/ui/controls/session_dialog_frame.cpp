/*
 * Builds a frameless, rounded dialog with a title row and close button, a 400-point column for
 * tiles, and a hidden red failure line. The dialog is created without a parent, so it is not a
 * child of this object, and the code reaches it through _dialog, checking for null first. The
 * dialog's finished signal sets _ended and emits closed. finish accepts the dialog once, and the
 * destructor queues a reject for a dialog still present. Escape presses on the dialog are
 * swallowed.
 */
#include "ui/controls/session_dialog_frame.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/text_label.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

constexpr int tileColumnWidth = 400;

} // namespace

QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback, const QWidget *widget)
{
    // Takes the theme's icon of that name, or the widget style's standard pixmap when the theme
    // has none.
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

SessionDialogFrame::SessionDialogFrame(const QString &objectName, QObject *parent)
    : QObject(parent)
{
    auto *dialog = new QDialog;
    dialog->setObjectName(objectName);
    dialog->setWindowFlag(Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background, border and rounding to the dialog itself, so its
    // child widgets do not inherit them.
    dialog->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                              .arg(objectName, appColor.name(), whiteAt(0.12).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    _title = plainLabel({}, dialog);
    _title->setObjectName(QStringLiteral("title"));
    _title->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
    titleRow->addWidget(_title, 1);
    _close = new QToolButton(dialog);
    _close->setObjectName(QStringLiteral("closeIcon"));
    _close->setIcon(themedIcon("window-close", QStyle::SP_TitleBarCloseButton, dialog));
    _close->setAutoRaise(true);
    _close->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(_close);
    column->addLayout(titleRow);

    _tiles = new QWidget(dialog);
    // The fixed width sets the width of the dialog's content below the title.
    _tiles->setFixedWidth(tileColumnWidth);
    _tileColumn = new QVBoxLayout(_tiles);
    _tileColumn->setContentsMargins(0, 0, 0, 0);
    _tileColumn->setSpacing(0);
    column->addWidget(_tiles);

    _failure = plainLabel({}, dialog);
    _failure->setObjectName(QStringLiteral("flowFailure"));
    _failure->setWordWrap(true);
    // The failure text wraps inside the tile column's width instead of widening the dialog.
    _failure->setMaximumWidth(tileColumnWidth);
    _failure->setStyleSheet(QStringLiteral("color: #FF6B6B; font-size: 12px;"));
    _failure->hide();
    column->addWidget(_failure);

    dialog->installEventFilter(this);
    // finished comes on accept, reject or done, so closed is emitted however the dialog ends,
    // including after finish.
    connect(dialog, &QDialog::finished, this, [this] {
        _ended = true;
        emit closed();
    });
    _dialog = dialog;
}

void SessionDialogFrame::showFailure(const QString &text)
{
    // The dialog may be gone while an option still runs (bringing Cadro to the front).
    if (!_dialog)
        return;
    _failure->setText(text);
    // An empty text hides the line again.
    _failure->setVisible(!text.isEmpty());
}

SessionDialogFrame::~SessionDialogFrame()
{
    if (_dialog)
        QMetaObject::invokeMethod(_dialog, &QDialog::reject, Qt::QueuedConnection);
}

void SessionDialogFrame::finish()
{
    // Keeps a second call, or a call after the dialog ended by itself, from accepting again.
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
