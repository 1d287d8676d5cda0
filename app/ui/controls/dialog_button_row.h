#pragma once

#include "ui/controls/cadro_text_button.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace cadro {

/** One action of a dialog's button row. */
struct DialogAction
{
    QString text;
    CadroTextButtonVariant variant;
    std::function<void()> onPressed;
    /** The button's object name; the text when empty. */
    QString name = {};
};

/**
 * A dialog's row of actions: the app's pill buttons of one size and one width at the right,
 * in the order given (the main action last), and `leading` (a count, a "Restore to default")
 * at the left. Every dialog builds its actions with it, so no two dialogs differ.
 */
QWidget *dialogButtonRow(const std::vector<DialogAction> &actions, Sizes size = Sizes::md, QWidget *leading = nullptr,
                         QWidget *parent = nullptr);

/**
 * The same row with its buttons centred and 12 points apart, for a prompt whose texts stand
 * centred above it.
 */
QWidget *centredButtonRow(const std::vector<DialogAction> &actions, Sizes size = Sizes::sm, QWidget *parent = nullptr);

/** The object name every row it builds starts with, and its mark (a property set true). */
inline constexpr const char *dialogButtonRowName = "dialogButtonRow";

} // namespace cadro
