#include "ui/shell/overlay_dialog.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_style.h"
#include "ui/shell/navigator.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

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
    styleDialogPanel(_panel);
    _panel->installEventFilter(this);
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
        // Just right of the rail where there is one, so no sliver of the screen's text peeks
        // out between the two.
        const int rail = railEdge();
        _panel->setGeometry(rect().adjusted(rail > 0 ? rail + 8 : 90, rightEdgeTop, -10, -10));
        return;
    }
    const int rail = railEdge();
    const QRect room = rect().adjusted(minimumMargin + rail, minimumMargin, -minimumMargin, -minimumMargin);
    QSize wanted = _panelSize;
    if (wanted.width() <= 0)
        wanted.setWidth(_panel->sizeHint().width());
    if (wanted.height() <= 0) {
        const int width = std::min(wanted.width(), room.width());
        wanted.setHeight(_panel->hasHeightForWidth() ? _panel->heightForWidth(width) : _panel->sizeHint().height());
    }
    QRect area(QPoint(), wanted);
    area.moveCenter(rect().center());
    if (!room.contains(area)) {
        // Too large to stand centred: as large as the room beside the rail allows, centred in it,
        // so that the rail's items and a margin of the dimmed screen stay in sight around it.
        area.setSize(wanted.boundedTo(room.size()));
        area.moveCenter(room.center());
    }
    if (_panel->geometry() != area)
        _panel->setGeometry(area);
}

int OverlayDialog::railEdge() const
{
    if (!_host)
        return 0;
    int edge = 0;
    for (const QWidget *rail : _host->findChildren<QWidget *>(QStringLiteral("builSidebar"))) {
        if (!rail->isVisible())
            continue;
        const QRect shown(rail->mapTo(_host, QPoint()), rail->size());
        if (shown.left() <= 0 && shown.intersects(_host->rect()))
            edge = std::max(edge, shown.right() + 1);
    }
    return edge;
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Resize)
        cover();
    // A panel sized by its content is measured again when it comes into view.
    if (watched == _panel && event->type() == QEvent::Show && sizedByContent())
        placePanel();
    return QDialog::eventFilter(watched, event);
}

bool OverlayDialog::event(QEvent *event)
{
    // The panel's layout asks this dialog (which has none) to lay it out whenever its content
    // changed: a panel sized by its content follows it.
    if (event->type() == QEvent::LayoutRequest && sizedByContent())
        placePanel();
    return QDialog::event(event);
}

bool OverlayDialog::sizedByContent() const
{
    return _placement == Placement::centred && (_panelSize.width() <= 0 || _panelSize.height() <= 0);
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    if (!_panel->geometry().contains(event->position().toPoint())) {
        if (_closesOnBarrier)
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
