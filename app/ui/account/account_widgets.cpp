/*
 * Builds the widgets shared by the account screens: hint fields, the hand-drawn eye icon and its
 * button, the logo, the title, the gradient button, and the fixed-width centred column that holds
 * them. The optional extra sign-in button is driven by a JSON component from the settings row.
 * extraButtonActive decides whether it appears. makeExtraButton styles it from the component's
 * colours and fetches its icon in the background. extraButtonUrl fills the app's name into its
 * link. The eye button stays at the field's right edge through an event filter that the button
 * itself owns.
 */
#include "ui/account/account_widgets.h"

#include "core/json.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/text_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadro {

HintField::HintField(QString hint, QWidget *parent)
    : QLineEdit(parent)
    , _hint(std::move(hint))
{
    // The placeholder starts as the hint. The focus handlers below then clear it and restore it.
    setPlaceholderText(_hint);
    setMinimumHeight(40);
    setStyleSheet(QStringLiteral("QLineEdit { background: rgba(0,0,0,0.2); border: 1px solid rgba(255,255,255,0.1);"
                                 " border-radius: 10px; padding: 0 12px; color: rgba(255,255,255,0.85); }"));
}

void HintField::focusInEvent(QFocusEvent *event)
{
    // Clearing the placeholder on focus hides the hint while the user can type, even when the
    // field is still empty.
    setPlaceholderText(QString());
    QLineEdit::focusInEvent(event);
}

void HintField::focusOutEvent(QFocusEvent *event)
{
    // Putting the hint back on focus loss makes it show again whenever the field is left empty.
    setPlaceholderText(_hint);
    QLineEdit::focusOutEvent(event);
}

QIcon eyeIcon(bool crossedOut)
{
    // Drawn rather than read from SVG: the sign-in form is the first screen, and the SVG
    // reader is a library and a plug-in more to load before it shows.
    constexpr qreal scale = 2;
    // With scale 2 the pixmap holds 48×48 pixels. Because of the device pixel ratio it paints and
    // sizes as 24×24, so the strokes stay sharp on high-density screens.
    QPixmap picture(QSize(24, 24) * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(179, 179, 179), 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // Two quadratic curves run from the left tip (1,12) to the right tip (23,12) and back. One
    // bows upward through control point (12,-2), the other downward through (12,26), forming the
    // eye's almond outline.
    QPainterPath outline(QPointF(1, 12));
    outline.quadTo(QPointF(12, -2), QPointF(23, 12));
    outline.quadTo(QPointF(12, 26), QPointF(1, 12));
    painter.drawPath(outline);
    painter.drawEllipse(QPointF(12, 12), 3, 3);
    // The slash runs corner to corner across the 24-unit box, inside the 1-unit margin.
    if (crossedOut)
        painter.drawLine(QPointF(2, 2), QPointF(22, 22));
    return QIcon(picture);
}

QLabel *makeText(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7); font-size: 13px;"));
    return label;
}

std::pair<QWidget *, QVBoxLayout *> centredColumnWithLogo(QWidget *page, int width)
{
    // The stretches on both sides of the fixed-width holder centre it horizontally. The column's
    // leading stretch centres its content vertically once the caller closes the column with its
    // own stretch, as the sign-in form does.
    auto *outer = new QHBoxLayout(page);
    auto *holder = new QWidget(page);
    holder->setFixedWidth(width);
    outer->addStretch();
    outer->addWidget(holder);
    outer->addStretch();
    auto *column = new QVBoxLayout(holder);
    column->addStretch();
    column->addWidget(makeLogo(holder));
    return {holder, column};
}

namespace {

// Width of the eye button in pixels. Both the first placement and EyePlacer use it.
constexpr int eyeWidth = 36;

/** Keeps the eye at the field's right end whatever the field's size. */
class EyePlacer : public QObject
{
public:
    // The filter is parented to the eye, so it is deleted together with the button and never
    // outlives it.
    EyePlacer(QLineEdit *field, QPushButton *eye)
        : QObject(eye)
        , _eye(eye)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only resizes move the eye. Every event is still passed on, because the base filter
        // returns false.
        if (event->type() == QEvent::Resize) {
            const auto *field = static_cast<QWidget *>(watched);
            // Example: a 300-wide, 40-high field puts the eye at x 264, 36 wide and 40 high.
            _eye->setGeometry(field->width() - eyeWidth, 0, eyeWidth, field->height());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *_eye;
};

} // namespace

QPushButton *makeEyeButton(QLineEdit *field)
{
    auto *eye = new QPushButton(field);
    eye->setObjectName(QStringLiteral("obscureToggle"));
    eye->setFlat(true);
    eye->setCursor(Qt::PointingHandCursor);
    eye->setFocusPolicy(Qt::NoFocus);
    eye->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // This places the eye once from the field's current size. EyePlacer repeats the placement on
    // every later resize.
    eye->setGeometry(field->width() - eyeWidth, 0, eyeWidth, field->height());
    // The field's own padding already keeps 12 of the eye's room.
    const int room = eyeWidth - 12;
    // The room is 36 − 12 = 24 pixels on the right. A horizontally centred field gets the same 24
    // on the left, so its text stays centred between the margins.
    field->setTextMargins(field->alignment() & Qt::AlignHCenter ? room : 0, 0, room, 0);
    // The pointer is not kept, because the filter's lifetime is tied to the eye.
    new EyePlacer(field, eye);
    return eye;
}

QLabel *makeLogo(QWidget *parent)
{
    // Stands for assets/images/main_logo.png, which the repository does not carry.
    auto *logo = new QLabel(QStringLiteral("Cadro!"), parent);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: 700; color: %1;").arg(accentText.name()));
    return logo;
}

QLabel *makeTitle(const QString &text, QWidget *parent)
{
    auto *title = plainLabel(text, parent);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 600; color: white;"));
    return title;
}

QPushButton *makeGradientButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setMinimumHeight(42);
    button->setCursor(Qt::PointingHandCursor);
    // Both ends deep enough for the white words.
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 15px; font-weight: 600; border: none; border-radius: 21px;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(accentFill.name(), accentGradientEnd.name(), accentFillPressed.name()));
    return button;
}

bool extraButtonActive(const Json &dynamicComponents)
{
    // Returns false when the input is not an object, when it has no "login_button", or when that
    // component is not an object. A missing "is_active" counts as false.
    if (!dynamicComponents.is_object() || !dynamicComponents.contains("login_button"))
        return false;
    const Json &component = dynamicComponents["login_button"];
    return component.is_object() && component.value("is_active", Json(false)) == Json(true);
}

static QColor argb(const Json &value, QColor fallback)
{
    // An integer is read as 0xAARRGGBB, and only its low 32 bits are kept. For example, 4294967295
    // gives opaque white. Any non-integer value, a string included, gets the fallback.
    return value.is_number_integer() ? QColor::fromRgba(QRgb(value.get<qint64>() & 0xFFFFFFFF)) : fallback;
}

static QString text(const Json &component, const char *key)
{
    // A missing key or a non-string value gives an empty string rather than throwing.
    const auto it = component.find(key);
    return it != component.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QPushButton *makeExtraButton(const Json &component, const QString &label, QWidget *parent)
{
    // An empty label falls back to the component's "text", which may itself be empty.
    auto *button = new QPushButton(label.isEmpty() ? text(component, "text") : label, parent);
    button->setObjectName(QStringLiteral("extraButton"));
    button->setMinimumHeight(42);
    // Missing or non-integer colours give a white background with black text.
    const QColor background = argb(component.value("button_color", Json()), Qt::white);
    const QColor foreground = argb(component.value("text_color", Json()), Qt::black);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 21px;"
                                         " font-size: 15px; font-weight: 700; }")
                              .arg(background.name(QColor::HexArgb), foreground.name(QColor::HexArgb)));
    const QString iconUrl = text(component, "icon_url");
    if (!iconUrl.isEmpty()) {
        // The manager is a child of the button. It and its replies are destroyed with the button.
        auto *network = new QNetworkAccessManager(button);
        QNetworkReply *reply = network->get(QNetworkRequest(QUrl(iconUrl)));
        // Because the button is the connection's context, the handler is dropped if the button
        // dies first. The guard checks once more before the icon is set.
        QPointer<QPushButton> target(button);
        QObject::connect(reply, &QNetworkReply::finished, button, [reply, target] {
            reply->deleteLater();
            QPixmap picture;
            // A failed request, or data that is not a readable image, leaves the button without an
            // icon. The reply is freed in every case.
            if (target && reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll()))
                target->setIcon(QIcon(picture));
        });
    }
    return button;
}

QString appNameForLinks(const QString &executablePath)
{
    // On macOS the executable sits under ".../Contents/MacOS/", so the text after the last "MacOS"
    // is taken. Otherwise the last path segment is used. Example: ".../Contents/MacOS/App Beta"
    // gives "/App Beta", which contains "beta" once lowercased.
    const qsizetype at = executablePath.lastIndexOf(QStringLiteral("MacOS"));
    const QString name = at >= 0 ? executablePath.mid(at + 5) : executablePath.section(u'/', -1);
    return name.toLower().contains(QStringLiteral("beta")) ? QStringLiteral("varidodiz") : QStringLiteral("cadro");
}

QString extraButtonUrl(const Json &component, const QString &executablePath)
{
    QString url = text(component, "url");
    // replace edits url in place and returns it, filling every "{appname}". A missing "url" gives
    // an empty string.
    return url.replace(QStringLiteral("{appname}"), appNameForLinks(executablePath));
}

} // namespace cadro
