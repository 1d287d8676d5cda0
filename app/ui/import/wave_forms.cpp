#include "ui/import/wave_forms.h"

#include "core/async.h"
#include "core/string_functions.h"
#include "flows/import/file_notifier.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queue_action.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/import/batch_rename.h"
#include "ui/import/track_list_actions.h"
#include "ui/settings/settings_dialog.h"
#include "ui/shell/navigator.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cadro {

namespace {

constexpr int progressMarkPixels = 14;

} // namespace

QString restartKeyText()
{
    return QKeySequence(Qt::ControlModifier | Qt::MetaModifier | Qt::Key_F).toString(QKeySequence::NativeText);
}

QString companionNotAnsweringText()
{
    return companionNotAnsweringText(restartKeyText());
}

WaveForms::WaveForms(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _model(new TrackListModel(this))
    , _view(new TrackListView(*this, this))
{
    setObjectName(QStringLiteral("WaveForms"));
    // The bar's actions wait while one of them runs, or a batch import or a bounce holds the DAW.
    connect(&container.read(queueActionStateProvider), &ChangeNotifier::changed, this, &WaveForms::scheduleRefresh);
    connect(&container.read(utilityStatesProvider), &ChangeNotifier::changed, this, &WaveForms::scheduleRefresh);
    connect(&container.read(batchWalksProvider), &ChangeNotifier::changed, this, &WaveForms::scheduleRefresh);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 0);
    column->setSpacing(6);

    auto *heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("trackHeading"));
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(trackArrowGap);
    for (const QString &text : {QStringLiteral("Imported"), QStringLiteral("Processed")}) {
        auto *label = new QLabel(text, heading);
        label->setObjectName(text);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(whiteAt(0.6).name(QColor::HexArgb)));
        headingRow->addWidget(label, 1);
    }
    column->addWidget(heading);

    _view->setModel(_model);
    _view->setItemDelegate(new TrackRowDelegate(*this));
    column->addWidget(_view, 1);

    _bar = new QFrame(this);
    _bar->setObjectName(QStringLiteral("trackBottomBar"));
    _bar->setAttribute(Qt::WA_StyledBackground);
    _bar->setStyleSheet(QStringLiteral("#trackBottomBar { background: %1; border-top: 1px solid %2; }")
                            .arg(appColor.name(), whiteAt(0.08).name(QColor::HexArgb)));
    auto *barRow = new QHBoxLayout(_bar);
    barRow->setContentsMargins(0, 10, 0, 10);
    barRow->setSpacing(8);
    _progressIcon = new QLabel(_bar);
    _progressIcon->setObjectName(QStringLiteral("progressIcon"));
    _progressIcon->setFixedWidth(progressMarkPixels);
    _progressIcon->setPixmap(tintedIcon(appIcon(AppIcon::check), progressMarkPixels, completedMark, _progressIcon->devicePixelRatioF()));
    _progressSpinner = new Spinner(progressMarkPixels, _bar);
    _progressSpinner->setObjectName(QStringLiteral("progressSpinner"));
    _progressSpinner->hide();
    _progressText = plainLabel({}, _bar);
    _progressText->setObjectName(QStringLiteral("progressLine"));
    _progressText->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(whiteAt(0.7).name(QColor::HexArgb)));
    // A long line (the companion not answering) wraps rather than running under the buttons.
    _progressText->setWordWrap(true);
    _unreadableLine = plainLabel({}, _bar);
    _unreadableLine->setObjectName(QStringLiteral("unreadableLine"));
    _unreadableLine->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(failureTextColor.name()));
    _unreadableLine->setWordWrap(true);
    _unreadableLine->hide();
    _notAudioLine = plainLabel({}, _bar);
    _notAudioLine->setObjectName(QStringLiteral("notAudioLine"));
    _notAudioLine->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(whiteAt(0.6).name(QColor::HexArgb)));
    _notAudioLine->setWordWrap(true);
    _notAudioLine->hide();
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(_progressText);
    lines->addWidget(_unreadableLine);
    lines->addWidget(_notAudioLine);
    barRow->addWidget(_progressIcon);
    barRow->addWidget(_progressSpinner);
    barRow->addLayout(lines, 1);
    _buttons = new QHBoxLayout;
    _buttons->setSpacing(8);
    barRow->addLayout(_buttons);
    column->addWidget(_bar);
}

WaveForms::~WaveForms()
{
    close();
}

bool WaveForms::screenIsCurrent() const
{
    const Navigator &navigator = navigatorKey();
    if (navigator.depth() == 0)
        return isVisible();
    const QWidget *current = navigator.current();
    return current && (current == this || current->isAncestorOf(this));
}

void WaveForms::open()
{
    if (_state)
        return;
    _state = new WaveFormsState(_ref, presenter(), this);
    connect(_state, &ChangeNotifier::changed, this, &WaveForms::scheduleRefresh);
    // Every drop or pick that grows the file list runs the load step again, in every open list;
    // the connection goes with the state.
    WaveFormsState *state = _state;
    connect(&_ref.read(fileProvider), &FileNotifier::filesAdded, state, [state] { detach(state->loadAll()); });
    _state->redraw();
    detach(_state->loadAll());
    // After the first frame, as long as the list is still shown.
    QTimer::singleShot(0, _state.data(), [state = _state] { state->loadEndUser(); });
}

WaveFormsPresenter WaveForms::presenter()
{
    WaveFormsPresenter shown;
    shown.openSettings = [ref = &_ref] { return showSettings(*ref); };
    shown.openBatchRename = [self = QPointer<WaveForms>(this), ref = &_ref] { return batchRename(self, *ref); };
    shown.isShown = [self = QPointer<WaveForms>(this)] { return self && self->screenIsCurrent(); };
    shown.restartKey = restartKeyText();
    return shown;
}

void WaveForms::close()
{
    if (!_state)
        return;
    // A step of the state may be on the stack below this call: it goes once that returns.
    WaveFormsState *state = _state;
    _state = nullptr;
    state->disconnect(this);
    // Closed now, gone later: no file added meanwhile reaches it.
    disconnect(&_ref.read(fileProvider), &FileNotifier::filesAdded, state, nullptr);
    state->deleteLater();
    // Last: its flags going down notify, and the screen may close the list again meanwhile.
    state->listClosed();
    scheduleRefresh();
}

void WaveForms::scheduleRefresh()
{
    if (_refreshPending)
        return;
    _refreshPending = true;
    // A big drop's answers come many a frame: the next turn of the event loop, but not sooner
    // than a frame after the last refresh.
    constexpr qint64 frameMs = 16;
    const qint64 wait = _sinceRefresh.isValid() ? std::max<qint64>(0, frameMs - _sinceRefresh.elapsed()) : 0;
    QTimer::singleShot(int(wait), this, [this] {
        _refreshPending = false;
        refresh();
    });
}

void WaveForms::refresh()
{
    _sinceRefresh.start();
    if (!_state) {
        _model->setTracks({});
        return;
    }
    _context = _state->infoContext();
    const bool reset = _model->setTracks(_ref.read(instrumentNotifierProvider).tracks);
    // Rows change height as they open and close.
    _view->doItemsLayout();
    // A model reset takes the footer away with the other row widgets.
    const QModelIndex footerIndex = _model->index(_model->rowCount() - 1);
    if (reset || !_footer || _view->indexWidget(footerIndex) != _footer) {
        _footer = buildFooter();
        _view->setIndexWidget(footerIndex, _footer);
    }
    syncEditors();
    rebuildBar();
    _view->viewport()->update();
}

void WaveForms::syncEditors()
{
    for (int row = 0; row + 1 < _model->rowCount(); ++row) {
        const InstrumentRef track = _model->track(row);
        const QModelIndex index = _model->index(row);
        const bool open = _view->isPersistentEditorOpen(index);
        const bool wanted = track->selected;
        if (wanted && !open)
            _view->openPersistentEditor(index);
        else if (!wanted && open)
            _view->closePersistentEditor(index);
    }
}

QWidget *WaveForms::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("trackFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(6);
    auto *more = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::sm, QStringLiteral("Import more tracks"), footer);
    connect(more, &CadroTextButton::clicked, this, [this] {
        if (_state)
            detach(_state->handleFilePicker());
    });
    more->setObjectName(QStringLiteral("Import more tracks"));
    column->addWidget(more, 0, Qt::AlignHCenter);
    auto *drop = new QLabel(QStringLiteral("or drag and drop here"), footer);
    drop->setObjectName(QStringLiteral("or drag and drop here"));
    drop->setAlignment(Qt::AlignCenter);
    drop->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(whiteAt(0.5).name(QColor::HexArgb)));
    column->addWidget(drop);
    return footer;
}

void WaveForms::rebuildBar()
{
    if (!_state)
        return;
    const BottomBar bar = _state->bottomBar();
    // A refresh comes up to once a frame during a drop: what did not change is left alone, as
    // every new text or style sheet lays the bar out (and a new style sheet polishes) again.
    const auto setText = [](QLabel *label, const QString &text) {
        if (label->text() != text)
            label->setText(text);
    };
    setText(_progressText, bar.progress.text);
    // The first few names wrap in the line; every one of them is in its tool tip.
    setText(_unreadableLine, bar.unreadable);
    const QString unreadableTip = plainToolTip(bar.unreadableAll);
    if (_unreadableLine->toolTip() != unreadableTip)
        _unreadableLine->setToolTip(unreadableTip);
    if (_unreadableLine->isVisibleTo(_bar) == bar.unreadable.isEmpty())
        _unreadableLine->setVisible(!bar.unreadable.isEmpty());
    if (_progressSpinner->isVisibleTo(_bar) != bar.progress.spinner) {
        _progressSpinner->setVisible(bar.progress.spinner);
        _progressIcon->setVisible(!bar.progress.spinner);
    }
    setText(_notAudioLine, bar.notAudio);
    if (_notAudioLine->isVisibleTo(_bar) == bar.notAudio.isEmpty())
        _notAudioLine->setVisible(!bar.notAudio.isEmpty());
    const QString signature = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                  .arg(bar.addToQueueShown)
                                  .arg(bar.addToQueueEnabled)
                                  .arg(bar.mainText)
                                  .arg(bar.mainArrow)
                                  .arg(bar.mainEnabled)
                                  .arg(int(bar.mainAction))
                                  .arg(bar.mainDisabledReason, bar.addToQueueDisabledReason);
    if (signature == _barSignature)
        return;
    _barSignature = signature;
    while (QLayoutItem *item = _buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<WaveFormsState> state = _state;
    auto *clear = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::md, QStringLiteral("Clear"), _bar);
    connect(clear, &CadroTextButton::clicked, this, [this, state, ref = &_ref] {
        // The second click of a double click lands here once the fresh screen is in front.
        if (state && screenIsCurrent())
            trackListClear(*ref);
    });
    clear->setObjectName(QStringLiteral("Clear"));
    _buttons->addWidget(clear);
    if (bar.addToQueueShown) {
        auto *queue = new CadroTextButton(bar.addToQueueEnabled ? CadroTextButtonVariant::secondary : CadroTextButtonVariant::disabled,
                                          Sizes::md, QStringLiteral("Add to queue"), _bar);
        connect(queue, &CadroTextButton::clicked, this, [this, state, ref = &_ref] {
            if (state && screenIsCurrent())
                trackListAddToQueue(*ref);
        });
        queue->setObjectName(QStringLiteral("Add to queue"));
        queue->setToolTip(plainToolTip(bar.addToQueueDisabledReason));
        _buttons->addWidget(queue);
    }
    const BottomBar::Main action = bar.mainAction;
    auto *main = new CadroTextButton(bar.mainEnabled ? CadroTextButtonVariant::primary : CadroTextButtonVariant::disabled, Sizes::md,
                                     bar.mainText, _bar);
    connect(main, &CadroTextButton::clicked, this, [this, state, action] {
        // Once the action has put another screen in front, a late second click is not for it.
        if (!state || !screenIsCurrent())
            return;
        if (action == BottomBar::Main::importOrRouting)
            trackListImportOrRouting(this, _ref);
        else if (action == BottomBar::Main::next)
            trackListNext(this, _ref);
    });
    main->setObjectName(QStringLiteral("mainAction"));
    main->setToolTip(plainToolTip(bar.mainDisabledReason));
    if (bar.mainArrow)
        main->setTrailingIcon(appIcon(AppIcon::arrowRight));
    _buttons->addWidget(main);
}


} // namespace cadro
