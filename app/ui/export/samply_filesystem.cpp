/*
 * Lets the user sign in to Samply and pick a project for the prints. SamplyPickerState holds the
 * token, search text, pending choice and creation flag. Its changed signal and the projects
 * provider's call rebuild; the artwork loader's calls showPictures. rebuild swaps the whole panel
 * only when the sign-in state flips between no token and a token. Otherwise refreshLibrary lays
 * the project list out again only when its ListShape differs, and updateRows then shows, hides and
 * marks the existing rows. Artwork is cached per address in _pictures, so re-laying the list does
 * not fetch pictures again.
 */
#include "ui/export/samply_filesystem.h"

#include "core/async.h"
#include "flows/export/samply_artwork.h"
#include "flows/export/samply_picker_state.h"
#include "flows/export/samply_projects.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/spinner.h"
#include "ui/controls/ui_resources.h"
#include "ui/export/samply_dialogs.h"
#include "ui/export/samply_project_row.h"
#include "ui/shell/overlay_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace cadro {

namespace {

// The dialog opens at the size of the panel it first shows and is resized whenever the panel
// switches.
constexpr QSize signInSize{400, 150};
constexpr QSize librarySize{500, 600};

QLabel *samplyLogo(int side)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("samplyLogo"));
    label->setPixmap(QIcon(QStringLiteral(":/cadro/images/samply.svg")).pixmap(side, side));
    return label;
}

/** What the list shows; the rows are laid out again only when it changes. */
struct ListShape
{
    bool creating = false;
    SamplyProjectList::Status status = SamplyProjectList::Status::loading;
    Json projects;
    QString problem;

    bool operator==(const ListShape &) const = default;
};

class SamplyFilesystemDialog : public OverlayDialog
{
public:
    // The opening size follows the token exactly as showsLibrary does, so the first rebuild needs
    // no resize.
    SamplyFilesystemDialog(AppContainer &container, QString token)
        : OverlayDialog(Placement::centred, token.isEmpty() ? signInSize : librarySize, blackAt(0.5))
        , _state(container, std::move(token))
    {
        ensureUiResources();
        setObjectName(QStringLiteral("samplyFilesystem"));
        _body = new QVBoxLayout(panel());
        _body->setContentsMargins(0, 0, 0, 0);
        connect(&_state, &ChangeNotifier::changed, this, &SamplyFilesystemDialog::rebuild);
        connect(&container.read(samplyProjectsProvider), &ChangeNotifier::changed, this, &SamplyFilesystemDialog::rebuild);
        // Artwork arriving only repaints pictures; it does not lay out rows again.
        connect(&_artwork, &ChangeNotifier::changed, this, &SamplyFilesystemDialog::showPictures);
        rebuild();
    }

    SamplyPickerState &state() { return _state; }

private:
    // A non-empty token counts as signed in and shows the library; an empty one shows the sign-in
    // panel.
    bool showsLibrary() const { return !_state.token.isEmpty(); }

    void rebuild()
    {
        // The panel is replaced only on the first pass or when login or logout flips showsLibrary.
        if (!_panel || _panelIsLibrary != showsLibrary()) {
            if (_panel) {
                // The old panel is deleted later because its own button's handler may be the
                // caller.
                _panel->hide();
                _panel->deleteLater();
            }
            _panelIsLibrary = showsLibrary();
            // Forgetting the shape and the rows makes the new library lay its list out from
            // scratch and keeps no pointers to rows that are about to be deleted.
            _shown.reset();
            _rows.clear();
            _panel = _panelIsLibrary ? buildLibrary() : buildSignIn();
            _body->addWidget(_panel);
            setPanelSize(_panelIsLibrary ? librarySize : signInSize);
        }
        if (_panelIsLibrary)
            refreshLibrary();
    }

    QWidget *buildSignIn()
    {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("samplySignIn"));
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 16, 16, 16);
        auto *top = new QHBoxLayout;
        top->addWidget(samplyLogo(28));
        top->addWidget(samplyPickerText(QStringLiteral("Login to Samply"), 16, 600));
        top->addStretch();
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("samplyClose"));
        close->setIcon(appIcon(AppIcon::close));
        close->setIconSize(QSize(16, 16));
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"));
        connect(close, &QToolButton::clicked, this, &QDialog::reject);
        top->addWidget(close);
        layout->addLayout(top);
        layout->addStretch();
        auto *text = samplyPickerText(QStringLiteral("Sign in to upload your prints to Samply projects."), 13, 400, 0.7);
        text->setObjectName(QStringLiteral("samplySignInText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addStretch();
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *login = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Login"));
        // The login task runs detached. The panel switches only when a later rebuild finds a token
        // in the state.
        connect(login, &CadroTextButton::clicked, this, [this] { detach(_state.login()); });
        login->setObjectName(QStringLiteral("samplyLogin"));
        row->addWidget(login);
        row->addStretch();
        layout->addLayout(row);
        return content;
    }

    QWidget *buildLibrary()
    {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("samplyLibrary"));
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->setSpacing(12);

        auto *header = new QHBoxLayout;
        header->addWidget(samplyLogo(28));
        header->addWidget(samplyPickerText(QStringLiteral("Samply library"), 16, 600));
        header->addStretch();
        auto *refresh = new QToolButton;
        refresh->setObjectName(QStringLiteral("samplyRefresh"));
        refresh->setIcon(appIcon(AppIcon::refresh));
        refresh->setIconSize(QSize(16, 16));
        refresh->setToolTip(QStringLiteral("Refresh"));
        refresh->setAutoRaise(true);
        refresh->setCursor(Qt::PointingHandCursor);
        refresh->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"));
        connect(refresh, &QToolButton::clicked, this, [this] { _state.refresh(); });
        header->addWidget(refresh);
        auto *logout = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::sm, QStringLiteral("Logout"));
        connect(logout, &CadroTextButton::clicked, this, [this] { detach(_state.logout()); });
        logout->setObjectName(QStringLiteral("samplyLogout"));
        header->addWidget(logout);
        layout->addLayout(header);

        _search = new QLineEdit;
        _search->setObjectName(QStringLiteral("samplySearch"));
        _search->setPlaceholderText(QStringLiteral("Search project..."));
        _search->addAction(searchIcon(), QLineEdit::LeadingPosition);
        // The field starts from the state's search text, so a rebuilt library keeps the user's
        // query.
        _search->setText(_state.searchText);
        _search->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2; border-radius: 8px;"
                                              " padding: 6px 8px; font-size: 13px; }")
                                   .arg(whiteAt(0.06).name(QColor::HexArgb), whiteAt(0.12).name(QColor::HexArgb)));
        // The clear action only empties the field. The resulting textChanged carries the empty
        // text to the state like any other edit.
        _clear = _search->addAction(clearIcon(), QLineEdit::TrailingPosition);
        _clear->setObjectName(QStringLiteral("samplySearchClear"));
        connect(_clear, &QAction::triggered, _search, [this] { _search->clear(); });
        // Each change goes to the state. The filter itself is applied in updateRows from the
        // state's searchText.
        connect(_search, &QLineEdit::textChanged, this, [this](const QString &value) { _state.setSearchText(value); });
        layout->addWidget(_search);

        auto *addRow = new QHBoxLayout;
        auto *add = new CadroTextButton(CadroTextButtonVariant::ghost, Sizes::sm, QStringLiteral("+ Add new"));
        connect(add, &CadroTextButton::clicked, this, [this] { detach(addProject()); });
        add->setObjectName(QStringLiteral("samplyAddNew"));
        addRow->addWidget(add);
        addRow->addStretch();
        layout->addLayout(addRow);

        _scroll = new QScrollArea;
        _scroll->setObjectName(QStringLiteral("samplyProjects"));
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setStyleSheet(cadroStyle::scrollArea());
        layout->addWidget(_scroll, 1);

        // This hint shows only while the state's needsProject flag is set.
        _needsProject = samplyPickerText(QStringLiteral("Choose a project for your prints first, or Cancel to print without Samply."),
                                         13, 400);
        _needsProject->setObjectName(QStringLiteral("samplyNeedsProject"));
        _needsProject->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(accentText.name()));
        _needsProject->setWordWrap(true);
        layout->addWidget(_needsProject);

        auto *buttons = new DialogButtonRow(Sizes::sm);
        connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary, QStringLiteral("samplyCancel")),
                &CadroTextButton::clicked, this, [this] { reject(); });
        connect(buttons->addButton(QStringLiteral("Confirm"), CadroTextButtonVariant::primary, QStringLiteral("samplyConfirm")),
                &CadroTextButton::clicked, this, [this] {
                    // The dialog stays open when confirm() returns false.
                    if (_state.confirm())
                        accept();
                });
        layout->addWidget(buttons);
        return content;
    }

    static QIcon searchIcon()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(whiteAt(0.6), 1.6));
        painter.drawEllipse(QRectF(2, 2, 8.5, 8.5));
        painter.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        return QIcon(pixmap);
    }

    static QIcon clearIcon()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(whiteAt(0.7), 1.6));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        return QIcon(pixmap);
    }

    void refreshLibrary()
    {
        // A query of only spaces does not show the clear action.
        _clear->setVisible(!_search->text().trimmed().isEmpty());
        _needsProject->setVisible(_state.needsProject);
        // The project list for the current token, read on every refresh so a provider change is
        // seen.
        const SamplyProjectList &projects = _state.container().read(samplyProjectsProvider).watch(_state.token, this);
        ListShape shape{_state.isCreatingProject, projects.status, projects.projects, projects.problem};
        // Laid out on the first pass or when the shape differs; otherwise the existing rows are
        // only updated.
        if (!_shown || shape != *_shown) {
            _shown = std::move(shape);
            layOutList();
        }
        updateRows();
    }

    // The list as a whole: the spinner, the empty line, or a row per project.
    void layOutList()
    {
        // The scroll position is saved before the list is replaced and restored after, so a
        // re-layout does not jump back to the top.
        const int scrolled = _scroll->verticalScrollBar()->value();
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("samplyProjectList"));
        list->setStyleSheet(QStringLiteral("#samplyProjectList { background: transparent; }"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        _rows.clear();
        // Creating takes precedence over loading, and loading over an error or an empty list. So a
        // spinner shows while a project is being created even if the list has loaded.
        if (_shown->creating) {
            rows->addStretch();
            rows->addWidget(new Spinner(40), 0, Qt::AlignHCenter);
            auto *creating = samplyPickerText(QStringLiteral("Creating project..."), 13, 400, 0.8);
            creating->setObjectName(QStringLiteral("samplyCreating"));
            rows->addWidget(creating, 0, Qt::AlignHCenter);
        } else if (_shown->status == SamplyProjectList::Status::loading) {
            rows->addStretch();
            auto *spinner = new Spinner(40);
            spinner->setObjectName(QStringLiteral("samplyLoading"));
            rows->addWidget(spinner, 0, Qt::AlignHCenter);
        } else if (_shown->status == SamplyProjectList::Status::error || _shown->projects.empty()) {
            rows->addStretch();
            auto *none = samplyPickerText(QStringLiteral("No projects found."), 13, 400, 0.7);
            none->setObjectName(QStringLiteral("samplyNoProjects"));
            rows->addWidget(none, 0, Qt::AlignHCenter);
            // A failed read is not an empty account: say why, and what mends it.
            if (_shown->status == SamplyProjectList::Status::error && !_shown->problem.isEmpty()) {
                auto *why = samplyPickerText(_shown->problem, 12, 400, 0.7);
                why->setObjectName(QStringLiteral("samplyListProblem"));
                why->setAlignment(Qt::AlignCenter);
                why->setWordWrap(true);
                rows->addWidget(why);
            }
        } else {
            for (const Json &project : _shown->projects) {
                auto *row = new SamplyProjectRow(project);
                // The lambda keeps its own copy of the project's JSON, which tapProject receives.
                connect(row, &SamplyProjectRow::tapped, this, [this, project] { _state.tapProject(project); });
                rows->addWidget(row);
                _rows.push_back(row);
            }
        }
        // With the stretch added before the message, this second one centres a spinner or message
        // vertically. After project rows it keeps them at the top.
        rows->addStretch();
        // The old rows may be inside their own press handler: they go once it has returned.
        if (QWidget *old = _scroll->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        _scroll->setWidget(list);
        _scroll->verticalScrollBar()->setValue(scrolled);
        // New rows start with cached pictures or start loading them straight away.
        showPictures();
    }

    // Each row as the search and the choice stand: shown while it matches, marked while pending.
    void updateRows()
    {
        // Nothing to filter while the list shows a spinner or a message.
        if (_rows.empty())
            return;
        // The matches keep the list's order, so they pair with the rows in one pass.
        const Json matches = filterSamplyProjects(_shown->projects, _state.searchText);
        std::size_t next = 0;
        for (SamplyProjectRow *row : _rows) {
            const bool matching = next < matches.size() && matches[next] == row->project();
            next += matching ? 1 : 0;
            row->setVisible(matching);
            // A row is marked only while a pending id exists and equals this row's project id.
            row->setPending(_state.pendingProjectId && *_state.pendingProjectId == samplyProjectId(row->project()));
        }
    }

    // The project's artwork once it has arrived, the default picture until then and when it does not.
    void showPictures()
    {
        for (SamplyProjectRow *row : _rows) {
            // A project with no artwork, or artwork that is not a string, gets an empty address.
            const auto it = row->project().find("artwork");
            const QString address
                = it != row->project().end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
            // Cached results, including the default picture for an unavailable address, are reused
            // without asking the loader again.
            if (const auto cached = _pictures.constFind(address); cached != _pictures.constEnd()) {
                row->setPicture(cached->first, cached->second);
                continue;
            }
            switch (_artwork.request(address)) {
            // A loading result is not cached, so the next showPictures, triggered when the loader
            // changes, asks again.
            case SamplyArtwork::Status::loading:
                row->setPicture(samplyDefaultPicture(), false);
                break;
            case SamplyArtwork::Status::unavailable:
                _pictures.insert(address, {samplyDefaultPicture(), false});
                row->setPicture(samplyDefaultPicture(), false);
                break;
            case SamplyArtwork::Status::arrived: {
                QPixmap picture;
                // Data that arrives but does not decode falls back to the default picture, flagged
                // as not the project's own, and is cached that way.
                const bool loaded = picture.loadFromData(_artwork.data(address));
                const auto shown = std::make_pair(loaded ? samplyRoundedPicture(picture) : samplyDefaultPicture(), loaded);
                _pictures.insert(address, shown);
                row->setPicture(shown.first, shown.second);
                break;
            }
            }
        }
    }

    QCoro::Task<> addProject()
    {
        // The dialog may close while the name dialog or the creation is awaited, so later steps go
        // through this guard.
        QPointer<SamplyFilesystemDialog> self(this);
        // The state is handed the name dialog itself, to show when it needs a name.
        const bool created = co_await _state.addProject(showProjectNameDialog);
        // Only over the library it was asked from.
        if (!created && self && self->isVisible() && self->showsLibrary())
            co_await showErrorDialog(self->_state.createProblem);
    }

    SamplyPickerState _state;
    QVBoxLayout *_body;
    QPointer<QWidget> _panel;
    bool _panelIsLibrary = false;
    QLineEdit *_search = nullptr;
    QAction *_clear = nullptr;
    QLabel *_needsProject = nullptr;
    QScrollArea *_scroll = nullptr;
    SamplyArtwork _artwork;
    // What the list shows; none while the library has not laid it out.
    std::optional<ListShape> _shown;
    // The rows of the list shown, in the list's order; none while it shows no projects.
    std::vector<SamplyProjectRow *> _rows;
    // Each address's picture as the rows show it, and whether it is the project's own.
    QHash<QString, std::pair<QPixmap, bool>> _pictures;
};

} // namespace

QCoro::Task<> showSamplyFilesystem(AppContainer &container)
{
    // The token is read before the dialog is built; an empty one opens the sign-in panel.
    const QString token = co_await readSamplyToken();
    co_await (new SamplyFilesystemDialog(container, token))->showAndWait();
}

} // namespace cadro
