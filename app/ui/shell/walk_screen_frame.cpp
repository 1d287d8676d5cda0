/*
 * Lays out the shared frame of the queue-walking screens on a given screen widget and keeps
 * pointers to the parts a screen refills: the card column, the bottom bar's button column, the
 * spinner and the veil. A screen calls build once, placeVeil on each resize, and clear before each
 * rebuild, followed by fillCards and its own bar buttons; closeOnceLeft decides whether to rebuild
 * at all. The widgets belong to their Qt parents; the struct only points at them.
 */
#include "ui/shell/walk_screen_frame.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/spinner.h"
#include "ui/controls/walk_card.h"
#include "ui/shell/cadro_app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/side_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cadro {

namespace {

// The clicked button or card may be among the widgets going, still inside its own click:
// each goes once that click has returned.
void emptyLayout(QVBoxLayout *layout)
{
    // takeAt(0) until it returns null drains every item, including the stretch fillCards left at
    // the end, so repeated refills never stack stretches.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the screen at once, so nothing finds it any more.
            widget->hide();
            // Detached from its parent, the widget drops out of the screen's children and layouts
            // at once, while deleteLater waits out any click still running inside it.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // Frees the layout item itself; for a spacer such as a stretch, that is all there is to
        // free.
        delete item;
    }
}

} // namespace

WalkScreenFrame WalkScreenFrame::build(QWidget *screen, AppContainer &container, const QString &barName,
                                       const QString &spinnerName, QWidget *status, QWidget *note)
{
    WalkScreenFrame frame;
    auto *row = new QHBoxLayout(screen);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    frame.rail = builSidebar(container);
    row->addWidget(frame.rail);

    auto *panel = new QWidget(screen);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CadroAppBar(true, true, true, container, panel));
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(cadroStyle::scrollArea());
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("sessionCards"));
    frame.cardColumn = new QVBoxLayout(cards);
    frame.cardColumn->setContentsMargins(24, 16, 24, 16);
    frame.cardColumn->setSpacing(10);
    scroll->setWidget(cards);
    column->addWidget(scroll, 1);

    auto *bar = new QWidget(panel);
    bar->setObjectName(barName);
    bar->setFixedHeight(100);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 0, 24, 0);
    barRow->setSpacing(12);
    frame.spinner = new Spinner(24, bar);
    frame.spinner->setObjectName(spinnerName);
    barRow->addWidget(frame.spinner);
    // The stretches above and below centre the one or two lines vertically in the 100-point bar;
    // with neither line given, no column is added.
    if (status || note) {
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addStretch(1);
        for (QWidget *line : {status, note}) {
            if (line)
                lines->addWidget(line);
        }
        lines->addStretch(1);
        barRow->addLayout(lines);
    }
    barRow->addStretch(1);
    frame.back = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::md, QStringLiteral("Back"), bar);
    frame.back->setObjectName(QStringLiteral("Back"));
    barRow->addWidget(frame.back);
    frame.barButtons = new QVBoxLayout;
    frame.barButtons->setContentsMargins(0, 0, 0, 0);
    barRow->addLayout(frame.barButtons);
    column->addWidget(bar);
    row->addWidget(panel, 1);

    // Over the rail, taking its clicks while the walk works.
    frame.veil = new QWidget(screen);
    frame.veil->setObjectName(QStringLiteral("railVeil"));
    // The veil is in no layout, so it floats wherever placeVeil puts it; WA_StyledBackground lets
    // the stylesheet paint a plain QWidget's background.
    frame.veil->setAttribute(Qt::WA_StyledBackground);
    frame.veil->setStyleSheet(QStringLiteral("background: %1;").arg(cssRgba(blackAt(0.12))));
    return frame;
}

void WalkScreenFrame::placeVeil(int height) const
{
    // Over the rail exactly: a wider veil would lay a lighter band over the content's edge.
    veil->setGeometry(0, 0, rail->width(), height);
    veil->raise();
}

void WalkScreenFrame::clear(bool working) const
{
    // With working false, both the veil and the spinner are hidden; in either case the cards and
    // the bar's buttons go.
    veil->setVisible(working);
    veil->raise();
    spinner->setVisible(working);
    emptyLayout(barButtons);
    emptyLayout(cardColumn);
}

bool WalkScreenFrame::closeOnceLeft(QWidget *screen, bool leaving, bool acting)
{
    // Trace: leaving while the walk still acts gives false and the screen goes on; leaving once
    // idle removes the screen and gives true; any later call gives true without a second removal.
    if (!leaving || acting)
        return false;
    if (!closing) {
        closing = true;
        navigatorKey().remove(screen);
    }
    return true;
}

void WalkScreenFrame::fillCards(int count, const std::function<QWidget *(int position)> &card) const
{
    for (int i = 0; i < count; ++i)
        cardColumn->addWidget(card(i));
    // The closing stretch keeps the cards at the top; with count 0, only the stretch goes in.
    cardColumn->addStretch(1);
}

} // namespace cadro
