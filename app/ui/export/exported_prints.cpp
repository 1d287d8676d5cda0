/*
 * Draws the bounce page from an ExportedPrintsState it owns and starts. The constructor lays out
 * the status and Samply lines in a WalkScreenFrame, wires the state's and the export session
 * state's change signals to rebuild, and starts the walk. Each rebuild clears the frame, refreshes
 * the status, picks the bar's primary button from the state and refills one card per queued
 * session. An expanded card lists a row per selected print with its state chip, mode chip, format
 * chips, file lines and error. Every click handler holds a QPointer to the state and does nothing
 * once the state is gone.
 */
#include "ui/export/exported_prints.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/export/exported_prints_state.h"
#include "flows/sessions/batch_walks.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/controls/ui_resources.h"
#include "ui/controls/walk_card.h"
#include "ui/export/print_type_picture.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// Edge of the mode chip's icon in logical pixels; the label's device pixel ratio scales it for
// dense screens.
constexpr int chipIconPixels = 11;
// What the status column holds beside "Back" and the bar's button in the smallest window.
constexpr int samplyLineWidth = 280;

// A rounded, filled text chip; the fill and padding are appended to cardText's own style sheet
// rather than replacing it.
QLabel *bounceChip(const QString &value, const QColor &fill, QWidget *parent)
{
    QLabel *chip = cardText(value, 11, Qt::white, parent, true);
    chip->setStyleSheet(chip->styleSheet() + QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;").arg(cssRgba(fill)));
    return chip;
}

/** A print's mode as a chip: its icon beside the word ("modeChip"), the icon named in the chip's "icon" property. */
QWidget *modeChip(bool individual, QWidget *parent)
{
    // The ID selector below keeps the translucent background on this frame only, so the icon and
    // word inside it are not filled again.
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("modeChipFrame"));
    // The "picture" property names the icon shown: individual_tracks for individual prints,
    // multiple_tracks otherwise.
    chip->setProperty("picture", individual ? QStringLiteral("individual_tracks") : QStringLiteral("multiple_tracks"));
    chip->setStyleSheet(QStringLiteral("#modeChipFrame { background: %1; border-radius: 8px; }").arg(cssRgba(whiteAt(0.12))));
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(5);
    auto *icon = new QLabel(chip);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    // The picture the prints table and the print dialog show for the same type.
    icon->setPixmap(printTypePicture(individual, chipIconPixels, Qt::white, icon->devicePixelRatioF()));
    layout->addWidget(icon);
    QLabel *word = cardText(individual ? QStringLiteral("Individual") : QStringLiteral("Grouped"), 11, Qt::white, chip, true);
    word->setObjectName(QStringLiteral("modeChip"));
    layout->addWidget(word);
    return chip;
}

// Maps a card's walk state to the WalkCard tone that colours it; finished reads as completed, and
// a value outside the enum reads as waiting.
WalkCardTone printCardTone(PrintCardState state)
{
    switch (state) {
    case PrintCardState::finished: return WalkCardTone::completed;
    case PrintCardState::opening: return WalkCardTone::opening;
    case PrintCardState::active: return WalkCardTone::active;
    case PrintCardState::failed: return WalkCardTone::failed;
    case PrintCardState::waiting: return WalkCardTone::waiting;
    }
    return WalkCardTone::waiting;
}

/** "44.1kHz  24Bit". */
QString formatChipText(const MultipleAudioFormatModel &format)
{
    // The rate is shown in kHz with one decimal: 44100 and 24 give "44.1kHz  24Bit", and 48000
    // gives "48.0kHz".
    return QString::number(format.sampleRate / 1000.0, 'f', 1) + QStringLiteral("kHz  ") + QString::number(format.bitDepth)
           + QStringLiteral("Bit");
}

// A value outside the enum gets an empty chip.
QString rowChipText(PrintRowState state)
{
    switch (state) {
    case PrintRowState::completed: return QStringLiteral("Completed");
    case PrintRowState::queued: return QStringLiteral("Queued");
    case PrintRowState::uploading: return QStringLiteral("Uploading...");
    case PrintRowState::bouncing: return QStringLiteral("Bouncing...");
    case PrintRowState::done: return QStringLiteral("Done");
    case PrintRowState::failed: return QStringLiteral("Failed");
    }
    return {};
}

} // namespace

// The state gets the page as its Qt parent, so it is deleted with the page, and the walk's
// QPointer checks then end the walk.
ExportedPrints::ExportedPrints(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _state(new ExportedPrintsState(container, container.read(queuedSessionServicesProvider), this))
{
    setObjectName(QStringLiteral("ExportedPrints"));
    // Made without a parent and handed to WalkScreenFrame::build below, together with the Samply
    // line.
    _status = cardText(QString(), 14, Qt::white, nullptr, true);
    _status->setObjectName(QStringLiteral("bounceStatus"));
    // Under the status, where the files go in Samply when they go there.
    _samply = cardText(QString(), 12, cardSecondaryText, nullptr);
    _samply->setObjectName(QStringLiteral("samplyLine"));
    // Capped so the line never widens the status column; rebuild elides its text to the same
    // width.
    _samply->setMaximumWidth(samplyLineWidth);
    QPointer<ExportedPrintsState> state = _state;
    _frame = WalkScreenFrame::build(this, _ref, QStringLiteral("bounceBottomBar"), QStringLiteral("bounceSpinner"), _status,
                                    _samply);
    // While the walk acts, Back calls leave() instead of popping; rebuild then shows the leaving
    // notice and lets closeOnceLeft close the page.
    connect(_frame.back, &CadroTextButton::clicked, this, [state] {
        // While the walk acts the page stays until its step has ended: nothing bounces unseen.
        if (state && state->isActing())
            state->leave();
        else
            navigatorKey().pop();
    });

    // Both notifiers redraw the page: the state on each walk step, and the export session state
    // when the queue itself changes.
    connect(_state, &ChangeNotifier::changed, this, &ExportedPrints::rebuild);
    connect(&container.read(exportSessionStateProvider), &ChangeNotifier::changed, this, &ExportedPrints::rebuild);
    // Drawn once before the walk starts, and connected first, so the walk's first notification,
    // sent before its first await, already reaches rebuild.
    rebuild();
    _state->start();
}

void ExportedPrints::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The veil over the left rail follows the page's height on each resize.
    _frame.placeVeil(height());
}

void ExportedPrints::rebuild()
{
    // When the frame closes the page for a leaving state, nothing more is drawn.
    if (_frame.closeOnceLeft(this, _state->leaving, _state->isActing()))
        return;
    // The flag passed tells the frame that the walk is busy, either bouncing prints or acting on
    // the DAW.
    _frame.clear(_state->isWorking() || _state->isActing());
    _status->setText(_state->leaving ? walkLeavingNotice() : _state->statusText());
    // A long project name is cut to the room beside the buttons, and read whole in the tool tip.
    const QString samply = _state->samplyLine();
    const QString shown = _samply->fontMetrics().elidedText(samply, Qt::ElideRight, samplyLineWidth);
    _samply->setText(shown);
    // The tool tip appears only when the text was cut, for example a project name wider than 280
    // pixels.
    _samply->setToolTip(shown == samply ? QString() : plainToolTip(samply));
    _samply->setVisible(!samply.isEmpty());
    QPointer<ExportedPrintsState> state = _state;
    QString label;
    std::function<void()> action;
    // The state chooses the button; each action holds only the QPointer, so a click after the
    // state is gone does nothing.
    switch (_state->primaryButton()) {
    case BouncePrimaryButton::startNew:
        label = QStringLiteral("Start new");
        // A fresh export workspace over this page, on the emptied state.
        action = [state, ref = &_ref] {
            if (!state)
                return;
            state->startNew();
            navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), *ref);
        };
        break;
    case BouncePrimaryButton::resumePrinting:
        label = QStringLiteral("Resume printing");
        action = [state] {
            if (state)
                state->resumePrinting();
        };
        break;
    case BouncePrimaryButton::stopPrinting:
        label = QStringLiteral("Stop printing");
        action = [state] {
            if (state)
                state->stopPrinting();
        };
        break;
    }
    _primary = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, label);
    connect(_primary, &CadroTextButton::clicked, this, std::move(action));
    _primary->setObjectName(label);
    _frame.barButtons->addWidget(_primary);
    // One card per queued session, built by buildCard for each position from 0.
    _frame.fillCards(int(_state->queue().size()), [this](int position) { return buildCard(position); });
}

// Builds the card for the session at `position` in the queue, the same index under which the state
// keeps its per-session maps and records.
QWidget *ExportedPrints::buildCard(int position)
{
    const CadroSession &session = *_state->queue()[size_t(position)];
    // The session must carry export data; it is dereferenced without a check.
    const ExportDataModel &data = *session.exportData;
    const PrintCardState cardState = _state->cardState(position);
    const WalkCardTone tone = printCardTone(cardState);
    const WalkCardLook look = walkCardLook(tone);
    QPointer<ExportedPrintsState> state = _state;
    const WalkCard parts = walkCard(position, tone, int(cardState));
    // A click toggles the card's expansion; the state's notification then rebuilds the page.
    connect(parts.frame, &WalkCardFrame::clicked, this, [state, position] {
        if (state)
            state->toggleCard(position);
    });
    WalkCardFrame *card = parts.frame;
    QVBoxLayout *column = parts.column;
    QHBoxLayout *head = parts.head;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(cardText(session.name, 14, Qt::white, card, true));
    // Counts selected, non-null prints: five prints with three selected read "3 prints • "
    // followed by the route's name.
    int selected = 0;
    for (const PrintRef &print : data.prints)
        selected += print && print->selected ? 1 : 0;
    const QString route = data.routeOutput ? data.routeOutput->getDisplayName() : QStringLiteral("N/A");
    QLabel *line = cardText(QStringLiteral("%1 prints \u2022 ").arg(selected) + route, 12, cardSecondaryText, card);
    line->setObjectName(QStringLiteral("cardLine"));
    names->addWidget(line);
    if (cardState == PrintCardState::failed) {
        // The failed card state comes only from failedSessions, so this entry exists for the
        // position.
        QLabel *error = cardText(_state->failedSessions.at(position), 12, failureTextColor, card);
        error->setObjectName(QStringLiteral("cardError"));
        error->setWordWrap(true);
        names->addWidget(error);
    }
    head->addLayout(names, 1);
    // Centred: a card with an error line is taller than its chip.
    if (QLabel *chip = walkCardChip(look, card))
        head->addWidget(chip, 0, Qt::AlignVCenter);
    // Only a finished card offers the bounced files' folder; the open runs detached.
    if (cardState == PrintCardState::finished) {
        auto *folder = new QToolButton(card);
        folder->setObjectName(QStringLiteral("openFolder"));
        folder->setIcon(appIcon(AppIcon::folder));
        folder->setIconSize(QSize(18, 18));
        folder->setToolTip(QStringLiteral("Open session folder"));
        folder->setAutoRaise(true);
        connect(folder, &QToolButton::clicked, this, [state, position] {
            if (state)
                detach(state->openSessionFolder(position));
        });
        head->addWidget(folder);
    }
    // A collapsed card ends with its head; the print rows below are built only when it is
    // expanded.
    const bool open = _state->expandedSessions.count(position) > 0;
    head->addWidget(walkCardChevron(open, card));
    column->addLayout(head);
    if (!open)
        return card;

    // The format chips come from the live export settings, so every row shows the same formats.
    const AudioFormatSets &formats = _ref.read(exportProvider).multipleAudioFormats;
    // Row numbers count selected prints only, in list order, which is how the state numbers a
    // session's records.
    int row = 0;
    for (const PrintRef &print : data.prints) {
        if (!print || !print->selected)
            continue;
        const PrintRowState rowState = _state->rowState(position, row);
        auto *rowWidget = new QWidget(card);
        rowWidget->setObjectName(QStringLiteral("printRow%1_%2").arg(position).arg(row));
        rowWidget->setProperty("rowState", int(rowState));
        auto *rowColumn = new QVBoxLayout(rowWidget);
        rowColumn->setContentsMargins(0, 4, 0, 4);
        rowColumn->setSpacing(4);
        auto *first = new QHBoxLayout;
        first->setSpacing(10);
        // Rows in flight get a spinner; the others get a done mark for completed or done, a failed
        // mark for failed and a waiting mark otherwise.
        if (rowState == PrintRowState::bouncing || rowState == PrintRowState::uploading) {
            first->addWidget(new Spinner(14, rowWidget));
        } else {
            const bool tick = rowState == PrintRowState::completed || rowState == PrintRowState::done;
            first->addWidget(walkMark(tick ? WalkMark::done : rowState == PrintRowState::failed ? WalkMark::failed : WalkMark::waiting,
                                      rowWidget));
        }
        first->addWidget(cardText(print->name, 13, Qt::white, rowWidget, true), 1);
        QColor chipColor = whiteAt(0.24);
        switch (rowState) {
        case PrintRowState::completed:
        case PrintRowState::done: chipColor = completedFill; break;
        case PrintRowState::uploading: chipColor = uploadingFill; break;
        case PrintRowState::bouncing: chipColor = accentFill; break;
        case PrintRowState::failed: chipColor = failedFill; break;
        case PrintRowState::queued: break;
        }
        QLabel *chip = bounceChip(rowChipText(rowState), chipColor, rowWidget);
        chip->setObjectName(QStringLiteral("rowChip"));
        first->addWidget(chip);
        rowColumn->addLayout(first);

        auto *second = new QHBoxLayout;
        second->setSpacing(6);
        const bool individual = print->format && print->format->individualTracks;
        second->addWidget(modeChip(individual, rowWidget));
        // At most three format chips, then a count of the rest: five formats show three chips and
        // "+2".
        for (size_t f = 0; f < formats.size() && f < 3; ++f) {
            QLabel *format = bounceChip(formatChipText(*formats[f]), whiteAt(0.12), rowWidget);
            format->setObjectName(QStringLiteral("formatChip"));
            second->addWidget(format);
        }
        if (formats.size() > 3) {
            QLabel *more = bounceChip(QStringLiteral("+%1").arg(formats.size() - 3), whiteAt(0.12), rowWidget);
            more->setObjectName(QStringLiteral("formatChip"));
            second->addWidget(more);
        }
        second->addStretch(1);
        rowColumn->addLayout(second);
        // Each file by name: what landed, what went up, and why the others did not.
        for (const PrintFileState &file : _state->rowFiles(position, row)) {
            // A file with no path or with a failed upload is drawn in the failure colour.
            const bool failed = file.path.isEmpty() || file.upload == PrintFileState::Upload::failed;
            QLabel *text = cardText(printFileLine(file), 12, failed ? failureTextColor : cardSecondaryText, rowWidget);
            text->setObjectName(QStringLiteral("fileLine"));
            text->setWordWrap(true);
            rowColumn->addWidget(text);
        }
        // The row's error, if its record has one; a row without a record shows none.
        const QString error = _state->rowError(position, row);
        if (!error.isEmpty()) {
            QLabel *text = cardText(error, 12, failureTextColor, rowWidget);
            text->setObjectName(QStringLiteral("rowError"));
            text->setWordWrap(true);
            rowColumn->addWidget(text);
        }
        column->addWidget(rowWidget);
        ++row;
    }
    return card;
}

} // namespace cadro
