/*
 * Builds the parts of the import start screen's body: its centred labels, the skeleton of
 * placeholder rows, the reading badge and the session-changed cover. The skeleton's top margin,
 * box height and spacing are kept in constants that placeholderRowsBottom also reads, so the
 * prompt placement on the screen matches the rows as drawn. The cover's two buttons call HomeState
 * directly, one as a detached task.
 */
#include "ui/import/home_layers.h"

#include "core/async.h"
#include "flows/import/home_state.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cadro {

namespace {

// These three numbers must match the skeleton's layout: the column's top margin, the fixed box
// height that sets each row's height, and the spacing between rows.
constexpr int placeholderTop = 16;
constexpr int placeholderHeight = 56;
constexpr int placeholderSpacing = 12;

QWidget *placeholderBox(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setFixedHeight(placeholderHeight);
    box->setMinimumWidth(160);
    box->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(whiteAt(0.04).name(QColor::HexArgb), whiteAt(0.08).name(QColor::HexArgb)));
    return box;
}

} // namespace

QLabel *homeLabel(const QString &text, int pixelSize, double opacity, QWidget *parent, bool bold)
{
    auto *label = plainLabel(text, parent);
    // The text doubles as the object name, so two labels with the same text share a name.
    label->setObjectName(text);
    label->setAlignment(Qt::AlignCenter);
    // The opacity goes in as the alpha of the colour; bold adds the weight rule with its own
    // trailing space.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3background: transparent;")
                             .arg(whiteAt(opacity).name(QColor::HexArgb))
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("font-weight: 600; ") : QString()));
    return label;
}

QWidget *buildHomeSkeleton(QWidget *body, std::vector<QWidget *> &rows)
{
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("skeleton"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable so the inner column follows the width of the view.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(cadroStyle::scrollArea());
    // No parent yet; setWidget below gives it to the scroll area.
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(24, placeholderTop, 24, 16);
    column->setSpacing(placeholderSpacing);
    // Five rows; each is pushed into rows in the same order, top to bottom.
    for (int i = 0; i < 5; ++i) {
        auto *row = new QWidget(inner);
        row->setObjectName(QStringLiteral("placeholderRow%1").arg(i + 1));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        line->addWidget(placeholderBox(row), 1);
        auto *arrow = new QLabel(row);
        arrow->setPixmap(tintedIcon(appIcon(AppIcon::arrowRight), 18, whiteAt(0.2), arrow->devicePixelRatioF()));
        line->addWidget(arrow);
        line->addWidget(placeholderBox(row), 1);
        column->addWidget(row);
        rows.push_back(row);
    }
    // The stretch keeps the rows packed at the top, which placeholderRowsBottom relies on.
    column->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

int placeholderRowsBottom(int count)
{
    // For example, one row gives 16 + 68 − 12 = 72: the top margin plus one box, with no spacing
    // after the last row.
    return placeholderTop + count * (placeholderHeight + placeholderSpacing) - placeholderSpacing;
}

QWidget *buildReadingBadge(QWidget *body)
{
    auto *badge = new QFrame(body);
    badge->setObjectName(QStringLiteral("readingBadge"));
    // The badge lets clicks through to the track list under it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setStyleSheet(QStringLiteral("#readingBadge { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(appColor.name(), whiteAt(0.12).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(10);
    auto *spinner = new QProgressBar(badge);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 4);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    row->addWidget(homeLabel(QStringLiteral("Reading the dropped files..."), 12, 0.8, badge));
    // Hidden at first; the screen's rebuild shows it while files are being read.
    badge->hide();
    return badge;
}

QWidget *buildSessionChangedCover(QWidget *screen, HomeState &state)
{
    // Over the whole screen, rail and top bar too, as a dialog dims the window.
    auto *cover = new QWidget(screen);
    cover->setObjectName(QStringLiteral("sessionChanged"));
    cover->setAttribute(Qt::WA_StyledBackground);
    // Black at half opacity dims what lies under the card.
    cover->setStyleSheet(QStringLiteral("#sessionChanged { background: %1; }").arg(blackAt(0.5).name(QColor::HexArgb)));
    auto *centre = new QVBoxLayout(cover);

    auto *card = new QFrame(cover);
    card->setObjectName(QStringLiteral("sessionChangedCard"));
    card->setFixedWidth(380);
    card->setStyleSheet(QStringLiteral("#sessionChangedCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(appColor.name(), whiteAt(0.12).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(tintedIcon(appIcon(AppIcon::refresh), 32, whiteAt(0.9), screen->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    column->addWidget(icon);
    column->addWidget(homeLabel(QStringLiteral("Session Changed"), 18, 1.0, card, true));
    auto *text = homeLabel(QStringLiteral("Your DAW session has been updated.\nWould you like to refresh the routing "
                                          "outputs?\n\nMake sure your session is fully loaded.\n\nThis will restore "
                                          "routing outputs for import."),
                           13, 0.7, card);
    text->setWordWrap(true);
    column->addWidget(text);
    // The lambdas keep a plain pointer to the state; their context is the button row, so they are
    // dropped along with the buttons.
    HomeState *s = &state;
    DialogButtonRow *buttons = DialogButtonRow::centred(Sizes::sm, card);
    QObject::connect(buttons->addButton(QStringLiteral("Dismiss"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked,
                     buttons, [s] { s->dismissSessionChanged(); });
    QObject::connect(buttons->addButton(QStringLiteral("Refresh routing"), CadroTextButtonVariant::primary),
                     &CadroTextButton::clicked, buttons, [s] { detach(s->refreshRouting()); });
    column->addWidget(buttons);
    centre->addWidget(card, 0, Qt::AlignCenter);
    return cover;
}

} // namespace cadro
