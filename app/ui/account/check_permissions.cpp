/*
 * The permission gate shown before sign-in. It has one row each for Accessibility and Automation,
 * and each row shows a check mark when the permission is granted or a button that opens the
 * matching system settings otherwise. A PermissionPoll owned by this widget reports both grants,
 * and each change it announces runs rebuild. rebuild swaps marks for buttons and recreates the
 * Continue button only when its variant must change. Continue pushes the sign-in screen with the
 * same container.
 */
#include "core/app_container.h"
#include "ui/account/check_permissions.h"

#include "core/async.h"
#include "platform/permissions.h"
#include "ui/account/account_widgets.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/tinted_icon.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace cadro {

namespace {

// The two widgets of a row whose visibility rebuild toggles.
struct PermissionRow
{
    QLabel *mark;
    QPushButton *open;
};

PermissionRow addRow(QVBoxLayout *column, const QString &label, const QString &name, std::function<QCoro::Task<>()> open)
{
    // The row's widgets are created without a parent. They become children of the gate once the
    // row joins a column that is already installed on it.
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(label);
    text->setStyleSheet(QStringLiteral("font-size: 16px; color: rgba(255,255,255,0.85);"));
    auto *mark = new QLabel;
    mark->setObjectName(name + QStringLiteral("Granted"));
    mark->setPixmap(tintedIcon(appIcon(AppIcon::checkCircle), 18, QColor::fromRgb(0x3D, 0xDC, 0x84), mark->devicePixelRatioF()));
    auto *button = new QPushButton(QStringLiteral("Open permissions"));
    button->setObjectName(name + QStringLiteral("Open"));
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; color: white; background: rgba(0,0,0,0.2);"
                                         " border: 1px solid rgba(255,255,255,0.1); border-radius: 10px; padding: 4px 10px; }"));
    // The opener is moved into the lambda, so the button keeps it alive. Each click starts it as a
    // detached coroutine, so clicks do not wait for each other.
    QObject::connect(button, &QPushButton::clicked, button, [open = std::move(open)] { detach(open()); });
    row->addStretch();
    row->addWidget(text);
    row->addSpacing(16);
    row->addWidget(mark);
    row->addWidget(button);
    row->addStretch();
    column->addLayout(row);
    return {mark, button};
}

} // namespace

CheckPermissions::CheckPermissions(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _continueHolder(new QWidget(this))
{
    setObjectName(QStringLiteral("CheckPermissions"));
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(makeTitle(QStringLiteral("Please grant Cadro! the following permissions"), this));
    column->addSpacing(24);
    const PermissionRow accessibility = addRow(column, QStringLiteral("Accessibility"), QStringLiteral("accessibility"),
                                               &openAccessibilityPreferences);
    // Only the mark and the button are kept. The label and the row layout are owned by the gate
    // and never touched again.
    _accessibilityMark = accessibility.mark;
    _accessibilityOpen = accessibility.open;
    const PermissionRow automation = addRow(column, QStringLiteral("Automation"), QStringLiteral("automation"),
                                            &openAutomationPreferences);
    _automationMark = automation.mark;
    _automationOpen = automation.open;
    column->addSpacing(24);
    // The holder's layout has zero margins, so each Continue button rebuild drops in sits flush
    // where the holder is placed.
    auto *holderLayout = new QHBoxLayout(_continueHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_continueHolder, 0, Qt::AlignHCenter);
    column->addStretch();

    // The connection is made before the first rebuild and before the poll starts, so no change is
    // missed. The direct rebuild draws the state the poll holds at construction.
    connect(&_poll, &ChangeNotifier::changed, this, &CheckPermissions::rebuild);
    rebuild();
    // The poll runs detached, so the constructor returns at once. Later rounds reach this widget
    // only through the changed signal.
    detach(_poll.run());
}

void CheckPermissions::rebuild()
{
    _accessibilityMark->setVisible(_poll.accessibilityGranted);
    _accessibilityOpen->setVisible(!_poll.accessibilityGranted);
    _automationMark->setVisible(_poll.automationGranted);
    _automationOpen->setVisible(!_poll.automationGranted);

    // Continue stays disabled until both grants are in. For example, Accessibility granted but
    // Automation not still shows the disabled variant.
    const bool ready = _poll.accessibilityGranted && _poll.automationGranted;
    const auto variant = ready ? CadroTextButtonVariant::primary : CadroTextButtonVariant::disabled;
    // Keeping the button when the variant is the same means poll rounds that change nothing leave
    // the existing button and its connection untouched.
    if (_continue && _continue->variant() == variant)
        return;
    // Deleting a null pointer does nothing, so the first call only creates a button. A deleted
    // button also leaves the holder's layout.
    delete _continue;
    _continue = new CadroTextButton(variant, Sizes::md, QStringLiteral("Continue"), _continueHolder);
    // Each new button gets its own connection, because the old connection went away with the
    // deleted button.
    connect(_continue, &CadroTextButton::clicked, this,
            [this] { navigatorKey().pushNamed(QString::fromLatin1(loginScreen), _container); });
    _continue->setObjectName(QStringLiteral("continueButton"));
    // Adding to the holder rather than to the main column keeps Continue at the same place in the
    // column across rebuilds.
    _continueHolder->layout()->addWidget(_continue);
}

} // namespace cadro
