/*
 * Builds the import start screen: the side rail on the left, and on the right a column with the
 * top bar, the import queue banner and a body. The body's layers are placed by hand rather than by
 * a layout: skeleton, drop tint, prompt, track list, bottom bar and reading badge, with the
 * session-changed cover over the whole screen. HomeBody turns drags and drops into signals that go
 * to HomeState. Every change of HomeState or of the watched providers calls rebuild, which sets
 * each layer's visibility and text from the state and then calls placeLayers to size the layers
 * and fix their stacking order. The presenter gives HomeState the callbacks it uses to open
 * dialogs, settings and alerts.
 */
#include "ui/import/home.h"

#include "core/async.h"
#include "flows/import/file_notifier.h"
#include "flows/import/home_state.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/text_label.h"
#include "ui/import/batch_sessions_import.h"
#include "ui/import/home_layers.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/wave_forms.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/settings/settings_dialog.h"
#include "ui/shell/cadro_app_bar.h"
#include "ui/shell/deep_links.h"
#include "ui/shell/navigator.h"
#include "ui/shell/side_bar.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace cadro {

namespace {

/** The body: the drop target for its whole area, whatever layer lies under the pointer. */
class HomeBody : public QWidget
{
    Q_OBJECT
public:
    explicit HomeBody(QWidget *parent)
        : QWidget(parent)
    {
        // Without this Qt sends the body no drag events, so nothing could be dropped on it.
        setAcceptDrops(true);
        setObjectName(QStringLiteral("homeBody"));
    }

signals:
    /** Files are dragged over the body (true), or no more (false). */
    void draggingChanged(bool dragging);
    void dropped(QStringList paths);
    void resized();

protected:
    // Only a drag whose enter is accepted gets move and drop events here, so this is the one place
    // a drag is filtered.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // A dialog over the window asks first: nothing reaches the page under it.
        if (!event->mimeData()->hasUrls() || underDialog()) {
            event->ignore();
            return;
        }
        // The tint comes on only for drags that carry URLs and are not under a dialog.
        event->acceptProposedAction();
        emit draggingChanged(true);
    }
    // Moves come only after an accepted enter, so they need no checks of their own.
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dragLeaveEvent(QDragLeaveEvent *) override { emit draggingChanged(false); }
    void dropEvent(QDropEvent *event) override
    {
        // A drag that entered before the dialog opened lands on nothing.
        if (underDialog()) {
            event->ignore();
            emit draggingChanged(false);
            return;
        }
        // Only local files are kept; a link to a web page is left out without notice, and a drop
        // of nothing but such links still emits an empty list.
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        event->acceptProposedAction();
        // Qt sends no leave event after a drop, so the tint is turned off here before the files go
        // to the state.
        emit draggingChanged(false);
        emit dropped(paths);
    }
    // The layers are children placed by hand, not in a layout, so every resize of the body must
    // place them again.
    void resizeEvent(QResizeEvent *) override { emit resized(); }

private:
    static bool underDialog() { return !navigatorKey().openDialogs().isEmpty(); }
};

// Between the prompt and what lies above or below it.
constexpr int promptGap = 16;

} // namespace

// _ref is declared before _state, so it is already set when the presenter's callbacks use it.
Home::Home(bool openSessionDialog, AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _state(new HomeState(this, openSessionDialog, container, container.read(homeServicesProvider), presenter()))
{
    setObjectName(QStringLiteral("Home"));
    // The widgets must exist before any change notification can reach rebuild.
    build();
    connect(_state, &ChangeNotifier::changed, this, &Home::rebuild);
    connect(_state, &HomeState::failed, this,
            [](const QString &failure) { navigatorKey().showSnackBar(failure, failedFill, std::chrono::seconds(5)); });
    // Any change to the instruments, files or session info redraws the whole screen, as the layers
    // depend on all of them.
    for (ChangeNotifier *watched : std::initializer_list<ChangeNotifier *>{
             &container.read(instrumentProvider), &container.read(instrumentTypeProvider),
             &container.read(instrumentNotifierProvider), &container.read(fileProvider),
             &container.read(sessionInfoProvider)})
        connect(watched, &ChangeNotifier::changed, this, &Home::rebuild);
    // The connections only react to later changes, so the first drawing is done here, before
    // initState starts the state's own work.
    rebuild();
    _state->initState();
}

HomePresenter Home::presenter()
{
    // The callbacks in order: the batch import dialog, run as a detached task; the dialog of all
    // sessions; the settings; and an alert.
    return HomePresenter{
        [this] { detach(sessionDialogProToolsBatchImport(this, _ref)); },
        [this] { sessionDialogAll(this, _ref); },
        [this] { return showSettings(_ref); },
        [this](QString title, QString message) {
            // Over the screen once it is shown, not while it is still being built.
            QTimer::singleShot(0, this, [title, message] { showAlert(QStringLiteral("unfinishedImport"), title, message); });
        },
    };
}

void Home::build()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The rail takes its own width; the panel gets stretch 1 and fills the rest.
    row->addWidget(builSidebar(_ref));

    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("workspacePanel"));
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Built as if the server is not running, which matches _appBarServerRunning's starting false;
    // rebuild replaces it once that changes.
    _appBar = new CadroAppBar(false, false, false, _ref);
    column->addWidget(_appBar);
    column->addWidget(new BatchSessionsImport(_ref, _panel));
    column->addSpacing(10);
    row->addWidget(_panel, 1);

    // The body gets stretch 1 in the column, so it takes all the height left below the banner and
    // the 10-pixel gap.
    auto *body = new HomeBody(_panel);
    connect(body, &HomeBody::draggingChanged, this, [this](bool dragging) { _state->setDragging(dragging); });
    connect(body, &HomeBody::dropped, this, [this](QStringList paths) { detach(_state->dropFiles(std::move(paths))); });
    connect(body, &HomeBody::resized, this, [this] { placeLayers(); });
    _body = body;
    column->addWidget(_body, 1);

    // The skeleton also fills _placeholderRows, which placeLayers needs to keep the prompt clear
    // of the rows.
    _skeleton = buildHomeSkeleton(_body, _placeholderRows);
    _dropTint = new QWidget(_body);
    _dropTint->setObjectName(QStringLiteral("dropZone"));
    // The tint lets mouse events through to the layers under it, and needs a styled background for
    // a plain QWidget to paint its stylesheet colour.
    _dropTint->setAttribute(Qt::WA_TransparentForMouseEvents);
    _dropTint->setAttribute(Qt::WA_StyledBackground);
    _prompt = _buildPrompt();
    _trackList = new WaveForms(_ref, _body);
    _bottomBar = _buildBottomBar();
    _readingBadge = buildReadingBadge(_body);
    // The cover belongs to the whole screen, not to the body, so it also dims the rail and the top
    // bar.
    _sessionChanged = buildSessionChangedCover(this, *_state);
}

QWidget *Home::_buildPrompt()
{
    // Four blocks stacked in one column; rebuild makes exactly one of them visible: the port
    // notice when it has text, else the picker when the server runs, else authorization once the
    // warm-up timed out, else loading.
    auto *prompt = new QWidget(_body);
    prompt->setObjectName(QStringLiteral("centrePrompt"));
    // Transparent so the skeleton under the prompt still shows through.
    prompt->setStyleSheet(QStringLiteral("#centrePrompt, #centrePrompt > QWidget { background: transparent; }"));
    auto *column = new QVBoxLayout(prompt);
    column->setContentsMargins(0, 0, 0, 0);

    _ready = new QWidget(prompt);
    auto *ready = new QVBoxLayout(_ready);
    ready->setSpacing(12);
    auto *pick = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::lg, QStringLiteral("Import audio files"), _ready);
    connect(pick, &CadroTextButton::clicked, this, [this] { detach(_state->handleFilePicker()); });
    pick->setObjectName(QStringLiteral("Import audio files"));
    ready->addWidget(pick, 0, Qt::AlignHCenter);
    ready->addWidget(homeLabel(QStringLiteral("or drag your files here"), 13, 0.6, _ready));
    column->addWidget(_ready);

    _loading = new QWidget(prompt);
    auto *loading = new QVBoxLayout(_loading);
    loading->setSpacing(12);
    loading->addWidget(homeLabel(QStringLiteral("Cadro! is loading..."), 16, 0.8, _loading));
    auto *spinner = new QProgressBar(_loading);
    // A range of 0 to 0 makes the bar a busy indicator with no value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 4);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(_loading);

    _authorization = new QWidget(prompt);
    auto *authorization = new QVBoxLayout(_authorization);
    authorization->setSpacing(12);
    authorization->addWidget(homeLabel(QStringLiteral("Cadro! needs you authorization"), 16, 0.8, _authorization));
    auto *proceed = new QPushButton(QStringLiteral("Continue"), _authorization);
    proceed->setObjectName(QStringLiteral("Continue"));
    proceed->setCursor(Qt::PointingHandCursor);
    proceed->setFixedHeight(28);
    // The 14-pixel radius is half the fixed 28-pixel height, giving a pill shape.
    proceed->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px;"
                                          " padding: 0 18px; font-size: 12px; font-weight: 600; }")
                               .arg(accentFill.name()));
    connect(proceed, &QPushButton::clicked, this, [this] { detach(_state->checkRoot()); });
    authorization->addWidget(proceed, 0, Qt::AlignHCenter);
    column->addWidget(_authorization);

    _portTaken = new QWidget(prompt);
    _portTaken->setObjectName(QStringLiteral("companionPortTaken"));
    auto *taken = new QVBoxLayout(_portTaken);
    taken->setSpacing(8);
    // Empty at first; rebuild sets the text to the state's port message.
    _portTakenLine = homeLabel({}, 16, 0.8, _portTaken);
    _portTakenLine->setObjectName(QStringLiteral("companionPortTakenLine"));
    taken->addWidget(_portTakenLine);
    taken->addWidget(homeLabel(QStringLiteral("Cadro sends it nothing. Quit that program, or press %1 to start Cadro's companion again.").arg(restartKeyText()),
                               13, 0.6, _portTaken));
    column->addWidget(_portTaken);
    return prompt;
}

QWidget *Home::_buildBottomBar()
{
    auto *bar = new QFrame(_body);
    bar->setObjectName(QStringLiteral("emptyBottomBar"));
    bar->setStyleSheet(QStringLiteral("#emptyBottomBar { background: %1; border-top: 1px solid %2; }")
                           .arg(overlayColor.name(QColor::HexArgb), whiteAt(0.08).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 10, 24, 10);
    // What the last drop left out stays named here, also once nothing of it is left in the list.
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    _statusLine = homeLabel(_state->statusLine, 13, 0.7, bar);
    _statusLine->setObjectName(QStringLiteral("statusLine"));
    _statusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lines->addWidget(_statusLine);
    _unreadableLine = plainLabel({}, bar);
    _unreadableLine->setObjectName(QStringLiteral("statusUnreadableLine"));
    _unreadableLine->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(failureTextColor.name()));
    _unreadableLine->setWordWrap(true);
    lines->addWidget(_unreadableLine);
    _notAudioLine = plainLabel({}, bar);
    _notAudioLine->setObjectName(QStringLiteral("statusNotAudioLine"));
    _notAudioLine->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(whiteAt(0.6).name(QColor::HexArgb)));
    _notAudioLine->setWordWrap(true);
    lines->addWidget(_notAudioLine);
    row->addLayout(lines, 1);
    auto *import = new CadroTextButton(CadroTextButtonVariant::disabled, Sizes::md, QStringLiteral("Import"), bar);
    import->setObjectName(QStringLiteral("Import"));
    import->setToolTip(QStringLiteral("Drop audio files here, or pick them, to import them."));
    row->addWidget(import);
    return bar;
}

// Redraws from the state without making new layers, except for the top bar.
void Home::rebuild()
{
    const HomeState &s = *_state;
    // CadroAppBar takes the server flag only when it is built, so a change of that flag swaps in a
    // new bar at the same place in the column.
    if (s.serverRunning != _appBarServerRunning) {
        _appBarServerRunning = s.serverRunning;
        QWidget *fresh = new CadroAppBar(s.serverRunning, false, false, _ref);
        // replaceWidget hands back the layout item that held the old bar; the item is deleted here
        // and the old bar later, through deleteLater.
        delete static_cast<QVBoxLayout *>(_panel->layout())->replaceWidget(_appBar, fresh);
        _appBar->deleteLater();
        _appBar = fresh;
    }

    const bool noFiles = _ref.read(fileProvider).files->empty();
    const bool noTracks = _ref.read(instrumentNotifierProvider).tracks->empty();
    // For example, dropped files with no tracks yet give noFiles false and noTracks true: the
    // skeleton and the bottom bar hide, while the prompt stays.
    const bool empty = noFiles && noTracks;

    _skeleton->setVisible(empty);
    _dropTint->setStyleSheet(QStringLiteral("#dropZone { background: %1; }")
                                 .arg(s.isDragging ? whiteAt(0.24).name(QColor::HexArgb) : QStringLiteral("transparent")));
    _prompt->setVisible(noTracks);
    const QString portTaken = s.companionPortTaken();
    _portTakenLine->setText(portTaken);
    _portTaken->setVisible(!portTaken.isEmpty());
    _ready->setVisible(s.serverRunning && portTaken.isEmpty());
    _loading->setVisible(!s.serverRunning && !s.warmUpTimedOut && portTaken.isEmpty());
    _authorization->setVisible(!s.serverRunning && s.warmUpTimedOut && portTaken.isEmpty());
    // The track list also waits for the preferences; it is opened or closed on every rebuild to
    // match its visibility.
    const bool listShown = !empty && s.preferencesSet;
    _trackList->setVisible(listShown);
    if (listShown)
        _trackList->open();
    else
        _trackList->close();
    _bottomBar->setVisible(empty);
    _statusLine->setText(s.statusLine);
    const FileNotifier &files = _ref.read(fileProvider);
    // A line with no text is hidden, so it takes no room in the bar.
    for (const auto &[line, text] : {std::pair{_unreadableLine, files.unreadableLine(FileNotifier::namedInALine)},
                                     std::pair{_notAudioLine, files.notAudioLine()}}) {
        line->setText(text);
        line->setVisible(!text.isEmpty());
    }
    _readingBadge->setVisible(s.reading());
    _sessionChanged->setVisible(_ref.read(sessionInfoProvider).changedSession);
    placeLayers();
}

void Home::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The body's own resize signal does not cover the cover, which spans the whole screen, nor a
    // change of the window height the prompt is measured from.
    placeLayers();
}

// The body's layers, bottom to top.
void Home::placeLayers()
{
    // Each layer covers the whole body, except the bar at its bottom, the centred prompt and the
    // badge.
    const QRect all = _body->rect();
    _skeleton->setGeometry(all);
    _dropTint->setGeometry(all);
    const int barHeight = _bottomBar->sizeHint().height();
    const int barTop = all.height() - barHeight;
    _bottomBar->setGeometry(0, barTop, all.width(), barHeight);

    // A third of the window down, but never across the placeholder rows or the bar: below the
    // rows while there is room, else above the bar with the rows it would cover hidden.
    const QSize promptSize = _prompt->sizeHint();
    // For example, a 900-pixel window gives 297; with the five rows shown, their bottom is 344, so
    // top is 360; with a 450-pixel body, a 60-pixel bar and a 100-pixel prompt, the bar limits it
    // to 274.
    int top = int(0.33 * window()->height());
    if (!_skeleton->isHidden())
        top = std::max(top, placeholderRowsBottom(int(_placeholderRows.size())) + promptGap);
    if (!_bottomBar->isHidden())
        top = std::min(top, barTop - promptSize.height() - promptGap);
    // A body too short for both limits puts the prompt at the top, not above it.
    top = std::max(top, 0);
    _prompt->setGeometry((all.width() - promptSize.width()) / 2, top, promptSize.width(), promptSize.height());
    for (size_t i = 0; i < _placeholderRows.size(); ++i) {
        // isHidden is used rather than isVisible so the check holds before the window is first
        // shown; in the 274 example rows 4 and 5 hide, as 276 + 16 passes 274.
        _placeholderRows[i]->setVisible(_prompt->isHidden() || placeholderRowsBottom(int(i + 1)) + promptGap <= top);
    }
    _trackList->setGeometry(all);
    const QSize badgeSize = _readingBadge->sizeHint();
    _readingBadge->setGeometry((all.width() - badgeSize.width()) / 2, 12, badgeSize.width(), badgeSize.height());
    // The cover takes the screen's rect, not the body's.
    _sessionChanged->setGeometry(rect());
    for (QWidget *layer :
         std::initializer_list<QWidget *>{_skeleton, _dropTint, _prompt, _trackList, _bottomBar, _readingBadge, _sessionChanged})
        layer->raise();
}

} // namespace cadro

#include "home.moc"
