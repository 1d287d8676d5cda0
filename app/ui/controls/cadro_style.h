#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QMenu;
class QWidget;
class QTabWidget;

namespace cadro {

/**
 * The style sheets of the app's kinds of control, kept here so that every screen draws a
 * field, a drop-down, a menu, a tab row or a dialog panel alike. A control that needs one
 * takes it from here rather than writing its own.
 */
namespace cadroStyle {

/** Text fields and drop-downs: one filled, outlined, rounded box. */
inline const QColor fieldFill = QColor::fromRgbF(1, 1, 1, 0.06f);
inline const QColor fieldBorder = QColor::fromRgbF(1, 1, 1, 0.16f);
inline constexpr int fieldRadius = 6;
inline constexpr int fieldHeight = 28;
/** A field's hint while it is empty: fainter than a value, still 4.6:1 on a field on the panels. */
inline const QColor placeholderText = QColor::fromRgbF(1, 1, 1, 0.55f);
/** Menus and the lists drop-downs open. */
inline const QColor popupFill = QColor::fromRgba(0xFF2B2F36);
/** The panel a dialog stands in. */
inline const QColor dialogFill = QColor::fromRgba(0xFF26292F);

/** A drop-down: the chevron inside its box, no separate arrow button. */
QString comboBox();
/** A one-line text field. */
QString lineEdit();
QString menu();
/** A tab row: no base line under it, the chosen tab filled. */
QString tabs();
/** A dialog's panel: for the frame `styleDialogPanel` marks, whatever its name. */
QString dialogPanel();
/** Vertical scroll bars: a thin translucent handle on no groove, no arrows. */
QString scrollBars();
/** A scroll area that lets the panel under it show, with the app's scroll bars. */
QString scrollArea();

} // namespace cadroStyle

/**
 * The app's colours for every role of `from`: Qt's own dialogs (file dialogs, message boxes)
 * draw with the palette alone, so each background role is dark where its words are light.
 */
QPalette appPalette(QPalette from);

/** The app's menu look; the menu also stays inside its window (see keepInWindow). */
void styleMenu(QMenu *menu);
/**
 * Keeps `menu` inside the window it opens over: one that would run past an edge opens against
 * it instead, and a submenu with no room beside its menu on the right opens on the left.
 */
void keepInWindow(QMenu *menu);
/** Gives `panel` the dialogs' panel look; its children keep their own. */
void styleDialogPanel(QWidget *panel);
void styleTabs(QTabWidget *tabs);

} // namespace cadro
