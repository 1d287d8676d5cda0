#pragma once

#include <QString>

namespace cadro::test {

/**
 * Takes the text's characters off every key code that holds nothing else, as on a display
 * where no key was lent to them yet. Real keys, which hold other symbols too, stay as they are.
 */
void takeCharactersOffTheKeymap(const QString &text);

} // namespace cadro::test
