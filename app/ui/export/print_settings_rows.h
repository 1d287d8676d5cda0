#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace cadro {

class CadroCheckbox;

/** The print settings' row text: size and opacity. */
inline constexpr int printSettingsTextSize = 12;
inline constexpr double printSettingsTextOpacity = 0.8;
/** Every row's label and value widths, so that labels and values stand in two straight columns. */
inline constexpr int printSettingsLabelWidth = 120;
inline constexpr int printSettingsValueWidth = 170;

/** A label of the rows' fixed width, so the values line up. */
QLabel *rowLabel(const QString &text, QWidget *parent);

/** A labelled choice; the combo box carries the label as its object name. */
class ChoiceRow : public QWidget
{
    Q_OBJECT
public:
    ChoiceRow(const QString &label, const std::vector<std::pair<QString, int>> &entries, QWidget *parent = nullptr);

    /** Shows the entry holding `value`; none, or a value without an entry, shows no entry. */
    void showValue(std::optional<int> value);
    QComboBox *combo() const { return _combo; }

signals:
    /** The user chose the entry holding `value`; showing a value is not a choice. */
    void chosen(int value);

private:
    QComboBox *_combo;
};

/** A labelled checkbox; a tick emits `changeRequested` with the wished value unless the row is locked. */
class CheckRow : public QWidget
{
    Q_OBJECT
public:
    explicit CheckRow(const QString &label, QWidget *parent = nullptr);

    void showValue(bool value);
    /** A locked row shows its value and takes no tick. */
    void setLocked(bool locked);

signals:
    void changeRequested(bool value);

private:
    CadroCheckbox *_box;
};

/** A clickable box showing a path or a label, narrow for a label and wide for a path. */
QPushButton *pathBox(const QString &name, QWidget *parent);
void showInPathBox(QPushButton *box, const QString &text, bool wide);
/** The hint a path box shows, in the fields' hint colour, while it has no text. */
void setPathBoxPlaceholder(QPushButton *box, const QString &hint);

/**
 * The place of a row that exists only while its condition holds: the row is built when the
 * condition turns true and taken away when it turns false, so that what is not shown is not there.
 */
class ConditionalRow : public QWidget
{
    Q_OBJECT
public:
    explicit ConditionalRow(std::function<QWidget *(QWidget *parent)> build, QWidget *parent = nullptr);

    void setPresent(bool present);
    QWidget *row() const { return _row; }

private:
    std::function<QWidget *(QWidget *)> _build;
    QWidget *_row = nullptr;
};

} // namespace cadro
