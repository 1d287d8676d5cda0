#include "ui/shell/overlay_dialog.h"

#include "ui/controls/app_colors.h"
#include "ui/shell/navigator.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

namespace cadro {

// The size of the app window, for a dialog shown without one.
static constexpr QSize windowSize{771, 823};

OverlayDialog::OverlayDialog(Placement placement, QSize panelSize, QColor barrier)
    : _placement(placement)
    , _panelSize(panelSize)
    , _barrier(barrier)
    , _panel(new QFrame(this))
    , _host(navigatorKey().host())
{
    _panel->setObjectName(QStringLiteral("overlayPanel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    _panel->setStyleSheet(QStringLiteral("#overlayPanel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(appColor.lighter(115).name(), whiteAt(0.12).name(QColor::HexArgb)));
    if (_host) {
        // A child of the window rather than a window of its own, so it is drawn (and grabbed)
        // with the window and the barrier really covers it.
        setParent(_host, Qt::Widget);
        _host->installEventFilter(this);
        cover();
    } else {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        resize(windowSize);
    }
}

QCoro::Task<int> OverlayDialog::showAndWait()
{
    if (_host)
        raise();
    co_return co_await navigatorKey().showDialog(this);
}

void OverlayDialog::setPanelSize(QSize size)
{
    _panelSize = size;
    placePanel();
}

void OverlayDialog::cover()
{
    if (_host)
        setGeometry(_host->rect());
}

void OverlayDialog::placePanel()
{
    if (_placement == Placement::rightEdge) {
        _panel->setGeometry(rect().adjusted(90, 20, -10, -10));
        return;
    }
    // A panel that leaves only a sliver of the window beside it takes the sliver too: a strip of
    // the screen below (a button's edge) would read as part of the dialog.
    QSize panel = _panelSize.boundedTo(size());
    if (width() - panel.width() < 2 * minimumMargin)
        panel.setWidth(width());
    if (height() - panel.height() < 2 * minimumMargin)
        panel.setHeight(height());
    QRect area(QPoint(), panel);
    area.moveCenter(rect().center());
    _panel->setGeometry(area);
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Resize)
        cover();
    return QDialog::eventFilter(watched, event);
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    if (!_panel->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _host ? _barrier : appColor);
}

void OverlayDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placePanel();
}

} // namespace cadro
