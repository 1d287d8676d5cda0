#include "synthetic_input.h"

#include "companion_log.h"

#include <QHash>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace cadro {

// A failed X request must not end the server (Xlib's default handler exits).
static int logXError(::Display *display, XErrorEvent *event)
{
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    qCWarning(lcCompanion) << "X error:" << text;
    return 0;
}

static const QHash<QString, KeySym> &namedKeys()
{
    static const QHash<QString, KeySym> keys = {
        {QStringLiteral("enter"), XK_Return}, {QStringLiteral("return"), XK_Return},
        {QStringLiteral("\n"), XK_Return},    {QStringLiteral("\r"), XK_Return},
        {QStringLiteral("up"), XK_Up},        {QStringLiteral("down"), XK_Down},
        {QStringLiteral("left"), XK_Left},    {QStringLiteral("right"), XK_Right},
        {QStringLiteral("tab"), XK_Tab},      {QStringLiteral("\t"), XK_Tab},
        {QStringLiteral("escape"), XK_Escape}, {QStringLiteral("esc"), XK_Escape},
        {QStringLiteral("space"), XK_space},  {QStringLiteral("backspace"), XK_BackSpace},
        {QStringLiteral("delete"), XK_Delete}, {QStringLiteral("del"), XK_Delete},
        {QStringLiteral("home"), XK_Home},    {QStringLiteral("end"), XK_End},
        {QStringLiteral("pageup"), XK_Page_Up}, {QStringLiteral("pagedown"), XK_Page_Down},
        {QStringLiteral("f1"), XK_F1},   {QStringLiteral("f2"), XK_F2},   {QStringLiteral("f3"), XK_F3},
        {QStringLiteral("f4"), XK_F4},   {QStringLiteral("f5"), XK_F5},   {QStringLiteral("f6"), XK_F6},
        {QStringLiteral("f7"), XK_F7},   {QStringLiteral("f8"), XK_F8},   {QStringLiteral("f9"), XK_F9},
        {QStringLiteral("f10"), XK_F10}, {QStringLiteral("f11"), XK_F11}, {QStringLiteral("f12"), XK_F12},
    };
    return keys;
}

// "cmd" is Control and "ctrl" is Super here, as Qt maps the two on this system.
static const QHash<QString, KeySym> &modifierKeys()
{
    static const QHash<QString, KeySym> keys = {
        {QStringLiteral("shift"), XK_Shift_L},   {QStringLiteral("alt"), XK_Alt_L},
        {QStringLiteral("option"), XK_Alt_L},    {QStringLiteral("cmd"), XK_Control_L},
        {QStringLiteral("command"), XK_Control_L}, {QStringLiteral("ctrl"), XK_Super_L},
        {QStringLiteral("control"), XK_Super_L},
    };
    return keys;
}

static KeySym keysymForCharacter(char32_t character)
{
    if (character == U'\n' || character == U'\r')
        return XK_Return;
    if (character == U'\t')
        return XK_Tab;
    // Latin-1 keysyms equal their code points; the rest of Unicode lives at 0x01000000 + code point.
    if ((character >= 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff))
        return character;
    return 0x01000000 | character;
}

static KeySym keysymForName(const QString &name)
{
    const auto named = namedKeys().find(name.toLower());
    if (named != namedKeys().end())
        return *named;
    const QList<uint> characters = name.toUcs4();
    if (characters.size() == 1)
        return keysymForCharacter(characters.first());
    return NoSymbol;
}

void SyntheticInput::checkKeyName(const QString &name)
{
    if (keysymForName(name) == NoSymbol)
        throw UnknownKey("Unknown key: " + name.toStdString());
}

void SyntheticInput::checkModifierName(const QString &name)
{
    if (!modifierKeys().contains(name.toLower()))
        throw UnknownKey("Unknown modifier: " + name.toStdString());
}

namespace {

/** Presses and releases one keysym, with Shift when the keymap puts it on the shifted level. */
class KeyTyper
{
public:
    KeyTyper(::Display *display, BorrowedKeys &borrowed)
        : _display(display)
        , _borrowed(borrowed.codes)
    {
    }

    void tap(KeySym keysym)
    {
        KeyCode code = XKeysymToKeycode(_display, keysym);
        bool shifted = false;
        if (code) {
            if (XkbKeycodeToKeysym(_display, code, 0, 0) == keysym)
                shifted = false;
            else if (XkbKeycodeToKeysym(_display, code, 0, 1) == keysym)
                shifted = true;
            else
                code = 0; // on a level we cannot reach by Shift alone
        }
        if (!code)
            code = borrowKey(keysym);
        const KeyCode shift = XKeysymToKeycode(_display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(_display, shift, True, CurrentTime);
        XTestFakeKeyEvent(_display, code, True, CurrentTime);
        XTestFakeKeyEvent(_display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(_display, shift, False, CurrentTime);
        XSync(_display, False);
    }

private:
    // A character without a key of its own goes on a free key code and keeps it: a window that reads
    // the keymap late would find a code given back (or remapped for another character) empty, and
    // drop the key. Only when no code is free does the lowest lent code take the new character.
    KeyCode borrowKey(KeySym keysym)
    {
        if (const auto it = _borrowed.find(keysym); it != _borrowed.end()) {
            // Still the character's own, unless someone reset the keymap since.
            if (serverKeysym(it->second) == keysym)
                return it->second;
            _borrowed.erase(it);
        }
        int code = freeKeycode();
        if (!code && !_borrowed.empty()) {
            // Out of free codes: a borrowed one takes the new character.
            const auto oldest = std::min_element(_borrowed.begin(), _borrowed.end(),
                                                 [](const auto &a, const auto &b) { return a.second < b.second; });
            code = oldest->second;
            _borrowed.erase(oldest);
        }
        if (!code)
            throw UnknownKey("No free key code to type this character");
        KeySym syms[2] = {keysym, keysym};
        XChangeKeyboardMapping(_display, code, 2, syms, 1);
        XSync(_display, False);
        _borrowed.emplace(keysym, static_cast<KeyCode>(code));
        return static_cast<KeyCode>(code);
    }

    // Asks the server: this connection's copy of the keymap may predate its own changes.
    KeySym serverKeysym(KeyCode code)
    {
        int perCode = 0;
        KeySym *map = XGetKeyboardMapping(_display, code, 1, &perCode);
        const KeySym first = map && perCode > 0 ? map[0] : NoSymbol;
        if (map)
            XFree(map);
        return first;
    }

    int freeKeycode()
    {
        int first = 0, last = 0, perCode = 0;
        XDisplayKeycodes(_display, &first, &last);
        KeySym *map = XGetKeyboardMapping(_display, static_cast<KeyCode>(first), last - first + 1, &perCode);
        int found = 0;
        for (int code = last; code >= first && !found; --code) {
            bool empty = true;
            for (int level = 0; level < perCode; ++level)
                empty = empty && map[(code - first) * perCode + level] == NoSymbol;
            if (empty)
                found = code;
        }
        XFree(map);
        return found;
    }

    ::Display *_display;
    std::map<unsigned long, unsigned char> &_borrowed;
};

} // namespace

struct SyntheticInput::Connection
{
    explicit Connection(BorrowedKeys &borrowed)
        : borrowed(borrowed)
    {
    }

    ::Display *display = nullptr;
    BorrowedKeys &borrowed;
    std::optional<KeyTyper> typer;

    KeyTyper &keys()
    {
        if (!typer)
            typer.emplace(display, borrowed);
        return *typer;
    }

    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

SyntheticInput::SyntheticInput(std::unique_ptr<Connection> connection)
    : _x(std::move(connection))
{
}

SyntheticInput::~SyntheticInput() = default;

std::unique_ptr<SyntheticInput> SyntheticInput::open(BorrowedKeys &borrowed)
{
    auto connection = std::make_unique<Connection>(borrowed);
    connection->display = XOpenDisplay(nullptr);
    if (!connection->display)
        throw InputUnavailable("No X display: synthetic input is not available on this system");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection->display, &event, &error, &major, &minor))
        throw InputUnavailable("The X display has no XTest extension: synthetic input is not available on this system");
    XSetErrorHandler(logXError);
    return std::unique_ptr<SyntheticInput>(new SyntheticInput(std::move(connection)));
}

void SyntheticInput::clickAt(int x, int y, const QStringList &modifiers)
{
    for (const QString &name : modifiers)
        checkModifierName(name);
    ::Display *display = _x->display;
    std::vector<KeyCode> held;
    for (const QString &name : modifiers)
        held.push_back(XKeysymToKeycode(display, modifierKeys().value(name.toLower())));

    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    for (KeyCode code : held)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    for (auto code = held.rbegin(); code != held.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
}

void SyntheticInput::pressKey(const QString &name, int count)
{
    checkKeyName(name);
    for (int i = 0; i < count; ++i)
        _x->keys().tap(keysymForName(name));
}

void SyntheticInput::typeCharacter(char32_t character)
{
    _x->keys().tap(keysymForCharacter(character));
}

} // namespace cadro
