#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <stdexcept>

namespace cadro {

/** No X display, or one without the XTest extension: synthetic input cannot work. */
class InputUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** A key or modifier name that has no key here. */
class UnknownKey : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
 * The key codes lent to characters that have no key, kept across display connections. A window
 * may look a code up long after the typing ended (a busy or slow one reads the keymap late), so a
 * code keeps its character for good; typing the character again uses the same code.
 */
struct BorrowedKeys
{
    /** Keysym to key code. */
    std::map<unsigned long, unsigned char> codes;
};

/**
 * Mouse clicks, key presses and typing sent to the X display through the XTest extension,
 * as if the user did them. Each operation ends once the X server has taken every event.
 */
class SyntheticInput
{
public:
    /**
     * Opens $DISPLAY; throws InputUnavailable when there is none or it lacks XTest. Keys lent to
     * characters go into `borrowed`, which must outlive the object.
     */
    static std::unique_ptr<SyntheticInput> open(BorrowedKeys &borrowed);
    ~SyntheticInput();
    SyntheticInput(const SyntheticInput &) = delete;
    SyntheticInput &operator=(const SyntheticInput &) = delete;

    /** A left click at a screen point, with modifier keys ("shift", "alt", ...) held down. */
    void clickAt(int x, int y, const QStringList &modifiers = {});
    /** Presses and releases a named key ("enter", "up", "tab", "a", ...) `count` times. */
    void pressKey(const QString &name, int count = 1);
    /** Types one character (a line feed is Return, a tab is Tab). The caller paces a text. */
    void typeCharacter(char32_t character);

    /** Throws UnknownKey unless the key name is known; lets callers refuse before acting. */
    static void checkKeyName(const QString &name);
    static void checkModifierName(const QString &name);

private:
    struct Connection;
    explicit SyntheticInput(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> _x;
};

} // namespace cadro
