/*
 * Shows the flow panels held by OverlayPanels as cards stacked at the host window's right edge.
 * PanelOverlay listens for the panels' changes and rebuilds. Panels already shown keep their
 * widgets by id, new ones are built by buildPanel and added to one vertical layout, and panels
 * that are gone are hidden and deleted later. After each rebuild, and whenever the host resizes or
 * gains a child, place() sizes the overlay to its layout and pins it right and vertically centred,
 * above its siblings. Error panels send their button presses back to OverlayPanels through a
 * guarded pointer, so a press after that object is gone does nothing.
 */
#include "ui/shell/panel_overlay.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/text_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace cadro {

namespace {

// Each tick turns the arc 30 degrees, so at 80 ms a tick a full turn takes twelve ticks, 960 ms.
constexpr int spinStep = 30;
constexpr int spinIntervalMs = 80;
constexpr int panelRadius = 12;
constexpr int errorIconPixels = 36;

// The panel's own surface: the app colour under the translucent panel fill, with a faint edge.
class PanelSurface : public QWidget
{
public:
    explicit PanelSurface(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // Every panel has the overlay's fixed width, so stacked panels line up and place() can
        // rely on that width.
        setFixedWidth(PanelOverlay::panelWidth);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so the 1-pixel edge drawn below falls on whole pixels inside the
        // widget instead of being clipped at its border.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelRadius, panelRadius);
        // The opaque, lighter app colour goes first so the translucent overlay colour on top does
        // not let the window behind the panel show through.
        painter.fillPath(path, appColor.lighter(115));
        painter.fillPath(path, overlayColor);
        painter.setPen(QPen(whiteAt(0.12), 1));
        painter.drawPath(path);
    }
};

// A red disc with an exclamation mark.
class ErrorIcon : public QWidget
{
public:
    explicit ErrorIcon(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(errorIconPixels, errorIconPixels);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(0xE5, 0x48, 0x4D));
        painter.drawEllipse(rect());
        painter.setBrush(Qt::white);
        // The mark is a 4-wide bar from 22% to 60% of the height and a dot at 74%, both on the
        // vertical centre line; at 36 pixels the bar runs from about 7.9 to 21.6.
        const qreal middle = width() / 2.0;
        painter.drawRoundedRect(QRectF(middle - 2, height() * 0.22, 4, height() * 0.38), 2, 2);
        painter.drawEllipse(QPointF(middle, height() * 0.74), 2.4, 2.4);
    }
};

// Gives a word-wrapped label in white at the given opacity, on a transparent background so the
// panel surface shows through; the colour goes in as #AARRGGBB so the opacity survives the style
// sheet.
QLabel *panelLabel(const QString &text, int pixelSize, double opacity, bool bold, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(whiteAt(opacity).name(QColor::HexArgb)));
    return label;
}

} // namespace

ScreenContext screenContext(QWidget *screen, AppContainer &container)
{
    // Pairs the screen with the app-wide overlay panels read from the container, so a flow's
    // panels go to the window's overlay.
    return ScreenContext(screen, container.read(overlayPanelsProvider));
}

SpinningIndicator::SpinningIndicator(QWidget *parent)
    : QWidget(parent)
    , _timer(new QTimer(this))
{
    // Fixed to its 28×28 size hint, so layouts never stretch the circle into an ellipse.
    setFixedSize(sizeHint());
    _timer->setInterval(spinIntervalMs);
    connect(_timer, &QTimer::timeout, this, [this] {
        // The angle wraps at 360, so after 12 ticks it is back at 0.
        _angle = (_angle + spinStep) % 360;
        update();
    });
}

void SpinningIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 3, the pen width, so the 3-pixel ring and arc stay inside the widget.
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.setPen(QPen(whiteAt(0.12), 3));
    painter.drawEllipse(box);
    QPen arc(accentColor, 3);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise in sixteenths of a degree.
    painter.drawArc(box, -_angle * 16, 100 * 16);
}

// The timer runs only while the indicator is shown, so a hidden one causes no repaints.
void SpinningIndicator::showEvent(QShowEvent *)
{
    _timer->start();
}

void SpinningIndicator::hideEvent(QHideEvent *)
{
    _timer->stop();
}

PanelOverlay::PanelOverlay(OverlayPanels &panels, QWidget *host)
    : QWidget(host)
    , _panels(&panels)
    , _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("panelOverlay"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(12);
    // Watching the host lets place() follow its size, and re-raise the overlay when the host gains
    // a child that would otherwise stack above it.
    host->installEventFilter(this);
    connect(&panels, &ChangeNotifier::changed, this, &PanelOverlay::rebuild);
    // The first build shows any panels that already exist when the overlay is made.
    rebuild();
}

QWidget *PanelOverlay::panelWidget(OverlayPanel::Id id) const
{
    // Gives null both for an unknown id and for a widget already deleted, since a QPointer clears
    // itself.
    const auto it = _shown.find(id);
    return it == _shown.end() ? nullptr : it->second.data();
}

bool PanelOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return QWidget::eventFilter(watched, event);
}

void PanelOverlay::rebuild()
{
    // Builds the new id-to-widget map in the order of the current panels; whatever is left in
    // _shown afterwards belongs to panels that have gone.
    std::map<OverlayPanel::Id, QPointer<QWidget>> kept;
    if (_panels) {
        for (const OverlayPanel &panel : _panels->panels()) {
            auto it = _shown.find(panel.id);
            // A kept widget that was destroyed meanwhile, a null QPointer, is built again instead
            // of being reused.
            if (it != _shown.end() && it->second) {
                kept.emplace(panel.id, it->second);
                _shown.erase(it);
            } else {
                QWidget *widget = buildPanel(panel);
                _layout->addWidget(widget);
                // Shown now, not on the next turn of the loop, so it counts when the overlay is placed.
                widget->show();
                kept.emplace(panel.id, widget);
            }
        }
    }
    // A panel may go from inside its own button's click.
    for (auto &[id, widget] : _shown) {
        // Hidden at once so it drops out of the layout's size before place() runs, and deleted
        // only later so a click handler still running is not cut off.
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    _shown = std::move(kept);
    // With no panels left the overlay hides itself, so it covers nothing of the window.
    setVisible(!_shown.empty());
    place();
}

void PanelOverlay::place()
{
    auto *host = parentWidget();
    if (!host)
        return;
    // Activating the layout first makes sizeHint reflect panels added or removed just now.
    _layout->activate();
    // At least panelWidth wide even when empty. Example: a 1200×800 host and a 340×200 hint give x
    // = 1200 - 340 - 24 = 836 and y = (800 - 200) / 2 = 300.
    const QSize size = sizeHint().expandedTo(QSize(panelWidth, 0));
    setGeometry(host->width() - size.width() - edgeMargin, (host->height() - size.height()) / 2, size.width(),
                size.height());
    // Raised so that screens added to the host later still sit beneath the panels.
    raise();
}

QWidget *PanelOverlay::buildPanel(const OverlayPanel &panel)
{
    auto *surface = new PanelSurface(this);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    // A progress panel is just its text over a spinner and has no buttons of its own.
    if (panel.kind == OverlayPanel::Kind::progress) {
        surface->setObjectName(QStringLiteral("progressPanel"));
        column->addWidget(panelLabel(panel.text, 14, 0.9, false, surface));
        column->addWidget(new SpinningIndicator(surface), 0, Qt::AlignHCenter);
        return surface;
    }

    surface->setObjectName(QStringLiteral("errorPanel"));
    column->addWidget(new ErrorIcon(surface), 0, Qt::AlignLeft);
    column->addWidget(panelLabel(panel.text, 15, 0.95, true, surface));
    column->addWidget(panelLabel(panel.hint, 13, 0.6, false, surface));
    // The id is copied and the panels are held through a QPointer, so the button handlers stay
    // valid after this panel or the OverlayPanels object is gone.
    const OverlayPanel::Id id = panel.id;
    QPointer<OverlayPanels> panels = _panels;
    const auto remove = [panels, id] {
        if (panels)
            panels->remove(id);
    };
    auto *buttons = new DialogButtonRow(Sizes::sm);
    if (!panel.retry) {
        // Nothing to try again: the panel only tells.
        connect(buttons->addButton(QStringLiteral("OK"), CadroTextButtonVariant::primary), &CadroTextButton::clicked, this, remove);
    } else {
        // Cancel removes the panel, while Retry hands the id back to OverlayPanels.
        connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked, this,
                remove);
        connect(buttons->addButton(QStringLiteral("Retry"), CadroTextButtonVariant::primary), &CadroTextButton::clicked, this,
                [panels, id] {
                    if (panels)
                        panels->retry(id);
                });
    }
    column->addWidget(buttons);
    return surface;
}

} // namespace cadro
