/*
 * Builds the four onboarding pages into a stacked widget and walks the user through them. Each
 * page's buttons call goToPage with the next index. The stack's currentChanged signal lands in
 * onPageChanged, which arms a single-shot timer only on the last page. When that timer fires,
 * finish records the workspace picked on page 1 as the current module and clears the navigator to
 * that workspace's screen. Analytics events mark entering, each page move and exiting. The timer
 * is held through a QPointer, and any earlier one is cancelled before a new one is made, so at
 * most one is pending.
 */
#include "ui/account/onboarding.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "daw/focus_cadro.h"
#include "platform/analytics_client.h"
#include "platform/launch_url.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "ui/account/account_widgets.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/spinner.h"
#include "ui/controls/tinted_icon.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <functional>

namespace cadro {

namespace {

// Inner padding on all four sides of each card, in pixels.
constexpr int onboardingCardMargin = 24;

// Body text: centred, wrapped, 16 px, white at 70% opacity. The label is given the parent, so Qt
// deletes it with the page or card.
QLabel *text(const QString &content, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 16px; color: rgba(255,255,255,0.7);"));
    return label;
}

// A fixed 64×64 rounded square. The callers here pass empty text and set a pixmap, so the font
// settings only matter if text is passed in.
QLabel *tile(const QString &content, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(64, 64);
    label->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700; color: white; background: rgba(255,255,255,0.08);"
                                        " border-radius: 12px;"));
    return label;
}

// A card and its column, with room around what it holds.
std::pair<QWidget *, QVBoxLayout *> card(QWidget *parent)
{
    auto *box = new QWidget(parent);
    // The object name scopes the style sheet's #card selector to this box, so the background and
    // radius don't spread to its child labels and buttons. WA_StyledBackground is what lets a
    // plain QWidget paint a style-sheet background at all.
    box->setObjectName(QStringLiteral("card"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#card { background: rgba(0,0,0,0.2); border-radius: 16px; }"));
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(onboardingCardMargin, onboardingCardMargin, onboardingCardMargin, onboardingCardMargin);
    inner->setSpacing(12);
    return {box, inner};
}

// Stands for assets/onboardingScreenshots/download.png: an arrow into a tray, drawn, since
// a text glyph would depend on the fonts at hand.
QPixmap downloadPicture()
{
    constexpr qreal scale = 2;
    // The buffer is 64×64 device pixels with a pixel ratio of 2, so the drawing below works in
    // 32×32 logical units and stays sharp on high-density screens.
    QPixmap picture(QSize(32, 32) * scale);
    picture.setDevicePixelRatio(scale);
    // Transparent fill, so only the strokes show over the tile's translucent background.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // A shaft from y 4 to 20 with its arrowhead meeting the tip at (16,20), then an open tray from
    // y 22 down to 28 across x 5..27.
    painter.drawLine(QPointF(16, 4), QPointF(16, 20));
    painter.drawPolyline(QPolygonF{QPointF(9, 13), QPointF(16, 20), QPointF(23, 13)});
    painter.drawPolyline(QPolygonF{QPointF(5, 22), QPointF(5, 28), QPointF(27, 28), QPointF(27, 22)});
    return picture;
}

CadroTextButton *button(const QString &label, CadroTextButtonVariant variant, Sizes size, std::function<void()> action,
                        QWidget *parent)
{
    auto *made = new CadroTextButton(variant, size, label, parent);
    // The button itself is the context object, so the action is dropped when the button is
    // destroyed. The label doubles as the object name, so findChild can look a button up by its
    // text.
    QObject::connect(made, &CadroTextButton::clicked, made, std::move(action));
    made->setObjectName(label);
    return made;
}

} // namespace

Onboarding::Onboarding(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _pageController(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("Onboarding"));
    auto *layout = new QVBoxLayout(this);
    // Stands for assets/images/Didizuzivar_pos.png, which the repository does not carry.
    auto *logo = new QLabel(QStringLiteral("Cadro!"), this);
    logo->setObjectName(QStringLiteral("smallLogo"));
    logo->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(accentText.name()));
    layout->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignTop);
    // Page i goes in at stack index i, so _currentPage, the stack's index and makePage's switch
    // all share one numbering.
    for (int index = 0; index < pageCount; ++index)
        _pageController->addWidget(makePage(index));
    layout->addWidget(_pageController, 1);
    // This is connected after the pages are added. Adding the first page makes it current and
    // emits currentChanged, and that emission therefore never reaches onPageChanged.
    connect(_pageController, &QStackedWidget::currentChanged, this, &Onboarding::onPageChanged);

    console(QStringLiteral("Sending PostHog event: entered onboarding"));
    platform().analytics().capture(QStringLiteral("enter onboarding"));
}

Onboarding::~Onboarding()
{
    // Stops any pending auto-finish before the widget and its children are torn down.
    cancelAutoFinishTimer();
}

QWidget *Onboarding::makePage(int index)
{
    // The page has no parent yet; addWidget in the constructor reparents it into the stack.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addStretch();
    // Reads _currentPage when clicked, not when built, so it always means the page after whichever
    // one is showing.
    auto next = [this] { goToPage(_currentPage + 1); };
    switch (index) {
    case 0:
        column->addWidget(makeTitle(QStringLiteral("Welcome to Cadro."), page));
        column->addWidget(text(QStringLiteral("Start saving hours with mix prep and stem bounce automation."), page));
        column->addSpacing(24);
        column->addWidget(button(QStringLiteral("Let's go!"), CadroTextButtonVariant::primary, Sizes::lg, next, page), 0,
                          Qt::AlignHCenter);
        break;
    case 1: {
        column->addWidget(makeTitle(QStringLiteral("What do you want to do?"), page));
        column->addWidget(text(QStringLiteral("You can switch modules at any point later."), page));
        column->addSpacing(24);
        auto *cards = new QHBoxLayout;
        // Each choice gives the card's icon, its two lines of text, the button label and the
        // module name that is stored in _preferredModule. The module name also prefixes the
        // picture's object name, e.g. "ImportPicture".
        const struct
        {
            AppIcon icon;
            const char *lines, *label, *module;
        } choices[] = {{AppIcon::import, "Set up a mix-ready session\nfrom audio files.", "Launch Import", "Import"},
                       {AppIcon::exportFiles, "Bounce all your stems\nfrom an existing session.", "Launch Export", "Export"}};
        for (const auto &choice : choices) {
            auto [box, inner] = card(page);
            // The rail's picture of the workspace, larger.
            QLabel *picture = tile(QString(), box);
            picture->setObjectName(QString::fromLatin1(choice.module) + QStringLiteral("Picture"));
            picture->setPixmap(tintedIcon(appIcon(choice.icon), 32, Qt::white, picture->devicePixelRatioF()));
            inner->addWidget(picture, 0, Qt::AlignHCenter);
            inner->addWidget(text(QString::fromLatin1(choice.lines), box));
            // Copied into the lambda by value, since `choice` only lives for this loop pass.
            const QString module = QString::fromLatin1(choice.module);
            inner->addWidget(button(QString::fromLatin1(choice.label), CadroTextButtonVariant::primary, Sizes::lg,
                                    [this, module] {
                                        // Stored before advancing, so finish, which runs from the
                                        // last page, has the choice.
                                        _preferredModule = module;
                                        goToPage(_currentPage + 1);
                                    },
                                    box),
                             0, Qt::AlignHCenter);
            cards->addWidget(box);
        }
        column->addLayout(cards);
        break;
    }
    case 2: {
        column->addWidget(makeTitle(QStringLiteral("Download test material?"), page));
        column->addWidget(
            text(QStringLiteral("We put together some ready-to-use session files and Cadro presets to get you started."), page));
        column->addSpacing(24);
        auto [box, inner] = card(page);
        QLabel *picture = tile(QString(), box);
        picture->setObjectName(QStringLiteral("downloadPicture"));
        picture->setPixmap(downloadPicture());
        inner->addWidget(picture, 0, Qt::AlignHCenter);
        inner->addWidget(text(QStringLiteral("Download size: 290MB"), box));
        inner->addWidget(button(QStringLiteral("Download"), CadroTextButtonVariant::primary, Sizes::lg,
                                [this] { detach(download()); }, box),
                         0, Qt::AlignHCenter);
        column->addWidget(box, 0, Qt::AlignHCenter);
        column->addSpacing(12);
        // SKIP moves on without opening the page, landing where the Download path lands once it
        // returns.
        column->addWidget(button(QStringLiteral("SKIP"), CadroTextButtonVariant::secondary, Sizes::sm, next, page), 0,
                          Qt::AlignHCenter);
        break;
    }
    default: {
        // Stands for assets/images/loading.gif, which the repository does not carry.
        column->addWidget(new Spinner(64, page), 0, Qt::AlignHCenter);
        column->addSpacing(16);
        column->addWidget(makeTitle(QStringLiteral("Loading Vimbra engine."), page));
        column->addWidget(text(QStringLiteral("Just a moment."), page));
        break;
    }
    }
    // The stretches above and below keep the page's content vertically centred.
    column->addStretch();
    return page;
}

void Onboarding::goToPage(int index)
{
    // Indexes outside 0..3 are ignored, with no analytics event and no page change.
    if (index < 0 || index >= pageCount)
        return;
    console(QStringLiteral("Sending PostHog event: going to page"));
    platform().analytics().capture(QStringLiteral("navigating onboarding"), Json{{"onboarding page", index}});
    // Cancelled before the switch because setCurrentIndex emits currentChanged synchronously.
    // onPageChanged then re-arms the timer if the target is the last page; the other order would
    // cancel the fresh timer.
    cancelAutoFinishTimer();
    _pageController->setCurrentIndex(index);
    // onPageChanged sets this too. It is set here as well for the case where the index doesn't
    // change and no signal is emitted.
    _currentPage = index;
    update();
}

void Onboarding::onPageChanged(int index)
{
    // Covers page changes made on the stack directly, not only those made through goToPage.
    _currentPage = index;
    update();
    // Only the last page finishes on its own; moving to any other page drops a pending timer.
    if (index == pageCount - 1)
        _startAutoFinishTimer();
    else
        cancelAutoFinishTimer();
}

void Onboarding::cancelAutoFinishTimer()
{
    if (_autoFinishTimer) {
        _autoFinishTimer->stop();
        // Stopped first, so no timeout is delivered before the deferred delete. deleteLater hands
        // the deletion to the event loop, so this call is allowed even while the timer is
        // delivering its timeout.
        _autoFinishTimer->deleteLater();
    }
    // Cleared in every case. The QPointer is already null if the timer was deleted along with its
    // parent.
    _autoFinishTimer = nullptr;
}

void Onboarding::_startAutoFinishTimer()
{
    // Drops any earlier timer, so repeated calls leave only one pending.
    cancelAutoFinishTimer();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The wait is 1 s when the current time in microseconds is even and 2 s when it is odd, e.g.
    // …1234 µs gives 1 s and …1235 µs gives 2 s.
    const auto wait = micros % 2 == 0 ? std::chrono::seconds(1) : std::chrono::seconds(2);
    _autoFinishTimer = new QTimer(this);
    _autoFinishTimer->setSingleShot(true);
    connect(_autoFinishTimer, &QTimer::timeout, this, &Onboarding::finish);
    _autoFinishTimer->start(scaled(wait));
}

void Onboarding::finish()
{
    // The navigation below takes this screen away; keep what the event needs first.
    const QString module = _preferredModule;
    AppContainer &container = _container;
    // The module is written to the shared utility states before the navigation call below.
    UtilityStates &states = container.read(utilityStatesProvider);
    // An exact, case-sensitive match on "Export". Any other value, including the initial "no
    // choice", goes to Import.
    if (module == QStringLiteral("Export")) {
        states.setCurrentModule(QStringLiteral("Export"));
        navigatorKey().pushNamedAndClear(QString::fromLatin1(exportMainScreen), container);
    } else {
        states.setCurrentModule(QStringLiteral("Import"));
        navigatorKey().pushNamedAndClear(QString::fromLatin1(homeScreen), container);
    }
    console(QStringLiteral("Sending PostHog event: exit onboarding"));
    platform().analytics().capture(QStringLiteral("exit onboarding"),
                                   Json{{"Demo session downloaded", "skipped"}, {"preferred module", module.toStdString()}});
}

QCoro::Task<> Onboarding::download()
{
    // The widget can be destroyed while the browser opens and focus comes back; the QPointer turns
    // null if that happens.
    QPointer<Onboarding> self(this);
    co_await launchUrl(testMaterialUrl(platform().preferences()));
    co_await focusCadro();
    // Advances to the loading page only if this screen survived both awaits.
    if (self)
        goToPage(_currentPage + 1);
}

} // namespace cadro
