#pragma once

#include <QString>

class QWidget;

namespace cadro::test {

// Clicks as a user makes them, found by what the screen names or shows; a missing target fails
// the test where it was asked for.

/** Clicks the button named `name` within `in`. */
void clickButton(QWidget *in, const QString &name);
/** Clicks the button named `name` that `in` shows, where several carry the name (a footer per tab). */
void clickShownButton(QWidget *in, const QString &name);
/** Taps the tile showing `text` that `in` shows. */
void tapTile(QWidget *in, const QString &text);

} // namespace cadro::test
