#pragma once

#include "ui/controls/cadro_text_button.h"

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace cadro {

/**
 * A dialog's row of actions: the app's pill buttons of one size and one width at the right, in
 * the order they are added (the main action last), and a leading widget (a count, a "Restore to
 * default") at the left. Every dialog builds its actions with it, so no two dialogs differ; the
 * dialog connects each button's `clicked`.
 */
class DialogButtonRow : public QWidget
{
    Q_OBJECT
public:
    /** Trailing: at the right. Centred: centred and 12 points apart, for a prompt whose texts stand centred above it. */
    enum class Placement { trailing, centred };

    explicit DialogButtonRow(Sizes size = Sizes::md, QWidget *leading = nullptr, QWidget *parent = nullptr,
                             Placement placement = Placement::trailing);

    /** A centred row, of small buttons unless told otherwise. */
    static DialogButtonRow *centred(Sizes size = Sizes::sm, QWidget *parent = nullptr);

    /** Adds a button after the others; its object name is `name`, the text when empty. */
    CadroTextButton *addButton(const QString &text, CadroTextButtonVariant variant, const QString &name = {});

private:
    Sizes _size;
    Placement _placement;
    QHBoxLayout *_layout;
    std::vector<CadroTextButton *> _buttons;
};

/** The object name every row starts with, and its mark (a property set true). */
inline constexpr const char *dialogButtonRowName = "dialogButtonRow";

} // namespace cadro
