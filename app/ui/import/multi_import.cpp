/*
 * Draws the batch import screen: a walk frame with a back button and a bottom bar, a single
 * primary button chosen by MultiImportState, and one card per queued session. Every change of the
 * state or of the import session state rebuilds the screen; the frame is cleared and buildCard
 * makes each card afresh from the state's queue, card state, skipped tracks, step line and route
 * warnings. The lambdas hold the state through a QPointer, so a click that comes after the state
 * is gone does nothing. The state is started only after the first rebuild has drawn the screen.
 */
#include "ui/import/multi_import.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/import/multi_import_state.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queued_session_switch.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/spinner.h"
#include "ui/controls/walk_card.h"
#include "ui/import/next_session_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace cadro {

namespace {

/** A route the import could not set, on the card: amber, readable on every card's tint. */
const QColor routeWarningText = QColor::fromRgba(0xFFFFC107);

// Under the session's name: the step it is on while it runs, and after it the routes it could not set.
void addStepAndWarning(QVBoxLayout *names, const MultiImportState &state, int position, QWidget *card)
{
    // The step line is added only while the state has text for this position.
    if (const QString step = state.stepLine(position); !step.isEmpty()) {
        QLabel *line = cardText(step, 12, cardSecondaryText, card);
        line->setObjectName(QStringLiteral("cardStep"));
        line->setWordWrap(true);
        names->addWidget(line);
    }
    // A warning shows only for a position that has an entry in routeWarnings.
    if (const auto warning = state.routeWarnings.find(position); warning != state.routeWarnings.end()) {
        QLabel *line = cardText(warning->second, 12, routeWarningText, card);
        line->setObjectName(QStringLiteral("cardWarning"));
        line->setWordWrap(true);
        names->addWidget(line);
    }
}

WalkCardTone sessionCardTone(SessionCardState state)
{
    switch (state) {
    case SessionCardState::completed: return WalkCardTone::completed;
    case SessionCardState::opening: return WalkCardTone::opening;
    case SessionCardState::active: return WalkCardTone::active;
    case SessionCardState::failed: return WalkCardTone::failed;
    // A pending session shows with the waiting tone.
    case SessionCardState::pending: return WalkCardTone::waiting;
    }
    // Reached only for a value outside the listed cases, so the function always returns a tone.
    return WalkCardTone::waiting;
}

/** "Start new": the queue emptied, then a fresh workspace whose start screen asks for the next session. */
QCoro::Task<> startNewBatch(QPointer<MultiImportState> state, AppContainer *ref)
{
    // The screen may be gone before this task runs; then nothing is done.
    if (!state)
        co_return;
    state->startNew();
    // The new home screen is pushed only once the session has been cleared.
    co_await clearSession(*ref);
    navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *ref, HomeArguments{true});
}

} // namespace

MultiImport::MultiImport(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _state(new MultiImportState(container, container.read(queuedSessionServicesProvider), this))
{
    setObjectName(QStringLiteral("MultiImport"));
    // Made without a parent; the frame takes it and places it.
    _status = cardText(QString(), 14, Qt::white, nullptr, true);
    _status->setObjectName(QStringLiteral("batchStatus"));
    QPointer<MultiImportState> state = _state;
    _frame = WalkScreenFrame::build(this, _ref, QStringLiteral("batchBottomBar"), QStringLiteral("batchSpinner"), _status);
    connect(_frame.back, &CadroTextButton::clicked, this, [state] {
        // While the walk acts the screen stays until its step has ended: nothing acts on Pro Tools unseen.
        if (state && state->isActing())
            state->leave();
        else
            navigatorKey().pop();
    });

    connect(_state, &ChangeNotifier::changed, this, &MultiImport::rebuild);
    // The cards also show the import session state, so its changes redraw the screen too.
    connect(&container.read(importSessionStateProvider), &ChangeNotifier::changed, this, &MultiImport::rebuild);
    rebuild();
    // Started after the first rebuild, so the screen is drawn before the state begins working.
    _state->start();
}

void MultiImport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The veil is sized to the screen's new height.
    _frame.placeVeil(height());
}

void MultiImport::rebuild()
{
    // When closeOnceLeft returns true, nothing more is drawn.
    if (_frame.closeOnceLeft(this, _state->leaving, _state->isActing()))
        return;
    _frame.clear(_state->isWorking() || _state->isActing());
    _status->setText(_state->leaving ? walkLeavingNotice() : QString());
    _status->setVisible(_state->leaving);
    QPointer<MultiImportState> state = _state;
    AppContainer *ref = &_ref;
    // Reset first, so a screen with no primary button keeps no pointer to the one from the last
    // rebuild.
    _primary = nullptr;
    switch (_state->primaryButton()) {
    case BatchPrimaryButton::startNew:
        _primary = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Start new"));
        connect(_primary, &CadroTextButton::clicked, this, [state, ref] { detach(startNewBatch(state, ref)); });
        break;
    case BatchPrimaryButton::resumeImport:
        _primary = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Resume import"));
        connect(_primary, &CadroTextButton::clicked, this, [state] {
            if (state)
                state->resumeImport();
        });
        break;
    case BatchPrimaryButton::stopImport:
        _primary = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Stop import"));
        connect(_primary, &CadroTextButton::clicked, this, [state] {
            if (state)
                state->stopImport();
        });
        break;
    case BatchPrimaryButton::none:
        break;
    }
    if (_primary) {
        // The button's object name is its own text.
        _primary->setObjectName(_primary->text());
        _frame.barButtons->addWidget(_primary);
    }
    // One card for each session in the queue, at positions 0 to size − 1.
    _frame.fillCards(int(_state->queue().size()), [this](int position) { return buildCard(position); });
}

QWidget *MultiImport::buildCard(int position)
{
    // The queue holds pointers; position comes from fillCards and is within the queue.
    const CadroSession &session = *_state->queue()[size_t(position)];
    const SessionCardState cardState = _state->cardState(position);
    const WalkCardTone tone = sessionCardTone(cardState);
    const WalkCardLook look = walkCardLook(tone);
    QPointer<MultiImportState> state = _state;
    const WalkCard parts = walkCard(position, tone, int(cardState));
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
    // Only the first route output is named; a session with none shows "N/A".
    const QString route = session.routeOutputs.empty() ? QStringLiteral("N/A") : session.routeOutputs.front()->getDisplayName();
    // For example, 12 tracks and a first route named "Main" give "12 tracks • Main".
    names->addWidget(cardText(QStringLiteral("%1 tracks \u2022 ").arg(session.importData.tracks.size()) + route, 12,
                              cardSecondaryText, card));
    // A failed card shows the state's single failure text.
    if (cardState == SessionCardState::failed) {
        QLabel *error = cardText(_state->failure, 12, failureTextColor, card);
        error->setObjectName(QStringLiteral("cardError"));
        error->setWordWrap(true);
        names->addWidget(error);
    }
    if (const auto skipped = _state->skippedTracks.find(position); skipped != _state->skippedTracks.end()) {
        QLabel *note = cardText(skipped->second, 12, cardSecondaryText, card);
        note->setObjectName(QStringLiteral("cardNote"));
        note->setWordWrap(true);
        names->addWidget(note);
    }
    addStepAndWarning(names, *_state, position, card);
    head->addLayout(names, 1);
    if (QLabel *chip = walkCardChip(look, card))
        head->addWidget(chip, 0, Qt::AlignVCenter);
    // A card is open when its position is in expandedSessions; only then are its steps listed.
    const bool open = _state->expandedSessions.count(position) > 0;
    head->addWidget(walkCardChevron(open, card));
    column->addLayout(head);

    if (open) {
        for (const ImportProcessState &step : _state->getProcessesForSession(position)) {
            auto *line = new QHBoxLayout;
            line->setSpacing(10);
            // The spinner shows only for the active step that is not done while the import runs;
            // once the import is stopped, that step shows the waiting mark instead.
            if (step.active && !step.done && !_state->isStopped) {
                line->addWidget(new Spinner(14, card));
            } else {
                line->addWidget(walkMark(step.done ? WalkMark::done : WalkMark::waiting, card));
            }
            line->addWidget(cardText(step.title, 13, Qt::white, card), 1);
            line->addWidget(cardText(step.description, 12, cardSecondaryText, card));
            column->addLayout(line);
        }
    }
    return card;
}

} // namespace cadro
