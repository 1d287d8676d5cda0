#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>

namespace cadro {

/** In-app keys act only while the app is frontmost; system keys act in every app. */
enum class HotKeyScope { inapp, system };

/**
 * One hot key. Modifiers are Qt's: Qt::ControlModifier is the system's command key
 * (Cmd), Qt::MetaModifier its control key (Ctrl); Qt maps them per platform.
 */
struct HotKey
{
    QString identifier;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    HotKeyScope scope = HotKeyScope::inapp;
    /**
     * The widget an in-app key belongs to. The key acts only while that widget's window is the
     * active one, and a text field inside it does not keep the key to itself. Every in-app key
     * gives way while a modal dialog is open and to a text field elsewhere that edits with it.
     */
    QPointer<QObject> owner = {};
};

using HotKeyHandler = std::function<QCoro::Task<>()>;

/** The registry of hot keys. Registering an identifier again replaces the older key. */
class HotKeyManager
{
public:
    virtual ~HotKeyManager() = default;
    virtual QCoro::Task<> registerHotKey(HotKey hotKey, HotKeyHandler keyDown, HotKeyHandler keyUp = {}) = 0;
    virtual QCoro::Task<> unregister(QString identifier) = 0;
    virtual QCoro::Task<> unregisterAll() = 0;
};

} // namespace cadro
