#include "ui/export/samply_filesystem.h"

#include "core/async.h"
#include "platform/http_client.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "state/samply_projects.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text_label.h"
#include "ui/controls/ui_resources.h"
#include "ui/export/samply_dialogs.h"
#include "ui/export/samply_picker_state.h"
#include "ui/shell/overlay_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace cadro {

namespace {

constexpr QSize signInSize{400, 150};
constexpr QSize librarySize{500, 600};
constexpr int pictureSide = 40;

QLabel *pickerText(const QString &value, int size, int weight = 400, double opacity = 1.0)
{
    auto *label = plainLabel(value);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(whiteAt(opacity).name(QColor::HexArgb))
                             .arg(size)
                             .arg(weight));
    return label;
}

QLabel *samplyLogo(int side)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("samplyLogo"));
    label->setPixmap(QIcon(QStringLiteral(":/cadro/images/samply.svg")).pixmap(side, side));
    return label;
}

QPixmap roundedPicture(const QPixmap &source)
{
    const qreal ratio = source.devicePixelRatio();
    QPixmap out(QSize(pictureSide, pictureSide) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, pictureSide, pictureSide), 6, 6);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, pictureSide, pictureSide), source);
    return out;
}

QPixmap defaultProjectPicture()
{
    return roundedPicture(QIcon(QStringLiteral(":/cadro/images/samply-default.svg")).pixmap(pictureSide, pictureSide));
}

// One project of the list; a press anywhere on it is a tap.
class ProjectRow : public QFrame
{
public:
    ProjectRow(const Json &project, bool pending, std::function<void()> onTap)
        : _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("samplyProjectRow"));
        setProperty("projectId", samplyProjectId(project));
        setProperty("pending", pending);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        const QColor fill = pending ? QColor(accentColor.red(), accentColor.green(), accentColor.blue(), 50) : whiteAt(0.04);
        const QColor border = pending ? accentColor : whiteAt(0.08);
        setStyleSheet(QStringLiteral("#samplyProjectRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                          .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(12);
        picture = new QLabel;
        picture->setObjectName(QStringLiteral("samplyProjectPicture"));
        picture->setFixedSize(pictureSide, pictureSide);
        layout->addWidget(picture);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        const QString name = samplyProjectName(project);
        const auto named = project.find("name");
        const bool hasName = named != project.end() && named->is_string();
        auto *title = pickerText(hasName ? name : QStringLiteral("Unnamed Project"), 13, 600);
        title->setObjectName(QStringLiteral("samplyProjectName"));
        auto *creator = pickerText(samplyCreatorName(project), 11, 400, 0.6);
        creator->setObjectName(QStringLiteral("samplyProjectCreator"));
        lines->addWidget(title);
        lines->addWidget(creator);
        layout->addLayout(lines, 1);
    }

    QLabel *picture;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

class SamplyFilesystemDialog : public OverlayDialog
{
public:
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
        rebuild();
    }

    SamplyPickerState &state() { return _state; }

private:
    bool showsLibrary() const { return !_state.token.isEmpty(); }

    void rebuild()
    {
        if (!_panel || _panelIsLibrary != showsLibrary()) {
            if (_panel) {
                _panel->hide();
                _panel->deleteLater();
            }
            _panelIsLibrary = showsLibrary();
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
        top->addWidget(pickerText(QStringLiteral("Login to Samply"), 16, 600));
        top->addStretch();
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("samplyClose"));
        close->setText(QStringLiteral("×"));
        close->setAutoRaise(true);
        close->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 18px; border: none; }"));
        connect(close, &QToolButton::clicked, this, &QDialog::reject);
        top->addWidget(close);
        layout->addLayout(top);
        layout->addStretch();
        auto *text = pickerText(QStringLiteral("Sign in to upload your prints to Samply projects."), 13, 400, 0.7);
        text->setObjectName(QStringLiteral("samplySignInText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addStretch();
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *login = new CadroTextButton([this] { detach(_state.login()); }, CadroTextButtonVariant::primary, Sizes::md,
                                          QStringLiteral("Login"));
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
        header->addWidget(pickerText(QStringLiteral("Samply library"), 16, 600));
        header->addStretch();
        auto *refresh = new QToolButton;
        refresh->setObjectName(QStringLiteral("samplyRefresh"));
        refresh->setText(QStringLiteral("⟳"));
        refresh->setToolTip(QStringLiteral("Refresh"));
        refresh->setAutoRaise(true);
        refresh->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 18px; border: none; }"));
        connect(refresh, &QToolButton::clicked, this, [this] { _state.refresh(); });
        header->addWidget(refresh);
        auto *logout = new CadroTextButton([this] { detach(_state.logout()); }, CadroTextButtonVariant::secondary, Sizes::sm,
                                           QStringLiteral("Logout"));
        logout->setObjectName(QStringLiteral("samplyLogout"));
        header->addWidget(logout);
        layout->addLayout(header);

        _search = new QLineEdit;
        _search->setObjectName(QStringLiteral("samplySearch"));
        _search->setPlaceholderText(QStringLiteral("Search project..."));
        _search->addAction(searchIcon(), QLineEdit::LeadingPosition);
        _search->setText(_state.searchText);
        _search->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2; border-radius: 8px;"
                                              " padding: 6px 8px; font-size: 13px; }")
                                   .arg(whiteAt(0.06).name(QColor::HexArgb), whiteAt(0.12).name(QColor::HexArgb)));
        _clear = _search->addAction(clearIcon(), QLineEdit::TrailingPosition);
        _clear->setObjectName(QStringLiteral("samplySearchClear"));
        connect(_clear, &QAction::triggered, _search, [this] { _search->clear(); });
        connect(_search, &QLineEdit::textChanged, this, [this](const QString &value) { _state.setSearchText(value); });
        layout->addWidget(_search);

        auto *addRow = new QHBoxLayout;
        auto *add = new CadroTextButton([this] { detach(addProject()); }, CadroTextButtonVariant::ghost, Sizes::sm,
                                        QStringLiteral("+ Add new"));
        add->setObjectName(QStringLiteral("samplyAddNew"));
        addRow->addWidget(add);
        addRow->addStretch();
        layout->addLayout(addRow);

        _scroll = new QScrollArea;
        _scroll->setObjectName(QStringLiteral("samplyProjects"));
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        layout->addWidget(_scroll, 1);

        auto *footer = new QHBoxLayout;
        footer->addStretch();
        auto *cancel = new CadroTextButton([this] { reject(); }, CadroTextButtonVariant::secondary, Sizes::sm,
                                           QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("samplyCancel"));
        auto *confirm = new CadroTextButton(
            [this] {
                _state.confirm();
                accept();
            },
            CadroTextButtonVariant::primary, Sizes::sm, QStringLiteral("Confirm"));
        confirm->setObjectName(QStringLiteral("samplyConfirm"));
        footer->addWidget(cancel);
        footer->addWidget(confirm);
        layout->addLayout(footer);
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
        _clear->setVisible(!_search->text().trimmed().isEmpty());
        const int scrolled = _scroll->verticalScrollBar()->value();
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("samplyProjectList"));
        list->setStyleSheet(QStringLiteral("#samplyProjectList { background: transparent; }"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 4, 0);
        rows->setSpacing(6);
        const SamplyProjectList &projects = _state.container().read(samplyProjectsProvider).watch(_state.token, this);
        if (_state.isCreatingProject) {
            rows->addStretch();
            rows->addWidget(new Spinner(40), 0, Qt::AlignHCenter);
            auto *creating = pickerText(QStringLiteral("Creating project..."), 13, 400, 0.8);
            creating->setObjectName(QStringLiteral("samplyCreating"));
            rows->addWidget(creating, 0, Qt::AlignHCenter);
        } else if (projects.status == SamplyProjectList::Status::loading) {
            rows->addStretch();
            auto *spinner = new Spinner(40);
            spinner->setObjectName(QStringLiteral("samplyLoading"));
            rows->addWidget(spinner, 0, Qt::AlignHCenter);
        } else if (projects.status == SamplyProjectList::Status::error || projects.projects.empty()) {
            rows->addStretch();
            auto *none = pickerText(QStringLiteral("No projects found."), 13, 400, 0.7);
            none->setObjectName(QStringLiteral("samplyNoProjects"));
            rows->addWidget(none, 0, Qt::AlignHCenter);
        } else {
            for (const Json &project : filterSamplyProjects(projects.projects, _state.searchText)) {
                const bool pending = _state.pendingProjectId && *_state.pendingProjectId == samplyProjectId(project);
                auto *row = new ProjectRow(project, pending, [this, project] { _state.tapProject(project); });
                showPicture(row->picture, project);
                rows->addWidget(row);
            }
        }
        rows->addStretch();
        // The old rows may be inside their own press handler: they go once it has returned.
        if (QWidget *old = _scroll->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        _scroll->setWidget(list);
        _scroll->verticalScrollBar()->setValue(scrolled);
    }

    // The project's artwork when it loads, the default picture until then and when it does not.
    void showPicture(QLabel *target, const Json &project)
    {
        const auto it = project.find("artwork");
        const QString address = it != project.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        // Tells tests and screenshots which picture a row shows.
        if (const auto cached = _pictures.constFind(address); cached != _pictures.constEnd()) {
            target->setPixmap(*cached);
            target->setProperty("artwork", _loaded.contains(address));
            return;
        }
        target->setPixmap(defaultProjectPicture());
        target->setProperty("artwork", false);
        const QUrl url(address);
        // The address comes from the project's owner: only a web picture is fetched, never a
        // local file or another scheme.
        if (address.isEmpty() || !url.isValid() || !isHttpsOrLoopback(url)) {
            _pictures.insert(address, defaultProjectPicture());
            return;
        }
        if (_loading.contains(address))
            return;
        _loading.insert(address);
        QNetworkReply *reply = _network.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
            reply->deleteLater();
            _loading.remove(address);
            QPixmap picture;
            const bool loaded = reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll());
            _pictures.insert(address, loaded ? roundedPicture(picture) : defaultProjectPicture());
            if (loaded)
                _loaded.insert(address);
            if (_panelIsLibrary)
                refreshLibrary();
        });
    }

    QCoro::Task<> addProject()
    {
        QPointer<SamplyFilesystemDialog> self(this);
        const QString initial = _state.container().read(exportProvider).baseFileName.left(samplyProjectNameLimit);
        const std::optional<QString> name = co_await showProjectNameDialog(initial);
        if (!self || !name || name->isEmpty())
            co_return;
        const bool created = co_await self->_state.create(*name);
        if (!created && self && self->isVisible() && self->showsLibrary())
            co_await showErrorDialog();
    }

    SamplyPickerState _state;
    QVBoxLayout *_body;
    QPointer<QWidget> _panel;
    bool _panelIsLibrary = false;
    QLineEdit *_search = nullptr;
    QAction *_clear = nullptr;
    QScrollArea *_scroll = nullptr;
    QNetworkAccessManager _network;
    QHash<QString, QPixmap> _pictures;
    QSet<QString> _loading;
    QSet<QString> _loaded;
};

} // namespace

QCoro::Task<> showSamplyFilesystem(AppContainer &container)
{
    const QString token = co_await readSamplyToken();
    co_await (new SamplyFilesystemDialog(container, token))->showAndWait();
}

} // namespace cadro
