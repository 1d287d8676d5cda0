#include "ui/shell/deep_links.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/deep_link_source.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/settings/settings_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_dialog.h"
#include "ui/shell/routes.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>
#include <cmath>

namespace cadro {

namespace {

// A label that wraps at word boundaries and, for a word longer than a line (an address, a
// token), inside the word too: the plain label would let such a word run past the alert's edge.
class AlertText : public QLabel
{
public:
    explicit AlertText(const QString &text)
        : QLabel(text)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return laidOut(width, nullptr); }
    QSize sizeHint() const override { return {fontMetrics().averageCharWidth() * 30, heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 4, heightForWidth(width())}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        laidOut(contentsRect().width(), &painter);
    }

private:
    int laidOut(int width, QPainter *painter) const
    {
        QString lines = text();
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(lines, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, contentsRect().topLeft());
        return int(std::ceil(y));
    }
};

QLabel *linkAlertLabel(const QString &text, int size, bool bold)
{
    auto *label = new AlertText(text);
    // Title and message come from outside: shown as plain text, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(bold ? QStringLiteral("white") : QStringLiteral("rgba(255, 255, 255, 179)"))
                             .arg(size)
                             .arg(bold ? 600 : 400));
    return label;
}

QCoro::Task<> openLinkAlert(QPointer<OverlayDialog> alert)
{
    if (alert)
        co_await alert->showAndWait();
}

// A dialog of the link handling: a heading, a message and the shared row of `buttons`, sized to
// its texts, and above them `source` when given. Its object name is `name`; the labels are
// `name` + "Title" / "Message" / "Source".
OverlayDialog *linkDialogWithTexts(const QString &name, const QString &title, const QString &message, DialogButtonRow *buttons,
                                   const QString &source = {})
{
    constexpr int width = 400;
    constexpr int margin = 22;
    QLabel *heading = linkAlertLabel(title, 15, true);
    heading->setObjectName(name + QStringLiteral("Title"));
    QLabel *content = linkAlertLabel(message, 13, false);
    content->setObjectName(name + QStringLiteral("Message"));
    QLabel *from = source.isEmpty() ? nullptr : linkAlertLabel(source, 12, false);
    // The panel has a fixed size: as tall as the wrapped texts need, in the fonts their styles give.
    heading->ensurePolished();
    content->ensurePolished();
    const int textWidth = width - 2 * margin;
    int height = 2 * 18 + heading->heightForWidth(textWidth) + content->heightForWidth(textWidth) + 2 * 12 + 36;
    if (from) {
        from->setObjectName(name + QStringLiteral("Source"));
        from->ensurePolished();
        height += from->heightForWidth(textWidth) + 12;
    }

    auto *dialog = new OverlayDialog(OverlayDialog::Placement::centred, {width, std::max(height, 150)}, blackAt(0.4));
    dialog->setObjectName(name);
    auto *column = new QVBoxLayout(dialog->panel());
    column->setContentsMargins(margin, 18, margin, 18);
    column->setSpacing(12);
    if (from)
        column->addWidget(from);
    column->addWidget(heading);
    column->addWidget(content, 1);
    column->addWidget(buttons);
    return dialog;
}

// An alert with one "Close", under `source` when given; its closing is not waited for.
void openAlert(const QString &name, const QString &title, const QString &message, const QString &source)
{
    auto *buttons = new DialogButtonRow(Sizes::sm);
    CadroTextButton *close = buttons->addButton(QStringLiteral("Close"), CadroTextButtonVariant::ghost);
    OverlayDialog *alert = linkDialogWithTexts(name, title, message, buttons, source);
    QObject::connect(close, &CadroTextButton::clicked, alert, &QDialog::accept);
    detach(openLinkAlert(alert));
}

} // namespace

QCoro::Task<bool> askQuestion(QString name, QString title, QString message, QuestionChoice cancel, QuestionChoice confirm)
{
    auto *buttons = new DialogButtonRow(Sizes::sm);
    CadroTextButton *no = buttons->addButton(cancel.text, CadroTextButtonVariant::secondary, cancel.name);
    CadroTextButton *yes = buttons->addButton(confirm.text, CadroTextButtonVariant::primary, confirm.name);
    OverlayDialog *question = linkDialogWithTexts(name, title, message, buttons);
    QObject::connect(no, &CadroTextButton::clicked, question, &QDialog::reject);
    QObject::connect(yes, &CadroTextButton::clicked, question, &QDialog::accept);
    co_return co_await question->showAndWait() == QDialog::Accepted;
}

void showAlert(const QString &name, const QString &title, const QString &message)
{
    openAlert(name, title, message, {});
}

DeepLinkPresenter deepLinkPresenter(AppContainer &container)
{
    // The container lives for the whole run, so the presenter may outlast its caller.
    AppContainer *shared = &container;
    DeepLinkPresenter presenter;
    // Whether a link may go on; closing the question any other way is a no.
    presenter.ask = [](QString title, QString message, QString confirm) {
        return askQuestion(QStringLiteral("deepLinkQuestion"), std::move(title), std::move(message),
                           {QStringLiteral("Cancel"), QStringLiteral("deepLinkQuestionCancel")},
                           {std::move(confirm), QStringLiteral("deepLinkQuestionConfirm")});
    };
    presenter.alert = [](QString title, QString message) { showAlert(QStringLiteral("deepLinkDialog"), title, message); };
    presenter.linkMessage = [](QString title, QString message) {
        openAlert(QStringLiteral("deepLinkDialog"), title, message, QString::fromLatin1(linkMessageSource));
    };
    presenter.open = [shared](DeepLinkTarget target) {
        switch (target) {
        case DeepLinkTarget::signIn:
            navigatorKey().pushNamed(QString::fromLatin1(loginScreen), *shared);
            break;
        case DeepLinkTarget::signInAlone:
            navigatorKey().pushNamedAndClear(QString::fromLatin1(loginScreen), *shared);
            break;
        case DeepLinkTarget::importWorkspace:
            navigatorKey().pushNamed(QString::fromLatin1(homeScreen), *shared);
            break;
        case DeepLinkTarget::exportWorkspace:
            navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), *shared);
            break;
        case DeepLinkTarget::onboarding:
            navigatorKey().pushNamed(QString::fromLatin1(onboardingScreen), *shared);
            break;
        case DeepLinkTarget::settings:
            detach(showSettings(*shared));
            break;
        }
    };
    return presenter;
}

QCoro::Task<> handleDeepLink(QString link, AppContainer &container)
{
    DeepLinkFlow flow(container, container.read(deepLinkHooksProvider), deepLinkPresenter(container));
    co_await flow.handle(std::move(link));
}

DeepLinkSubscription::DeepLinkSubscription(DeepLinkSource &source, AppContainer &container)
{
    // The container lives for the whole run, so handlers may outlast this subscription.
    AppContainer *shared = &container;
    const QStringList early = source.takePending();
    _connection = QObject::connect(&source, &DeepLinkSource::linkReceived, &source,
                                   [shared](const QString &link) { detach(handleDeepLink(link, *shared)); });
    for (const QString &link : early)
        detach(handleDeepLink(link, *shared));
}

DeepLinkSubscription::~DeepLinkSubscription()
{
    QObject::disconnect(_connection);
}

} // namespace cadro
