#include "lent_keys.h"

#include <QList>

#include <X11/Xlib.h>

#include <algorithm>
#include <set>
#include <vector>

namespace cadro::test {

// The keysym of a character, as the companion types it.
static KeySym keysymOf(char32_t character)
{
    if ((character >= 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff))
        return character;
    return 0x01000000 | character;
}

void takeCharactersOffTheKeymap(const QString &text)
{
    std::set<KeySym> characters;
    for (char32_t character : text.toUcs4())
        if (character != U' ')
            characters.insert(keysymOf(character));
    ::Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym *map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perCode);
    const std::vector<KeySym> none(static_cast<size_t>(perCode), NoSymbol);
    for (int code = first; code <= last; ++code) {
        const KeySym *levels = map + (code - first) * perCode;
        const bool lent = std::any_of(levels, levels + perCode, [](KeySym sym) { return sym != NoSymbol; })
                          && std::all_of(levels, levels + perCode,
                                         [&](KeySym sym) { return sym == NoSymbol || characters.count(sym); });
        if (lent)
            XChangeKeyboardMapping(display, code, perCode, const_cast<KeySym *>(none.data()), 1);
    }
    XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace cadro::test
