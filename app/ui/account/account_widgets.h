#pragma once

#include "core/json_fwd.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <utility>

class QLabel;

class QVBoxLayout;

namespace cadro {

/** A text field whose hint shows only while it has no focus. */
class HintField : public QLineEdit
{
    Q_OBJECT
public:
    explicit HintField(QString hint, QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString _hint;
};

/** The password field's eye: open while the password shows as dots, crossed out otherwise. */
QIcon eyeIcon(bool crossedOut);
/** A line of the form's own text. */
QLabel *makeText(const QString &text, QWidget *parent = nullptr);

/**
 * The account screens' layout: a column of a fixed width centred on `page`, the logo on top.
 * Answers the column's widget and layout.
 */
std::pair<QWidget *, QVBoxLayout *> centredColumnWithLogo(QWidget *page, int width);
/**
 * The flat button at the end of a password field, inside it, whose click shows or hides the
 * password. A centred field keeps as much room at its start, so its text stays centred.
 */
QPushButton *makeEyeButton(QLineEdit *field);

/** The logo on top of the account screens. */
QLabel *makeLogo(QWidget *parent = nullptr);
QLabel *makeTitle(const QString &text, QWidget *parent = nullptr);
/** The big orange-gradient call to action of the account screens. */
QPushButton *makeGradientButton(const QString &text, QWidget *parent = nullptr);

/** True when "login_button" of the settings row's dynamic components is there and active. */
bool extraButtonActive(const Json &dynamicComponents);
/**
 * The settings row's extra button ("login_button"): its colours, optional icon and label.
 * `label` replaces the component's own text when given.
 */
QPushButton *makeExtraButton(const Json &component, const QString &label, QWidget *parent = nullptr);
/** The component's "url" with "{appname}" filled for this executable. */
QString extraButtonUrl(const Json &component, const QString &executablePath);

/** The application's name in links: "varidodiz" for a beta build, else "cadro". */
QString appNameForLinks(const QString &executablePath);

} // namespace cadro
