#pragma once

#include <QLabel>

namespace cadro {

/**
 * A small round "i" whose tooltip shows `text` as written (line breaks kept), wrapped at
 * `maxWidth` points. The text is also its "helpText" property.
 */
QLabel *infoMark(const QString &text, int maxWidth, QWidget *parent = nullptr);

} // namespace cadro
