#pragma once

#include <QString>
#include <QStringList>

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
 * Mouse clicks, key presses and typing sent to the X display through the XTest extension,
 * as if the user did them. Each operation ends once the X server has taken every event.
 */
class SyntheticInput
{
public:
    /** Opens $DISPLAY; throws InputUnavailable when there is none or it lacks XTest. */
    static std::unique_ptr<SyntheticInput> open();
    ~SyntheticInput();
    SyntheticInput(const SyntheticInput &) = delete;
    SyntheticInput &operator=(const SyntheticInput &) = delete;

    /** A left click at a screen point, with modifier keys ("shift", "alt", ...) held down. */
    void clickAt(int x, int y, const QStringList &modifiers = {});
    /** Presses and releases a named key ("enter", "up", "tab", "a", ...) `count` times. */
    void pressKey(const QString &name, int count = 1);
    /**
     * Types one character (a line feed is Return, a tab is Tab). The caller paces a text:
     * a key borrowed for a character without one stays its own until this object goes.
     */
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
