/*
 * Builds the left rail: Import and Export buttons that mark their module through SideBarFlow and
 * push their screens by name, plus an account menu at the rail's foot. The buttons' outline
 * follows the current module from utilityStatesProvider and is restyled whenever that notifier
 * changes. Menu entries start SideBarFlow tasks detached, push the onboarding screen, or sign out
 * and then push the login screen.
 */
#include "ui/shell/side_bar.h"

#include "core/async.h"
#include "core/logging.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/tinted_icon.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace cadro {

namespace {

// The rail's fixed width; the 56-wide module buttons are centred in it.
constexpr int railWidth = 72;

// Builds a button with an icon above a caption. Its labels let mouse presses through, so the whole
// button takes the click. The caption is also the button's object name, and the icon label's name
// is the caption plus "Picture".
QPushButton *moduleButton(AppIcon icon, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(caption);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(56, 64);
    auto *column = new QVBoxLayout(button);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(2);
    auto *big = new QLabel(button);
    big->setObjectName(caption + QStringLiteral("Picture"));
    big->setAlignment(Qt::AlignCenter);
    // Tinted at the button's device pixel ratio so the 22-pixel icon stays sharp on high-density
    // screens.
    big->setPixmap(tintedIcon(appIcon(icon), 22, Qt::white, button->devicePixelRatioF()));
    big->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *small = new QLabel(caption, button);
    small->setAlignment(Qt::AlignCenter);
    small->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;")
                             .arg(whiteAt(0.7).name(QColor::HexArgb)));
    for (QLabel *label : {big, small}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    return button;
}

QString moduleButtonStyle(bool active)
{
    // An active button gets a light 1-pixel outline, and an inactive one keeps a transparent
    // border of the same width, so selecting a module does not shift the content.
    return QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 10px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(active ? whiteAt(0.6).name(QColor::HexArgb) : QStringLiteral("transparent"),
             whiteAt(0.06).name(QColor::HexArgb));
}

// The sign-out outlives the rail, whose screen may go meanwhile.
QCoro::Task<> signOutThenSignIn(AppContainer *container)
{
    // The task holds the container by pointer and uses no rail member, so it can finish after the
    // rail is destroyed; the login screen is pushed only once sign-out has completed.
    SideBarFlow flow(*container);
    co_await flow.signOut();
    navigatorKey().pushNamed(QString::fromLatin1(loginScreen), *container);
}

} // namespace


SideBar::SideBar(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _flow(container)
{
    setObjectName(QStringLiteral("builSidebar"));
    setFixedWidth(railWidth);
    // WA_StyledBackground lets the style sheet paint the background of this plain QWidget
    // subclass.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#builSidebar { background: %1; border-right: 1px solid %2; }")
                      .arg(overlayColor.name(QColor::HexArgb), whiteAt(0.06).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(10);
    _import = moduleButton(AppIcon::import, QStringLiteral("Import"), this);
    connect(_import, &QPushButton::clicked, this, [this] { openImport(); });
    column->addWidget(_import, 0, Qt::AlignHCenter);
    _export = moduleButton(AppIcon::exportFiles, QStringLiteral("Export"), this);
    connect(_export, &QPushButton::clicked, this, [this] { openExport(); });
    column->addWidget(_export, 0, Qt::AlignHCenter);
    // The stretch pushes the account menu button down to the rail's foot.
    column->addStretch(1);
    _menu = new QPushButton(this);
    _menu->setObjectName(QStringLiteral("accountMenu"));
    _menu->setIcon(appIcon(AppIcon::moreVertical));
    _menu->setIconSize(QSize(20, 20));
    _menu->setCursor(Qt::PointingHandCursor);
    _menu->setFixedSize(40, 40);
    _menu->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none;"
                                        " border-radius: 20px; } QPushButton:hover { background: %1; }")
                             .arg(whiteAt(0.08).name(QColor::HexArgb)));
    connect(_menu, &QPushButton::clicked, this, &SideBar::showAccountMenu);
    column->addWidget(_menu, 0, Qt::AlignHCenter);
    // Restyles the module buttons whenever the utility states change; the call below applies the
    // current state at once.
    connect(&container.read(utilityStatesProvider), &ChangeNotifier::changed, this, &SideBar::rebuild);
    rebuild();
}

void SideBar::rebuild()
{
    const QString module = _ref.read(utilityStatesProvider).currentModule;
    // Only an exact "Import" or "Export" marks a button active; any other module leaves both
    // outlines transparent.
    _import->setStyleSheet(moduleButtonStyle(module == QLatin1String("Import")));
    _export->setStyleSheet(moduleButtonStyle(module == QLatin1String("Export")));
}

void SideBar::openImport()
{
    _flow.markModule(SideBarFlow::Module::importing);
    navigatorKey().pushNamed(QString::fromLatin1(homeScreen), _ref);
}

void SideBar::openExport()
{
    _flow.markModule(SideBarFlow::Module::exporting);
    // Logs the class and object name of the screen shown before the push, or "no screen" when the
    // navigator has none.
    const QWidget *current = navigatorKey().current();
    console(current ? QString::fromLatin1(current->metaObject()->className()) + QStringLiteral(" ")
                          + current->objectName()
                    : QStringLiteral("no screen"));
    navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), _ref);
}

void SideBar::showAccountMenu()
{
    // A popup, not exec(): the menu must not run an event loop of its own.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("accountMenuPopup"));
    // The menu deletes itself when closed, so each press builds a fresh one without old menus
    // piling up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    styleMenu(menu);
    menu->addAction(appIcon(AppIcon::account), QStringLiteral("Account"), this, [this] { detach(_flow.openAccount()); });
    menu->addAction(appIcon(AppIcon::book), QStringLiteral("Manual"), this, [this] { detach(_flow.openManual()); });
    menu->addAction(appIcon(AppIcon::bulb), QStringLiteral("Feature request"), this, [this] { detach(_flow.openFeatureRequest()); });
    menu->addAction(appIcon(AppIcon::bug), QStringLiteral("Report issue"), this, [this] { detach(_flow.openReportIssue()); });
    menu->addAction(appIcon(AppIcon::info), QStringLiteral("Onboarding"), this,
                    [this] { navigatorKey().pushNamed(QString::fromLatin1(onboardingScreen), _ref); });
    // The log-out action captures the container rather than the rail, for signOutThenSignIn.
    AppContainer *container = &_ref;
    menu->addAction(appIcon(AppIcon::logout), QStringLiteral("Log out"), this, [container] { detach(signOutThenSignIn(container)); });
    // Placed using its own size hint, since a popup's real size is not known before it is shown.
    menu->popup(accountMenuPlace(menu->sizeHint()));
}

QPoint SideBar::accountMenuPlace(QSize menu) const
{
    // Beside the rail, its bottom level with the button's, and never past the window's edges:
    // the button sits at the rail's foot, so a menu hung from its top would run off the window.
    QPoint at(mapToGlobal(QPoint(width() + 4, 0)).x(), _menu->mapToGlobal(QPoint(0, _menu->height() - menu.height())).y());
    const QWidget *frame = window();
    const QRect inside(frame->mapToGlobal(QPoint()), frame->size());
    // Clamped between the window's top and the last y that keeps the menu's bottom inside. For a
    // window spanning 0 to 799 and a 250-high menu the upper limit is 550. If the menu is taller
    // than the window, max keeps it at the window's top.
    at.setY(std::clamp(at.y(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - menu.height())));
    return at;
}

QWidget *builSidebar(AppContainer &ref)
{
    return new SideBar(ref);
}

} // namespace cadro
